// Titles 4667/4674 and 4668/4677: their patches on prepared images (loaded, and refused at every
// verified place), the triplet records, the coprocessor's budget per frame, the flash-filter gate, the
// palette call-out and the end-of-game marker.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "base/tests/ProgramFolder.h"
#include "base/tests/TemporaryDirectory.h"
#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/rollback/RollbackRecorder.h"
#include "emulator/shell/rollback/RollbackSession.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/titles/rompatches/RomPatches.h"
#include "emulator/titles/rompatches/TitleFixture.h"
#include "emulator/titles/rompatches/TitlePatchTable.h"
#include "emulator/titles/rompatches/tests/PatchTableOverride.h"
#include "emulator/video/SdlDisplay.h"
#include "emulator/video/flash/FlashFilterSet.h"

namespace zephyrun_test {
namespace {

using KMRD::RomPatches_Zephyrun;
using KMRD::RomPatches_Zephyrun2;
using Bytes = std::vector<uint8_t>;

// Offset at which the triplet records begin; TripletRecords fills the image up to here and appends
// each row's records after it.
constexpr uint32_t kTriplets = 0x85886;

// The idle cartridge given the bytes the title's rows compare (and empty triplet records).
Bytes preparedImage(uint16_t title) {
    // prepareTitleFixture returns an empty string on success; a failure is reported by EXPECT_EQ,
    // but the image is still returned, so the caller's checks run on whatever it holds.
    Bytes rom = shell_test::readBinary(zund::besideProgram(PATCH_IDLE_ROM).c_str());
    EXPECT_EQ(KMRD::prepareTitleFixture(rom, KMRD::patchStepsOf(title)), "");
    return rom;
}

// The kLaserColourBytes bytes of the bullet colour table, replaced or original. They are the
// expected bytes at 0x187F5 for title 4667 and at 0x85C5 for title 4668.
Bytes laser(bool patched) {
    const uint8_t* bytes = patched ? RomPatches_Zephyrun::aTRVB_bullet_a1_patch : RomPatches_Zephyrun::aTRVB_bullet_a1;
    return Bytes(bytes, bytes + RomPatches_Zephyrun::kLaserColourBytes);
}

// 65 bytes: a leading 0x20, then each of the four words eight times, little-endian (0x40A3 gives
// A3 40), so 1 + 4*8*2. The length matches the 65 zero bytes expected at 0x87D5 when the set is
// not applied.
Bytes newTable() {
    Bytes bytes{0x20};
    for (uint16_t word : {0x40A3, 0x40A4, 0x40A5, 0x40A6})
        for (int i = 0; i < 8; ++i) bytes.insert(bytes.end(), {uint8_t(word), uint8_t(word >> 8)});
    return bytes;
}

// A scratch console record as the loaded one for the length of a test.
class ScratchSystem {
public:
    // The scratch record is owned here; the previous s_system is only remembered, not owned, and
    // the destructor puts it back. Code that reaches the console through s_system therefore sees
    // the scratch one until the end of the scope.
    ScratchSystem() : system_(std::make_unique<KMRD::System>()), previous_(KMRDEmuCore::s_system) {
        KMRDEmuCore::s_system = system_.get();
    }
    ~ScratchSystem() { KMRDEmuCore::s_system = previous_; }
    KMRD::System& operator*() { return *system_; }
    KMRD::System* operator->() { return system_.get(); }

private:
    std::unique_ptr<KMRD::System> system_;
    KMRD::System* previous_;
};

// LoadedBytes sets flashFilterMode for each row, so TearDown puts 100 back before a later test can
// see the last row's -fp value.
class ZephyrunImages : public shell_test::LoadTest {
protected:
    void TearDown() override {
        g_gamescreen.flashFilterMode = 100;
        LoadTest::TearDown();
    }
};

// The prepared images load under every -fp value and hold, as the game sees them, the replacements of
// the sets that value chooses; the call-out of the set that was applied is in place.
TEST_F(ZephyrunImages, LoadedBytes) {
    // An offset into the loaded romImage and the bytes expected there.
    struct Place {
        uint32_t offset;
        Bytes bytes;
    };
    using Callback = void (*)(void*, int32_t);
    // A title, the -fp value, the places it must show and the host callback the load must have
    // installed (null for none).
    struct Row {
        uint16_t title;
        int32_t option;
        std::vector<Place> places;
        Callback callback;
    };
    const Callback endGame = RomPatches_Zephyrun::HostCustomCallback_TRVA_NotifyEndGame;
    const Callback palette = RomPatches_Zephyrun2::OnAfterDecompressPaletteData;
    // Parallel to zephyrunFlashAt: entry i is the replacement expected at zephyrunFlashAt[i]. Both
    // arrays have ten entries and are zipped into zephyrunAll below.
    const Bytes zephyrunFlash[] = {{0x02}, {0x09}, {0xCC}, {0xCC}, {0x00}, {0x5E, 0x01}, {0xC9, 0x0A},
                                   {0xA9, 0x0A}, {0xE8, 0x03}, {0x29, 0x01}};
    const uint32_t zephyrunFlashAt[] = {0x17F60, 0x17E1E, 0x1800C, 0x1805A, 0x1E6BA, 0x1E6E9, 0x107F2, 0x107F9, 0x1E705,
                                        0x107E2};
    std::vector<Place> zephyrunAll = {{0x3D226, {0x00}}, {0x39FD5, {0x00}}, {0xFDBBC, {0x00}}, {0x187F5, laser(true)},
                                      {0x1E6C3, {0x00}}, {0x1E6CC, {0x00}}, {0x1E6D5, {0x00}}};
    for (size_t i = 0; i < std::size(zephyrunFlashAt); ++i) zephyrunAll.push_back({zephyrunFlashAt[i], zephyrunFlash[i]});
    // The same offsets with the sets not chosen keep the image's own bytes, for example 0xE6 at
    // 0x1E6BA, where zephyrunAll expects 0x00.
    const std::vector<Place> zephyrunOther = {
        {0x3D226, {0x00}}, {0x1E6BA, {0xE6}}, {0x1E6E9, {0x96, 0x00}}, {0x107F2, {0xC9, 0x1F}}, {0x187F5, laser(false)}};
    // Each {0xD5, 0x87} pair is the little-endian word 0x87D5, the offset where newTable() is
    // placed, so the five pointers lead to the new table.
    const std::vector<Place> zephyrun2All = {
        {0x10126, {0xA9, 0x0F, 0x85, 0x3A, 0xA9, 0x00, 0xEA}},
        {0x10176, {0xA5, 0x3A, 0xEA, 0xEA, 0xEA, 0x8D, 0x00, 0x21}},
        {0x85C5, laser(true)},
        {0x4D70E, {0x06, 0x06, 0x06}},
        {0x87D5, newTable()},
        {0x82B4, {0xD5, 0x87}}, {0x82BA, {0xD5, 0x87}}, {0x83BE, {0xD5, 0x87}}, {0x83C4, {0xD5, 0x87}},
        {0x86B1, {0xD5, 0x87}},
        {0x7F820, {0x04, 0x10, 0x17}},
        {0x65AC7, {' '}}, {0x65AD3, {' '}}, {0x6571F, {' '}}, {0x65734, {' '}}, {0x65BCD, {' '}}, {0x65BD6, {' '}},
        {0x62975, {'='}}, {0x6A5FA, {'8'}}, {0x6A686, {'8'}}, {0x6A6C8, {'8'}}, {0x6A6DC, {'8'}},
        {0x8760E, {'A'}}, {0x8761A, {'A'}}, {0x87626, {'A'}}, {0x87632, {'A'}},
        {0x1D713, {0x00}},
    };
    // The first two places also appear in zephyrun2All, so they are written under every -fp value.
    // Here 0x1D713 keeps 0xC2, the same value the program test reads back for "no flash filters".
    const std::vector<Place> zephyrun2Other = {
        {0x10126, {0xA9, 0x0F, 0x85, 0x3A, 0xA9, 0x00, 0xEA}},
        {0x10176, {0xA5, 0x3A, 0xEA, 0xEA, 0xEA, 0x8D, 0x00, 0x21}},
        {0x85C5, laser(false)}, {0x87D5, Bytes(65, 0x00)}, {0x82B4, {0x98, 0x86}}, {0x7F822, {0x2A}}, {0x65AC7, {','}},
        {0x1D713, {0xC2}},
    };
    // -fp 2, 100 and 5 select every set, while 0 and 1 leave the flash-filter sets out. For titles
    // 4668/4677 the palette call-out is installed only with the sets; otherwise the callback is
    // null.
    const Row rows[] = {
        {4667, 2, zephyrunAll, endGame},      {4674, 100, zephyrunAll, endGame}, {4667, 0, zephyrunOther, endGame},
        {4674, 1, zephyrunOther, endGame},    {4668, 2, zephyrun2All, palette},  {4677, 5, zephyrun2All, palette},
        {4668, 0, zephyrun2Other, nullptr},   {4677, 1, zephyrun2Other, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "title " << row.title << " -fp " << row.option);
        // The mode has to be set before load(), because the patches are chosen during the load.
        g_gamescreen.flashFilterMode = row.option;
        VxromLayout layout;
        layout.titleNumber = row.title;
        // buildVxrom wraps the prepared image with the row's title number; load() returns 0 on
        // success, and its output is printed when it fails.
        ASSERT_EQ(load(buildVxrom(preparedImage(row.title), layout)), 0) << output;
        const KMRD::System& sys = *KMRDEmuCore::s_system;
        for (const Place& place : row.places) {
            // Checks the bounds in 64 bits before reading romImage, so that a short image fails
            // here rather than being read past its end.
            ASSERT_LE(uint64_t(place.offset) + place.bytes.size(), sys.romSize);
            EXPECT_EQ(Bytes(sys.romImage + place.offset, sys.romImage + place.offset + place.bytes.size()), place.bytes)
                << std::hex << "at 0x" << place.offset;
        }
        EXPECT_EQ(sys.hostCallback, row.callback);
        // Only the palette call-out gets g_romPatches as its context; every other row expects
        // null.
        const void* context = row.callback == palette ? KMRD::g_romPatches : nullptr;
        EXPECT_EQ(sys.hostCallbackContext, context);
        // Unloading makes each row start from a fresh load of its own image.
        emu.Unload();
    }
}

// Every byte a row compares is checked: the first or the last byte of any verified place flipped refuses
// the image with 80, and so does an image too short for a write made without a check.
TEST(Zephyrun, EveryVerifiedPlaceRefusesAnotherImage) {
    for (const uint16_t title : {4667, 4668}) {
        SCOPED_TRACE(title);
        const Bytes prepared = preparedImage(title);
        Bytes copy = prepared;
        // The unflipped image must be accepted first. The patches are applied to a copy, so that
        // prepared stays unpatched for every flip below.
        ASSERT_EQ(KMRD::createRomPatches(title, 2).ApplyGuarded(copy.data(), uint32_t(copy.size())), 0);
        int places = 0;
        for (const KMRD::PatchStep& step : KMRD::patchStepsOf(title)) {
            for (const KMRD::PatchOperation& op : step.operations) {
                // Unverified operations write without comparing, so a flip there would not be
                // refused and is not counted.
                if (op.kind == KMRD::PatchKind::Unverified) continue;
                // Checks the first and last byte of each place; for a one-byte place both values
                // are the same offset.
                for (const uint32_t at : {op.offset, op.offset + op.length - 1}) {
                    Bytes flipped = prepared;
                    // XOR with 0xFF changes every bit, so the byte always differs from the value
                    // the row compares.
                    flipped[at] ^= 0xFF;
                    EXPECT_EQ(KMRD::createRomPatches(title, 2).ApplyGuarded(flipped.data(), uint32_t(flipped.size())), 80)
                        << std::hex << "flipped at 0x" << at;
                }
                ++places;
            }
        }
        // The number of verified places must match exactly, so any row added to or removed from a
        // title's steps shows up here.
        EXPECT_EQ(places, title == 4667 ? 10 : 27);
    }
    Bytes shortImage = preparedImage(4667);
    // The image now ends exactly at 0xFDBBC, the highest offset in zephyrunAll; -fp 0 still needs
    // a write at or past that point.
    shortImage.resize(0xFDBBC);
    EXPECT_EQ(KMRD::createRomPatches(4667, 0).ApplyGuarded(shortImage.data(), uint32_t(shortImage.size())), 80);
    // Sets the flash-filter patches back to null so that later tests do not run with the ones left
    // by the applications above.
    setFlashFilterPatches(nullptr);
}

// The walk over the records at 0x85886, alone under a guarded application of title 4668.
TEST(Zephyrun2, TripletRecords) {
    // A single step that has no operations and only the triplet walk, installed as title 4668's
    // table by the override for the length of this test.
    const KMRD::PatchStep steps[] = {{KMRD::kTarzicSet, {}, RomPatches_Zephyrun2::RewriteTriplets}};
    const KMRD::TitlePatches table[] = {{4668, steps}};
    KMRD::testing::PatchTableOverride use(table);
    // Writes a signed value as its byte, for example s(-5) gives 0xFB.
    auto s = [](int value) { return uint8_t(int8_t(value)); };
    struct Row {
        const char* name;
        Bytes records;  // from 0x85886 to the end of the image
        int32_t status;
        Bytes after;    // the records after the walk
    };
    // In every row the middle byte of each triplet is kept, for example (10, 3, -5) becomes (3, 3,
    // -3) and (20, 7, 9) becomes (6, 7, 5). Every row that fails with 80 leaves every byte exactly
    // as it was, even when valid triplets come before the fault.
    const Row rows[] = {
        {"every kind of record",
         {0x1C, 2, 0x04, 0x01, 0x38, 0x02,                                    // two items, left alone
          0x04, 4, 10, 3, s(-5), 0, 0, s(-4), 0, 0, 1, s(-5), 0, 0,             // four triplets
          0x20, 0x04, 0x01,                                                     // three bytes skipped
          0x38, 2, 20, 7, 9, s(-128), s(-128), s(-128),                         // two triplets
          0x55,                                                                 // one byte skipped
          0x0C, 0x04, 1, 10, 10, 10},                                           // the end; left alone
         0,
         {0x1C, 2, 0x04, 0x01, 0x38, 0x02,
          0x04, 4, 3, 3, s(-3), 0, 0, 5, 0, 0, 1, s(-2), 0, 0,
          0x20, 0x04, 0x01,
          0x38, 2, 6, 7, 5, s(-38), s(-128), s(-64),
          0x55,
          0x0C, 0x04, 1, 10, 10, 10}},
        {"a triplet on the axis at the origin", {0x04, 1, 0, 0, 0, 0x0C}, 0, {0x04, 1, 0, 0, 7, 0x0C}},
        {"no end", {0x55, 0x1C, 0, 0x20, 0, 0}, 80, {0x55, 0x1C, 0, 0x20, 0, 0}},
        {"nothing at all", {}, 80, {}},
        {"a count at the last byte", {0x04}, 80, {0x04}},
        {"triplets past the end", {0x04, 2, 10, 0, 0, 10, 0}, 80, {0x04, 2, 10, 0, 0, 10, 0}},
        {"items past the end", {0x1C, 3, 0, 0, 0x0C}, 80, {0x1C, 3, 0, 0, 0x0C}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes rom(kTriplets, 0x0C);  // an end marker before the records is never read
        rom.insert(rom.end(), row.records.begin(), row.records.end());
        // The status is 0 when the walk reaches the end record and 80 when it does not.
        EXPECT_EQ(KMRD::createRomPatches(4668, 2).ApplyGuarded(rom.data(), uint32_t(rom.size())), row.status);
        // Only the bytes from kTriplets on are compared; the 0x0C prefix is covered by the comment
        // above.
        EXPECT_EQ(Bytes(rom.begin() + kTriplets, rom.end()), row.after);
    }
    setFlashFilterPatches(nullptr);
}

// The work-RAM values the frame start reads. Fields that a row leaves out stay 0, and storeInto
// writes every one of them, so a previous row's values never survive. gamePointer is stored as 24
// bits, little-endian: 0x44BD75 gives $F9=0x75, $FA=0xBD, $FB=0x44.
struct WorkRam {
    uint8_t at1B68 = 0;
    uint8_t at1B76 = 0;
    uint8_t atD7F2 = 0;
    uint32_t gamePointer = 0;
    uint16_t wordAt1BB5 = 0;
    uint8_t atDB5B = 0;

    void storeInto(KMRD::System& sys) const {
        sys.workRam[0x1B68] = at1B68;
        sys.workRam[0x1B76] = at1B76;
        sys.workRam[0xD7F2] = atD7F2;
        sys.workRam[0xF9] = uint8_t(gamePointer);
        sys.workRam[0xFA] = uint8_t(gamePointer >> 8);
        sys.workRam[0xFB] = uint8_t(gamePointer >> 16);
        sys.workRam[0x1BB5] = uint8_t(wordAt1BB5);
        sys.workRam[0x1BB6] = uint8_t(wordAt1BB5 >> 8);
        sys.workRam[0xDB5B] = atDB5B;
    }
};

// Frame by frame: the scene's budgets, the heavy routines held for ten more frames, else 216; each in
// the coprocessor's field and in cycleBudget.
TEST(Zephyrun2, CoprocessorBudget) {
    // The patches are given no system; the work RAM that storeInto fills is the scratch record's,
    // which is installed as s_system.
    ScratchSystem sys;
    RomPatches_Zephyrun2 patches(4668, 2);
    // OnFrameStart writes the global coprocessor budget, so it is saved here and restored at the
    // end.
    const int32_t saved = KMRD::g_rzp.budget;
    struct Frame {
        WorkRam ram;
        int32_t budget;
        int32_t holdFrames;
    };
    // The frames run in order and share holdFrames, so their order matters. Frames 1–3 show the
    // scene (4, 0x1C) choosing 248, 231 or 237 according to $D7F2. With 0xFF there, the scene's
    // 237 wins over the pointer. The scene (4, 0x1D) sets up a ten-frame hold at 287.
    std::vector<Frame> frames = {
        {{.gamePointer = 0x44BD75}, 216, 0},
        {{.at1B68 = 4, .at1B76 = 0x1C, .atD7F2 = 0}, 248, 0},
        {{.at1B68 = 4, .at1B76 = 0x1C, .atD7F2 = 1}, 231, 0},
        {{.at1B68 = 4, .at1B76 = 0x1C, .atD7F2 = 2}, 237, 0},
        {{.at1B68 = 4, .at1B76 = 0x1C, .atD7F2 = 0xFF, .gamePointer = 0x44BD76}, 237, 0},  // the scene first
        {{.at1B68 = 4, .at1B76 = 0x1D, .gamePointer = 0x44BD76}, 287, 10},
    };
    // 0x45BD76 differs from the matched routine only in its bank, so it starts no new hold: ten
    // frames keep 287 while the hold counts down from 9 to 0.
    for (int32_t left = 9; left >= 0; --left) frames.push_back({{.gamePointer = 0x45BD76}, 287, left});
    frames.push_back({{.gamePointer = 0x45BD76}, 216, 0});
    // 0x44BD86 and 0x44BE7C each set the hold back to 10 again.
    frames.push_back({{.gamePointer = 0x44BD86}, 287, 10});
    frames.push_back({{.gamePointer = 0x44BE7C}, 287, 10});
    frames.push_back({{.at1B68 = 4, .at1B76 = 0x1C, .atD7F2 = 1}, 231, 10});  // the scene leaves the hold as it is
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "frame " << i);
        frames[i].ram.storeInto(*sys);
        patches.OnFrameStart();
        EXPECT_EQ(KMRD::g_rzp.budget, frames[i].budget);
        EXPECT_EQ(patches.cycleBudget, frames[i].budget);
        EXPECT_EQ(patches.holdFrames, frames[i].holdFrames);
        // The pointer that was published is the one just stored; frames that leave it out expect
        // 0.
        EXPECT_EQ(patches.gamePointer, frames[i].ram.gamePointer);
    }
    KMRD::g_rzp.budget = saved;
}

// The gate reads the values OnFrameStart published: the filters paused without counting, paused for
// ten frames, or the threshold chosen and the countdown test.
TEST(Zephyrun2, FlashFilterGate) {
    ScratchSystem sys;
    RomPatches_Zephyrun2 patches(4668, 2);
    FlashFilterSet* set = createFlashFilterSet();
    ASSERT_NE(set, nullptr);
    // A value the gate is not expected to write, so any threshold write shows up as a change.
    constexpr float kUntouched = 55.0f;
    struct Row {
        const char* name;
        WorkRam ram;
        int32_t countdown;
        bool active;
        int32_t countdownAfter;
        float threshold;
    };
    // The countdown in row 2 stays 0, while the pause routine alone sets it to 10. With $1B68 = 1,
    // words 2 and 6 (with $DB5B = 3) pick 90, while words 10, 5 and 7 pick 18. Word 0x0102 picks
    // 18, so the whole word counts, not just its low byte. A nonzero countdown keeps the gate
    // inactive and counts down by one, for example 2 becomes 1.
    const Row rows[] = {
        {"scene (4, 4)", {.at1B68 = 4, .at1B76 = 4, .wordAt1BB5 = 2}, 3, false, 3, kUntouched},
        {"scene (4, 4) at the pause routine", {.at1B68 = 4, .at1B76 = 4, .gamePointer = 0x44CC7D}, 0, false, 0, kUntouched},
        {"the pause routine", {.gamePointer = 0x44CC7D}, 0, false, 10, kUntouched},
        {"$1B68 = 1, word 2", {.at1B68 = 1, .wordAt1BB5 = 2}, 0, true, 0, 90.0f},
        {"$1B68 = 1, word 6, $DB5B = 3", {.at1B68 = 1, .wordAt1BB5 = 6, .atDB5B = 3}, 0, true, 0, 90.0f},
        {"$1B68 = 1, word 9, $DB5B = 3", {.at1B68 = 1, .wordAt1BB5 = 9, .atDB5B = 3}, 2, false, 1, 90.0f},
        {"$1B68 = 1, word 10, $DB5B = 3", {.at1B68 = 1, .wordAt1BB5 = 10, .atDB5B = 3}, 0, true, 0, 18.0f},
        {"$1B68 = 1, word 5, $DB5B = 3", {.at1B68 = 1, .wordAt1BB5 = 5, .atDB5B = 3}, 0, true, 0, 18.0f},
        {"$1B68 = 1, word 7, $DB5B = 2", {.at1B68 = 1, .wordAt1BB5 = 7, .atDB5B = 2}, 0, true, 0, 18.0f},
        {"$1B68 = 1, word 0x0102", {.at1B68 = 1, .wordAt1BB5 = 0x0102}, 0, true, 0, 18.0f},
        {"$1B68 = 2, word 2", {.at1B68 = 2, .wordAt1BB5 = 2}, 3, false, 2, 18.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.ram.storeInto(*sys);
        patches.OnFrameStart();
        // Work RAM changing after the frame start is not seen by the gate.
        WorkRam{.at1B68 = 1, .wordAt1BB5 = 2}.storeInto(*sys);
        patches.SetFlashFilterCountdown(row.countdown);
        // Set to 7 for each row so the check below can tell an untouched value from 1 (threshold
        // 90) and 0 (threshold 18).
        patches.highThreshold = 7;
        // Both small filters are reset through Tarzic33 for each row, so a previous row's write
        // cannot hide a missing one.
        for (auto* filter : {static_cast<void*>(set->firstSmall), static_cast<void*>(set->secondSmall)})
            static_cast<zund::Tarzic33*>(filter)->redThreshold = kUntouched;
        set->large->redThreshold = kUntouched;
        EXPECT_EQ(patches.IsFlashFilterActive(*set), row.active);
        EXPECT_EQ(patches.countdown.load(), row.countdownAfter);
        EXPECT_EQ(set->firstSmall->redThreshold, row.threshold);
        EXPECT_EQ(set->secondSmall->redThreshold, row.threshold);
        EXPECT_EQ(set->large->redThreshold, row.threshold);
        const int high = row.threshold == kUntouched ? 7 : row.threshold == 90.0f ? 1 : 0;
        EXPECT_EQ(patches.highThreshold, high);
    }
    destroyFlashFilterSet(set);
}

// Titles 4667/4674 expect 16 border rows and selector 0, and 4668/4677 expect 14 and selector 2.
// Selector 9 is preset so that the change is visible, and the large filter's height of 224 comes
// from the rect.
TEST(Zephyrun, FlashFilterConfiguration) {
    struct Row {
        uint16_t title;
        int32_t border;
        int32_t selector;
    };
    const Row rows[] = {{4667, 16, 0}, {4674, 16, 0}, {4668, 14, 2}, {4677, 14, 2}};
    const int32_t rect[4] = {0, 0, 256, 224};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        FlashFilterSet* set = createFlashFilterSet();
        ASSERT_NE(set, nullptr);
        set->selector = 9;
        ASSERT_TRUE(KMRD::createRomPatches(row.title, 2).ConfigureFlashFilter(*set, rect, 1));
        EXPECT_EQ(set->selector, row.selector);
        EXPECT_EQ(set->firstSmall->borderRows, row.border);
        EXPECT_EQ(set->large->borderRows, row.border);
        EXPECT_EQ(set->large->height, 224);
        destroyFlashFilterSet(set);
    }
    // Clears the flash-filter patches that the four configurations may have set.
    setFlashFilterPatches(nullptr);
}

// The call-out replaces the expected colours in cartridge RAM (at 0x7618 within the RAM's mask), or
// writes nothing at all.
TEST(Zephyrun2, PaletteCallOut) {
    // The 32 bytes the call-out compares and the 32 it writes in their place.
    const Bytes expected(RomPatches_Zephyrun2::velmoor_palette, RomPatches_Zephyrun2::velmoor_palette + 32);
    const Bytes replaced(RomPatches_Zephyrun2::velmoorPaletteReplacement,
                         RomPatches_Zephyrun2::velmoorPaletteReplacement + 32);
    struct Row {
        const char* name;
        uint32_t size;
        uint32_t mask;
        uint32_t at;       // where the colours lie
        int flipped;       // index of a differing byte, or -1
        bool withContext;
        bool written;
    };
    // With 8 KiB, 0x7618 & 0x1FFF gives 0x1618. A size of 0x7630 ends before 0x7618 + 32 = 0x7638,
    // so nothing is written.
    const Row rows[] = {
        {"32 KiB", 0x8000, 0x7FFF, 0x7618, -1, true, true},
        {"8 KiB: the offset masked", 0x2000, 0x1FFF, 0x1618, -1, true, true},
        {"first byte differs", 0x8000, 0x7FFF, 0x7618, 0, true, false},
        {"last byte differs", 0x8000, 0x7FFF, 0x7618, 31, true, false},
        {"RAM ends inside the colours", 0x7630, 0x7FFF, 0x7618, -1, true, false},
        {"no RAM", 0, 0, 0, -1, true, false},
        {"no object", 0x8000, 0x7FFF, 0x7618, -1, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchSystem sys;
        // The buffer is at least 32 KiB, so the copy at row.at fits even when the reported size is
        // smaller. The 0x5A filler makes a stray write visible.
        Bytes ram(std::max<uint32_t>(row.size, 0x8000), 0x5A);
        std::copy(expected.begin(), expected.end(), ram.begin() + row.at);
        if (row.flipped >= 0) ram[row.at + uint32_t(row.flipped)] ^= 0xFF;
        const Bytes before = ram;
        // A size of 0 goes with a null pointer, which is the "no RAM" row.
        sys->cartridgeRam = row.size != 0 ? ram.data() : nullptr;
        sys->cartridgeRamSize = row.size;
        sys->cartridgeRamMask = row.mask;
        RomPatches_Zephyrun2 patches(4668, 2);
        RomPatches_Zephyrun2::OnAfterDecompressPaletteData(row.withContext ? &patches : nullptr, 0);
        // The expected RAM is the starting bytes, with the replacement at row.at only where a
        // write is due.
        Bytes after = before;
        if (row.written) std::copy(replaced.begin(), replaced.end(), after.begin() + row.at);
        EXPECT_EQ(ram, after);
    }
}

// fileWritten is static and lasts for the whole process, so it is cleared both before and after
// each test. The output directory and the rollback recorder are put back as well.
class EndGameMarker : public ::testing::Test {
protected:
    void SetUp() override {
        savedDirectory_ = g_settings.outputDirectory;
        RomPatches_Zephyrun::fileWritten = false;
    }
    void TearDown() override {
        g_settings.outputDirectory = savedDirectory_;
        g_rollbackRecorder.reset();
        RomPatches_Zephyrun::fileWritten = false;
    }
    // The call-out as the game's end makes it; what it printed.
    static std::string endGame() {
        // Captures stdout, so any message from the call-out becomes the return value.
        testing::internal::CaptureStdout();
        RomPatches_Zephyrun::HostCustomCallback_TRVA_NotifyEndGame(nullptr, 0);
        return testing::internal::GetCapturedStdout();
    }
    static std::string contents(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    zund::testing::TemporaryDirectory directory_;

private:
    std::optional<std::string> savedDirectory_;
};

// In mode 2 (replay) the call-out writes nothing, and a later end in mode 1 still writes "1".
// After that, a further end writes nothing even once the file has been removed.
TEST_F(EndGameMarker, WrittenOncePerProcess) {
    g_settings.outputDirectory = directory_.Path().string();
    const std::string marker = directory_ / "Zephyrun-TheEnd.txt";
    g_rollbackRecorder = std::make_unique<RollbackRecorder>();
    g_rollbackRecorder->mode = 2;
    EXPECT_EQ(endGame(), "");
    EXPECT_FALSE(std::filesystem::exists(marker)) << "not during a replay";
    g_rollbackRecorder->mode = 1;
    EXPECT_EQ(endGame(), "");
    EXPECT_EQ(contents(marker), "1");
    std::filesystem::remove(marker);
    EXPECT_EQ(endGame(), "");
    EXPECT_FALSE(std::filesystem::exists(marker)) << "a second end writes nothing";
}

// A directory that does not exist makes the call-out print the failure once. fileWritten is still
// set, so a second end neither retries nor prints.
TEST_F(EndGameMarker, UnwritableDirectory) {
    const std::string missing = directory_ / "missing";
    g_settings.outputDirectory = missing;
    EXPECT_EQ(endGame(), "Couldn't write " + missing + "/Zephyrun-TheEnd.txt\n");
    EXPECT_EQ(endGame(), "") << "not retried";
    EXPECT_TRUE(RomPatches_Zephyrun::fileWritten);
}

}  // namespace
}  // namespace zephyrun_test
