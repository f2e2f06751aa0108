// Title 4196: the flash state by the address of the instruction about to run, and the colour word
// that its step writes into the ROM image.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulator/titles/steps/tests/StepRig.h"

namespace KMRD {
namespace {

// Byte offset of the little-endian colour word in the ROM image; its two bytes end at 0x312F1, so
// a 192 KiB (0x30000) image stops before it and a 200 KiB (0x32000) image holds it.
constexpr uint32_t kColourWordOffset = 0x312F0;
constexpr uint16_t kRomColour = 0x0C77;
constexpr uint16_t kSpecialColour = 0x223E;
// A value unlike both colours above, so any write by the step shows as a change.
constexpr uint16_t kOtherColour = 0x5555;

// The fields of title 4196 and the colour word.
struct FlashState {
    int32_t level, on, shortHold, longHold, fadeStep, watchEd, restore, toggle, armLongHold, colourTimer;
    uint16_t colour;
    // The defaulted comparison covers every field, the colour word included, so one EXPECT_EQ
    // checks the whole state.
    bool operator==(const FlashState&) const = default;
};

// Lets gtest print both states when a row fails; the colour goes out in hex and the stream is put
// back to decimal afterwards.
std::ostream& operator<<(std::ostream& out, const FlashState& f) {
    return out << "level " << f.level << " on " << f.on << " short " << f.shortHold << " long " << f.longHold
               << " fade " << f.fadeStep << " watchEd " << f.watchEd << " restore " << f.restore << " toggle "
               << f.toggle << " arm " << f.armLongHold << " timer " << f.colourTimer << " colour 0x" << std::hex
               << f.colour << std::dec;
}

// Low byte first: for 0x0C77 the image holds 0x77 at the offset and 0x0C after it.
uint16_t colourWord(const System& sys) {
    return uint16_t(sys.romImage[kColourWordOffset] | sys.romImage[kColourWordOffset + 1] << 8);
}

FlashState flashStateOf(const System& sys) {
    const TitleHookState& h = sys.titleHooks;
    return {h.t4196_flashLevel, h.t4196_flashOn,       h.t4196_shortHold, h.t4196_longHold,
            h.t4196_fadeStep,   h.t4196_watchEd,       h.t4196_restoreColour, h.t4196_toggle,
            h.t4196_armLongHold, h.t4196_colourTimer, colourWord(sys)};
}

// Writes the colour straight into the ROM image, in the byte order that colourWord reads.
void setFlashState(System& sys, const FlashState& f) {
    TitleHookState& h = sys.titleHooks;
    h.t4196_flashLevel = f.level;
    h.t4196_flashOn = f.on;
    h.t4196_shortHold = f.shortHold;
    h.t4196_longHold = f.longHold;
    h.t4196_fadeStep = f.fadeStep;
    h.t4196_watchEd = f.watchEd;
    h.t4196_restoreColour = f.restore;
    h.t4196_toggle = f.toggle;
    h.t4196_armLongHold = f.armLongHold;
    h.t4196_colourTimer = f.colourTimer;
    sys.romImage[kColourWordOffset] = uint8_t(f.colour);
    sys.romImage[kColourWordOffset + 1] = uint8_t(f.colour >> 8);
}

struct FlashRow {
    const char* name;
    uint32_t address;
    FlashState before;
    uint8_t workRamED;
    uint8_t key[3];  // work RAM $00F5-$00F7
    FlashState after;
};

// The three work RAM key bytes ($00F5-$00F7) that the $86:9326 rows treat as a match.
constexpr uint8_t kKey[3] = {90, 159, 135};

// Fields: level, on, short, long, fade, watchEd, restore, toggle, arm, timer, colour.
const FlashRow kFlashRows[] = {
    {"$80:8004 starts over", 0x808004, {5, 5, 5, 5, 5, 0, 5, 5, 5, 5, kOtherColour}, 0, {},
     {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, kRomColour}},
    {"$00:8004 is another address", 0x008004, {5, 5, 5, 5, 5, 0, 5, 5, 5, 5, kOtherColour}, 0, {},
     {5, 5, 5, 5, 5, 0, 5, 5, 5, 5, kOtherColour}},
    {"$00:DA31 puts the colour back", 0x00DA31, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, kSpecialColour}, 0, {},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kRomColour}},
    {"$00:DA31 without a restore", 0x00DA31, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kSpecialColour}, 0, {},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kSpecialColour}},
    {"$80:95CD", 0x8095CD, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kOtherColour}, 0, {},
     {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, kOtherColour}},
    {"$80:9638", 0x809638, {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, kOtherColour}, 0, {},
     {0, 0, 6, 0, 100, 0, 0, 0, 0, 0, kOtherColour}},
    {"$80:9F50 with the toggle set", 0x809F50, {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, kOtherColour}, 0, {},
     {0, 0, 6, 0, 0, 0, 0, 0, 0, 0, kOtherColour}},
    {"$80:9F50 with the toggle clear", 0x809F50, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, kOtherColour}, 0, {},
     {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, kOtherColour}},
    {"$80:9F97 with the toggle clear", 0x809F97, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kOtherColour}, 0, {},
     {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, kOtherColour}},
    {"$80:9F97 with the toggle set", 0x809F97, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, kOtherColour}, 0, {},
     {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, kOtherColour}},
    {"$80:BFA1 arms the long hold", 0x80BFA1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kOtherColour}, 0, {},
     {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, kOtherColour}},
    {"$80:DE79 armed", 0x80DE79, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, kOtherColour}, 0, {},
     {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, kOtherColour}},
    {"$80:DE79 not armed", 0x80DE79, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kOtherColour}, 0, {},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kOtherColour}},
    {"$86:84FC with $ED = 0", 0x8684FC, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, kOtherColour}, 0, {},
     {0, 0, 120, 0, 0, 1, 0, 0, 0, 0, kOtherColour}},
    {"$86:84FC with $ED = 1", 0x8684FC, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, kOtherColour}, 1, {},
     {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, kOtherColour}},
    {"$86:84FC while watching", 0x8684FC, {0, 1, 0, 0, 0, 1, 0, 0, 0, 0, kOtherColour}, 0, {},
     {0, 1, 0, 0, 0, 1, 0, 0, 0, 0, kOtherColour}},
    {"$86:84FE with $ED = 20", 0x8684FE, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, kOtherColour}, 20, {},
     {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, kOtherColour}},
    {"$86:84FE with $ED = 19", 0x8684FE, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, kOtherColour}, 19, {},
     {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, kOtherColour}},
    {"$86:9326 with the key", 0x869326, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kRomColour}, 0, {90, 159, 135},
     {0, 1, 0, 0, 0, 0, 0, 0, 0, 1, kSpecialColour}},
    {"$86:9326 with a key byte off", 0x869326, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kRomColour}, 0, {90, 159, 136},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kRomColour}},
    {"$86:9326 counting", 0x869326, {0, 1, 0, 0, 0, 0, 0, 0, 0, 30, kSpecialColour}, 0, {},
     {0, 1, 0, 0, 0, 0, 0, 0, 0, 31, kSpecialColour}},
    {"$86:9326 past 31", 0x869326, {0, 1, 0, 0, 0, 0, 0, 0, 0, 31, kSpecialColour}, 0, {90, 159, 135},
     {0, 0, 12, 0, 0, 0, 1, 0, 0, 0, kSpecialColour}},
    {"$06:9326 is another address", 0x069326, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kRomColour}, 0, {90, 159, 135},
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kRomColour}},
};

TEST(StepFunctions, Title4196FlashTable) {
    auto rig = steptest::loadWatchedMap(4196);
    ASSERT_TRUE(rig->loaded()) << rig->error();
    System& sys = rig->system();
    // Every row's NOP is placed before any row runs, so each step runs a one-byte instruction
    // whose only effect is the PC moving on.
    for (const FlashRow& row : kFlashRows) steptest::placeAt(sys, row.address, {steptest::kNop});
    for (const FlashRow& row : kFlashRows) {
        SCOPED_TRACE(row.name);
        steptest::readyAt(sys, row.address);
        setFlashState(sys, row.before);
        // $ED is read by the $86:84FC and $86:84FE rules: at $86:84FE a value of 20 turns the
        // flash on and 19 does not.
        sys.workRam[0xED] = row.workRamED;
        // Rows that give no key write zeros here.
        for (int i = 0; i < 3; ++i) sys.workRam[0xF5 + i] = row.key[i];
        // A non-zero hold-off shows whether the step counts it; this title's step must leave it at
        // 3.
        sys.interruptHoldOff = 3;
        rig->runSteps(1);
        EXPECT_EQ(flashStateOf(sys), row.after);
        // NOP is one byte, so address + 1 means the instruction ran rather than stalled.
        EXPECT_EQ(sys.programCounter, row.address + 1);
        EXPECT_EQ(sys.interruptHoldOff, 3) << "title 4196 counts no hold-off";
    }
}

// Reads the whole file as bytes; a missing file gives an empty vector, which the size check in the
// short-image test catches.
std::vector<uint8_t> readImage(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The cartridge's log (colour_word.s), worked out by hand: the image's own word, the word put back by
// $80:8004, then per pass the word after $86:9326 and after $00:DA31. The key matches from pass 2:
// the timer runs 1 to 31 over passes 2-32, pass 33 ends the flash and arms the restore, which $00:DA31
// does in the same pass; from pass 34 the key is gone.
std::vector<uint16_t> expectedColourLog() {
    std::vector<uint16_t> log = {kOtherColour, kRomColour};
    // 40 passes of two entries after the first two, so 82 words in all.
    for (int pass = 0; pass < 40; ++pass) {
        // Example: pass 32 logs special twice; pass 33 logs special after $86:9326 (the flash ends
        // but the colour stays) and ROM after $00:DA31's restore; pass 34 logs ROM twice.
        const bool special = pass >= 2 && pass <= 33;
        log.push_back(special ? kSpecialColour : kRomColour);
        log.push_back(special && pass < 33 ? kSpecialColour : kRomColour);
    }
    return log;
}

TEST(StepFunctions, Title4196ColourWord) {
    testing::TitleRig rig(zund::besideProgram(COLOUR_WORD_BIN), {.titleNumber = 4196});
    ASSERT_TRUE(rig.loaded()) << rig.error();
    // The log is read only after the cartridge sets work RAM byte 0 to 1, within 60 frames.
    ASSERT_GE(rig.runFramesUntil([&] { return rig.workRam(0) == 1; }, 60), 0);
    const std::vector<uint16_t> expected = expectedColourLog();
    // Entry i is the word at $1000 + 2i; entry 3, for example, is at $1006.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rig.workRamWord(0x1000 + 2 * uint32_t(i)), expected[i]) << "log entry " << i;
}

// An image too short for the colour word: the step keeps its state but writes nothing, and says so
// once per load. The loader drops a copier header of the length modulo 8 KiB, so images come in 8 KiB
// steps: 192 KiB ends before the word, 200 KiB holds it.
TEST(StepFunctions, Title4196ShortImageKeepsItsBytes) {
    struct Row {
        uint32_t size;
        bool written;
    };
    // 192 KiB is loaded twice so that the second load proves the notice is due again on each load;
    // 200 KiB is the smallest 8 KiB step that holds the word.
    const Row rows[] = {{0x30000, false}, {0x30000, false}, {0x32000, true}};
    const std::vector<uint8_t> whole = readImage(zund::besideProgram(TRIGGERS_HIROM_BIN));
    ASSERT_GE(whole.size(), 0x32000u);
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "image of " << row.size << " bytes");
        std::vector<uint8_t> image(whole.begin(), whole.begin() + row.size);
        ::testing::internal::CaptureStderr();
        testing::TitleRig rig(image, {.titleNumber = 4196, .mappingKind = 21});
        ASSERT_TRUE(rig.loaded()) << rig.error();
        System& sys = rig.system();
        for (const uint32_t address : {0x808004u, 0x869326u, 0x00DA31u}) steptest::placeAt(sys, address, {steptest::kNop});
        // Copied after the NOPs are placed, so the comparison at the end sees only what the step
        // itself wrote.
        const std::vector<uint8_t> placed(sys.romImage, sys.romImage + sys.romSize);
        // Sizes in whole 8 KiB steps leave no header to drop, so the image keeps its full length.
        ASSERT_EQ(sys.romSize, row.size);

        const uint8_t key[3] = {90, 159, 135};
        rig.pokeWorkRam(0xF5, key);
        // Start over, key seen (timer 1), start over again (timer 0), key seen again: the timer
        // ends at 1 only if the second start-over cleared it.
        for (const uint32_t address : {0x808004u, 0x869326u, 0x808004u, 0x869326u}) {
            steptest::readyAt(sys, address);
            rig.runSteps(1);
        }
        // Forces a pending restore so that $00:DA31 tries one more write and clears the flag.
        sys.titleHooks.t4196_restoreColour = 1;
        steptest::readyAt(sys, 0x00DA31);
        rig.runSteps(1);
        const std::string notices = ::testing::internal::GetCapturedStderr();

        // The state moves as usual even when the image is too short for the word.
        EXPECT_EQ(sys.titleHooks.t4196_colourTimer, 1);
        EXPECT_EQ(sys.titleHooks.t4196_restoreColour, 0);
        size_t count = 0;
        // Counts each notice by its title tag, searching on from one character past the last hit.
        for (size_t at = notices.find("Title 4196"); at != std::string::npos; at = notices.find("Title 4196", at + 1))
            ++count;
        // Several steps try to write here, yet a short image draws exactly one notice and a full
        // one draws none.
        EXPECT_EQ(count, row.written ? 0u : 1u) << notices;
        if (row.written) {
            // The last write was $00:DA31's restore, which puts back the image's own colour.
            EXPECT_EQ(colourWord(sys), kRomColour);
        } else {
            // Every byte matches the copy taken after the NOPs were placed, so the step wrote
            // nothing into the short image.
            EXPECT_TRUE(std::equal(placed.begin(), placed.end(), sys.romImage));
        }
    }
}

}  // namespace
}  // namespace KMRD
