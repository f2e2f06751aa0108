// The BRK variants of families 4255 (titles 4255, 4256), 4667 (4667, 4674) and 4668 (4668, 4677): each
// replaced instruction against the game's own at the same place, the additions (flash-filter
// countdown, call-out, jump, clamp), the console's BRK elsewhere and in other banks, and title 4667's
// clamp on its patched image.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "emulator/cpu/TitleTable.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/rompatches/RomPatches.h"
#include "emulator/titles/rompatches/TitleFixture.h"
#include "emulator/titles/rompatches/TitlePatchTable.h"
#include "emulator/titles/tests/DefaultEquivalence.h"
#include "emulator/titles/tests/FamilyCases.h"
#include "emulator/video/SdlDisplay.h"

namespace KMRD::testing {
namespace familybrk_tests {

using test::kAll8;
using test::kFlagN;
using test::kFlagZ;
using test::kM8;
using test::kX8;

// Cycle units: a ROM or work-RAM access, and the accelerator's internal operation; an internal
// operation without the accelerator.
constexpr int32_t kAccess = 2048;
constexpr int32_t kInternal = 1536;

// ---- family 4255: the flash-filter countdown of the patch object (-1 without one)

constexpr int32_t kEarlierCountdown = 77;

void earlierCountdown(System&) {
    if (g_romPatches != nullptr) g_romPatches->SetFlashFilterCountdown(kEarlierCountdown);
}
void withoutPatchObject(System&) { g_romPatches = nullptr; }  // a test console's; the next load makes a new one

HookValue countdown(int64_t frames) {
    return {"flash-filter countdown",
            [](const System&) -> int64_t { return g_romPatches ? g_romPatches->countdown.load() : -1; }, frames};
}

// ---- families 4667 and 4668: a call-out that records how it was called

struct CallOutRecord {
    int calls = 0;
    bool contextSeen = false;
    int32_t argument = -1;
    int64_t p = -1;  // P when called
};
CallOutRecord g_callOut;

void recordCallOut(void* context, int32_t argument) {
    System& sys = *static_cast<System*>(context);
    g_callOut = {g_callOut.calls + 1, &sys == KMRDEmuCore::s_system, argument, sys.getP()};
}
void withCallOut(System& sys) {
    g_callOut = {};
    sys.hostCallback = recordCallOut;
    sys.hostCallbackContext = &sys;
}
void withoutCallOut(System& sys) {
    g_callOut = {};
    sys.hostCallback = nullptr;
    sys.hostCallbackContext = nullptr;
}

std::vector<HookValue> callOutSeen(int64_t p) {
    return {{"call-out calls", [](const System&) -> int64_t { return g_callOut.calls; }, 1},
            {"call-out given its context", [](const System&) -> int64_t { return g_callOut.contextSeen; }, 1},
            {"call-out argument", [](const System&) -> int64_t { return g_callOut.argument; }, 0},
            {"P at the call-out", [](const System&) -> int64_t { return g_callOut.p; }, p}};
}
std::vector<HookValue> noCallOut() {
    return {{"call-out calls", [](const System&) -> int64_t { return g_callOut.calls; }, 0}};
}

// The row with the game's own instruction (`opcode`) in place of the BRK: same registers and cycles,
// no per-title addition; `memory` replaces the bytes expected where the addition changes them.
TitleCase gameInstruction(TitleCase row, uint8_t opcode, std::vector<BusBytes> memory = {}) {
    row.name = rowName(std::string(row.name) + ": the game's own instruction");
    row.code.front().bytes.front() = opcode;
    if (!memory.empty()) row.memory = std::move(memory);
    row.hooks.clear();
    return row;
}

// Each BRK row, then its game-instruction twin.
std::vector<TitleCase> withTwins(const std::vector<std::pair<TitleCase, uint8_t>>& rows) {
    std::vector<TitleCase> cases;
    for (const auto& [row, opcode] : rows) {
        cases.push_back(row);
        if (opcode != 0) cases.push_back(gameInstruction(row, opcode));
    }
    return cases;
}

// ---- family 4255 rows (the accelerator's map)

TitleCase jumpLong(const char* name, uint16_t title, uint32_t at) {
    return {.name = name,
            .title = title,
            .map = TitleMap::Accelerator,
            .code = {{at, {0x00, 0x12, 0x34, 0xC5}}},
            .before = {.s = 0x1FF0, .pc = at},
            .prepare = earlierCountdown,
            .expect = {.s = 0x1FED, .pc = 0xC53412},
            .cycles = 8 * kAccess,  // opcode, 3 operand bytes, 3 pushed, one internal
            .memory = {{0x7E1FEE, {uint8_t(at + 3), uint8_t((at + 3) >> 8), uint8_t(at >> 16)}}},
            .hooks = {countdown(600)}};
}

TitleCase loadAbsolute(const char* name, uint16_t title, uint32_t at, uint8_t p, uint16_t a, uint16_t after,
                       uint8_t pAfter) {
    return {.name = name,
            .title = title,
            .map = TitleMap::Accelerator,
            .code = {{at, {0x00, 0x00, 0x10}}},
            .before = {.a = a, .dbr = 0x7E, .pc = at, .p = p},
            .workRam = {{0x1000, {0x34, 0x82}}},
            .prepare = earlierCountdown,
            .expect = {.a = after, .pc = at + 3, .p = pAfter},
            .cycles = (p & kM8 ? 4 : 5) * kAccess,  // opcode, 2 operand bytes, the data
            .hooks = {countdown(0)}};
}

TitleCase exchangeBytes(const char* name, uint16_t title, void (*prepare)(System&), int64_t frames) {
    return {.name = name,
            .title = title,
            .map = TitleMap::Accelerator,
            .code = {{0x019124, {0x00}}},
            .before = {.a = 0x80FF, .pc = 0x019124},
            .prepare = prepare,
            .expect = {.a = 0xFF80, .pc = 0x019125, .p = kFlagN},
            .cycles = 3 * kAccess,  // opcode, two internal
            .hooks = {countdown(frames)}};
}

TitleCase loadXDirect(const char* name, uint16_t title, uint32_t at, uint8_t p, std::vector<uint8_t> bytes,
                      uint16_t x, uint8_t pAfter) {
    return {.name = name,
            .title = title,
            .map = TitleMap::Accelerator,
            .code = {{at, {0x00, 0x10}}},
            .before = {.x = uint16_t(p & kX8 ? 0x55 : 0x5555), .d = 0x0100, .pc = at, .p = p},
            .workRam = {{0x0110, std::move(bytes)}},
            .prepare = earlierCountdown,
            .expect = {.x = x, .pc = at + 2, .p = pAfter},
            .cycles = (p & kX8 ? 3 : 4) * kAccess,  // opcode, operand, the data (D's low byte 0)
            .hooks = {countdown(3)}};
}

class FamilyBrk : public ::testing::Test {
protected:
    void TearDown() override {
        titles::useTitleFamilies(titles::builtInTitleFamilies());
        g_gamescreen.flashFilterMode = flashFilterMode_;
        g_callOut = {};
    }

private:
    int32_t flashFilterMode_ = g_gamescreen.flashFilterMode;
};

TEST_F(FamilyBrk, Family4255) {
    runTitleCases(withTwins({
        {jumpLong("BRK at $CA:F3A5: JSL, countdown 600", 4255, 0xCAF3A5), 0x22},
        {jumpLong("BRK at $CA:F3EC, title 4256", 4256, 0xCAF3EC), 0x22},
        {loadAbsolute("BRK at $CA:F3E5: LDA a at 16 bits, countdown 0", 4255, 0xCAF3E5, 0, 0x1111, 0x8234, kFlagN),
         0xAD},
        {loadAbsolute("BRK at $CA:F42C: LDA a at 8 bits, title 4256", 4256, 0xCAF42C, kM8, 0xAB00, 0xAB34, kM8), 0xAD},
        {exchangeBytes("BRK at $01:9124: XBA, countdown 360", 4255, earlierCountdown, 360), 0xEB},
        {exchangeBytes("BRK at $01:9124 without a patch object", 4256, withoutPatchObject, -1), 0},
        {loadXDirect("BRK at $C9:A936: LDX d at 16 bits, countdown 3", 4255, 0xC9A936, 0, {0x00, 0x00}, 0, kFlagZ),
         0xA6},
        {loadXDirect("BRK at $C9:A862: LDX d at 8 bits, title 4256", 4256, 0xC9A862, kX8, {0x90}, 0x90, kX8 | kFlagN),
         0xA6},
    }));
}

// ---- family 4667 and 4668 rows (mapping 20); D + $40 is the direct-page counter

// Opcode and operand, one internal (two with D's low byte set), the data read and written.
TitleCase counter(const char* name, uint16_t title, uint32_t at, uint8_t p, uint16_t d, std::vector<uint8_t> before,
                  std::vector<uint8_t> after, uint8_t pAfter) {
    const int32_t cycles = (2 + 2 * int32_t(before.size())) * kAccess + ((d & 0xFF) ? 2 : 1) * kInternal;
    return {.name = name,
            .title = title,
            .code = {{at, {0x00, 0x40}}},
            .before = {.d = d, .pc = at, .p = p},
            .workRam = {{uint32_t(d + 0x40), std::move(before)}},
            .expect = {.pc = at + 2, .p = pAfter},
            .cycles = cycles,
            .memory = {{uint32_t(0x7E0000 + d + 0x40), std::move(after)}}};
}

TitleCase pushY(const char* name, uint16_t title, uint8_t p, uint16_t y, uint32_t next, std::vector<uint8_t> pushed) {
    const uint16_t s = uint16_t(0x1FF0 - pushed.size());
    return {.name = name,
            .title = title,
            .code = {{0x1FDBBC, {0x00}}},
            .before = {.y = y, .s = 0x1FF0, .pc = 0x1FDBBC, .p = p},
            .expect = {.s = s, .pc = next},
            .cycles = int32_t(1 + pushed.size()) * kAccess + kInternal,
            .memory = {{uint32_t(0x7E0000 + s + 1), std::move(pushed)}}};
}

TitleCase resetBits(const char* name, uint16_t title, uint32_t at, uint8_t operand, uint8_t p, uint8_t pAfter,
                    void (*prepare)(System&), std::vector<HookValue> hooks) {
    return {.name = name,
            .title = title,
            .code = {{at, {0x00, operand}}},
            .before = {.pc = at, .p = p},
            .prepare = prepare,
            .expect = {.pc = at + 2, .p = pAfter},
            .cycles = 2 * kAccess + kInternal,
            .hooks = std::move(hooks)};
}

TitleCase loadAfterCallOut(const char* name, uint16_t title, void (*prepare)(System&), std::vector<HookValue> hooks) {
    return {.name = name,
            .title = title,
            .code = {{0x079FD5, {0x00, 0x00, 0x10}}},
            .before = {.a = 0x1111, .dbr = 0x7E, .pc = 0x079FD5, .p = kM8},
            .workRam = {{0x1000, {0x00}}},
            .prepare = prepare,
            .expect = {.a = 0x1100, .pc = 0x079FD8, .p = kM8 | kFlagZ},
            .cycles = 4 * kAccess,
            .hooks = std::move(hooks)};
}

// The BRK's row, then the game's own INC or DEC from the same byte: the same flags and cycles, and
// `gameAfter` where the clamp changed the byte.
void addCounterRows(std::vector<TitleCase>& cases, const TitleCase& row, uint8_t opcode,
                    std::vector<uint8_t> gameAfter = {}) {
    cases.push_back(row);
    std::vector<BusBytes> memory;
    if (!gameAfter.empty()) memory.push_back({row.memory.front().address, std::move(gameAfter)});
    cases.push_back(gameInstruction(row, opcode, std::move(memory)));
}

TEST_F(FamilyBrk, Family4667Counters) {
    std::vector<TitleCase> cases;
    addCounterRows(cases,
                   counter("INC d at $03:E6BA: $80 clamped to $F1, then $F2", 4667, 0x03E6BA, kM8, 0, {0x80}, {0xF2},
                           kM8 | kFlagN),
                   0xE6, {0x81});
    addCounterRows(cases, counter("INC d at $03:E6CC: $0F, no clamp, $10", 4674, 0x03E6CC, kM8, 0, {0x0F}, {0x10}, kM8),
                   0xE6);
    addCounterRows(cases,
                   counter("DEC d at $03:E6C3: $10 clamped to $0F, then $0E", 4667, 0x03E6C3, kM8, 0, {0x10}, {0x0E}, kM8),
                   0xC6, {0x0F});
    addCounterRows(cases,
                   counter("DEC d at $03:E6D5: $F0 (-16) clamped to $F1, then $F0", 4674, 0x03E6D5, kM8, 0, {0xF0},
                           {0xF0}, kM8 | kFlagN),
                   0xC6, {0xEF});
    // 16 bits at D = $0123 (the direct-page penalty): the low byte alone is clamped, $E0 (-32) to $F1,
    // so $7FE0 becomes $7FF1 and the DEC gives $7FF0.
    addCounterRows(cases,
                   counter("DEC d at $03:E6C3, 16 bits: $7FE0 becomes $7FF1, then $7FF0", 4667, 0x03E6C3, 0, 0x0123,
                           {0xE0, 0x7F}, {0xF0, 0x7F}, 0),
                   0xC6, {0xDF, 0x7F});
    // $FFFF: the low byte is -1, left alone; the INC carries into the high byte.
    addCounterRows(cases,
                   counter("INC d at $03:E6BA, 16 bits: $FFFF, no clamp, $0000", 4674, 0x03E6BA, 0, 0, {0xFF, 0xFF},
                           {0x00, 0x00}, kFlagZ),
                   0xE6);
    // 16 bits, the low byte 16: $0F, and the INC gives $2310.
    addCounterRows(cases,
                   counter("INC d at $03:E6CC, 16 bits: $2310 becomes $230F, then $2310", 4667, 0x03E6CC, 0, 0x0100,
                           {0x10, 0x23}, {0x10, 0x23}, 0),
                   0xE6, {0x11, 0x23});
    runTitleCases(cases);
}

TEST_F(FamilyBrk, Family4667And4668Instructions) {
    runTitleCases(withTwins({
        {pushY("PHY at $1F:DBBC, Y = 0: on at $1F:DBCE", 4667, 0, 0x0000, 0x1FDBCE, {0x00, 0x00}), 0},
        {pushY("PHY at $1F:DBBC, 8-bit Y = 0", 4674, kX8, 0x0000, 0x1FDBCE, {0x00}), 0},
        {pushY("PHY at $1F:DBBC, Y = 1: on after it", 4667, 0, 0x0001, 0x1FDBBD, {0x01, 0x00}), 0x5A},
        {pushY("PHY at $1F:DBBC, 8-bit Y = $81", 4674, kX8, 0x0081, 0x1FDBBD, {0x81}), 0x5A},
        {resetBits("REP # at $07:D226 without a call-out", 4667, 0x07D226, 0x30, kAll8, 0, withoutCallOut, noCallOut()),
         0xC2},
        {resetBits("REP # at $07:D226: the call-out before it", 4674, 0x07D226, 0x30, kAll8, 0, withCallOut,
                   callOutSeen(kAll8)),
         0xC2},
        {resetBits("REP #$C3 at $07:D226: N, V, Z and C through P", 4667, 0x07D226, 0xC3, kAll8 | 0xC3, kAll8,
                   withoutCallOut, noCallOut()),
         0xC2},
        {loadAfterCallOut("LDA a at $07:9FD5 without a call-out", 4667, withoutCallOut, noCallOut()), 0xAD},
        {loadAfterCallOut("LDA a at $07:9FD5: the call-out before it", 4674, withCallOut, callOutSeen(kM8)), 0xAD},
        {resetBits("REP # at $03:D713 (4668): the call-out after it", 4668, 0x03D713, 0x20, kAll8, kX8, withCallOut,
                   callOutSeen(kX8)),
         0xC2},
        {resetBits("REP #$C3 at $03:D713 (4677)", 4677, 0x03D713, 0xC3, kAll8 | 0xC3, kAll8, withCallOut,
                   callOutSeen(kAll8)),
         0xC2},
        {resetBits("REP # at $03:D713 without a call-out", 4677, 0x03D713, 0x10, kAll8, kM8, withoutCallOut,
                   noCallOut()),
         0xC2},
    }));
}

// The console's BRK in native mode: PBR, the address after the signature byte and P pushed, I set,
// D cleared, on at the vector ($00:FFE6, here $00:9234).
TitleCase consoleBrk(const char* name, uint16_t title, TitleMap map, uint32_t at) {
    const uint16_t next = uint16_t(at + 2);
    return {.name = name,
            .title = title,
            .map = map,
            .code = {{at, {0x00, 0x40}}, {0x00FFE6, {0x34, 0x92}}},
            .before = {.s = 0x1FF0, .pc = at, .p = test::kFlagD},
            .expect = {.s = 0x1FEC, .pc = 0x009234, .p = test::kFlagI},
            .memory = {{0x7E1FED, {test::kFlagD, uint8_t(next), uint8_t(next >> 8), uint8_t(at >> 16)}}}};
}

TEST_F(FamilyBrk, ConsoleBrkInAMirrorOrAnotherBank) {
    runTitleCases({
        consoleBrk("BRK at $87:D226, the mirror of $07:D226", 4667, TitleMap::Mapping20, 0x87D226),
        consoleBrk("BRK at $83:D713, the mirror of $03:D713", 4677, TitleMap::Mapping20, 0x83D713),
        consoleBrk("BRK at $CB:F3A5, PBR $CB", 4255, TitleMap::Accelerator, 0xCBF3A5),
    });
}

// A BRK anywhere else, and at the addresses in another bank, is the console's.
TEST_F(FamilyBrk, VariantsActAsTheDefaultElsewhere) {
    expectVariantsDefaultEquivalent({4255, 4256, 4667, 4674, 4668, 4677});
    struct Place {
        uint16_t title;
        uint32_t at;
    };
    for (const Place place : {Place{4255, 0xCBF3A5}, Place{4256, 0x4AF3E5}, Place{4256, 0x819124}, Place{4255, 0xC8A936},
                              Place{4667, 0x87D226}, Place{4674, 0x839FD5}, Place{4667, 0x9FDBBC}, Place{4674, 0x83E6BA},
                              Place{4667, 0x03E6BB}, Place{4668, 0x83D713}, Place{4677, 0x03D712}, Place{4668, 0x07D226}}) {
        SCOPED_TRACE(::testing::Message() << "title " << place.title << std::hex << " BRK at $" << place.at);
        titles::prepareTitle(place.title);
        expectDefaultEquivalent(place.title, 0x00, [&](System& sys) {
            sys.programCounter = place.at + 1;
            return true;
        });
    }
}

// Title 4667's patched image: the INC at $03:E6BA becomes the clamped one with -fp 2 and stays the
// game's with -fp 0; the console's BRK there (a stub variant) reaches the program's BRK vector.
TEST_F(FamilyBrk, Zephyrun) {
    std::vector<uint8_t> rom = readTitleImage(FAMILY4667_BIN);
    ASSERT_EQ(rom.size(), 0x10000u);
    rom.resize(0x100000);
    for (size_t at = 0x10000; at < rom.size(); ++at) rom[at] = rom[at & 0xFFFF];
    const std::vector<uint8_t> program(rom.begin() + 0x1E6BB, rom.begin() + 0x1E6C0);
    ASSERT_EQ(prepareTitleFixture(rom, patchStepsOf(4667)), "");
    ASSERT_EQ(std::vector<uint8_t>(rom.begin() + 0x1E6BB, rom.begin() + 0x1E6C0), program)
        << "the program lies on a patched byte";

    struct Run {
        int32_t option;
        bool stub;
        uint8_t marker;
        uint8_t counter;
    };
    for (const Run run : {Run{2, false, 1, 0xF2}, Run{0, false, 1, 0x81}, Run{2, true, 0xBB, 0x80}}) {
        SCOPED_TRACE(::testing::Message() << "-fp " << run.option << (run.stub ? ", a stub BRK" : ""));
        g_gamescreen.flashFilterMode = run.option;
        titles::prepareTitle(4667);
        if (run.stub) {
            ASSERT_TRUE(registerTitleVariant(4667, 0x00, defaultHandler(0x00)));
        }
        TitleImageMachine machine(rom, {.title = 4667, .patches = RomPatchesOnLoad::Apply});
        ASSERT_EQ(machine.status(), 0);
        System& sys = machine.system();
        EXPECT_EQ(sys.romImage[0x1E6BA], run.option >= 2 ? 0x00 : 0xE6);
        ASSERT_GE(machine.runFramesUntil([&] { return sys.workRam[0x10] != 0; }, 60), 0) << "the program never ended";
        EXPECT_EQ(sys.workRam[0x10], run.marker);
        EXPECT_EQ(sys.workRam[0x40], run.counter);
    }
}

}  // namespace familybrk_tests
}  // namespace KMRD::testing
