// The family test kit itself: title images put code where each map shows it, case rows run on the
// blank images, and a row that cannot run or whose expectation fails names itself.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace {

using test::kM8;

// One byte an image must hold at a 24-bit bus address. The test reads it back through the host
// pointer that the loaded map gives that address.
struct KitMarkerByte {
    uint32_t address;
    uint8_t value;
};

// One assembled placement image, with the title and map it is loaded as. Its markers come in
// pairs, an address and a mirror of it, which must show the same byte. For example, on mapping 20
// both $00:ABCD and $80:ABCD read $A1.
struct KitImageCase {
    const char* image;
    uint16_t title;
    TitleMap map;
    uint8_t resetMarker;  // what the image's reset code leaves in work RAM $0000
    std::vector<KitMarkerByte> markers;
};

// Each image goes through the emulator's own load. The work-RAM byte its reset code leaves shows
// that the reset vector was fetched where the map puts it. Each marker then shows that a bank and
// its mirror reach the same image byte.
TEST(FamilyKit, ImagesPutCodeWhereTheMapShowsIt) {
    const KitImageCase cases[] = {
        {TITLE_PLACEMENTS20_BIN, 4000, TitleMap::Mapping20, 0x20,
         {{0x00ABCD, 0xA1}, {0x80ABCD, 0xA1}, {0x038001, 0xA2}, {0x838001, 0xA2}, {0xC5FFF0, 0xA3}, {0x45FFF0, 0xA3}}},
        {TITLE_PLACEMENTS21_BIN, 4000, TitleMap::Mapping21, 0x21,
         {{0xC10300, 0xB1}, {0x410300, 0xB1}, {0x447FFF, 0xB2}, {0xC47FFF, 0xB2}, {0xC4DE98, 0xB3}, {0x04DE98, 0xB3},
          {0x84DE98, 0xB3}}},
        {TITLE_PLACEMENTS_ACCELERATOR_BIN, 4255, TitleMap::Accelerator, 0xAC,
         {{0xC20010, 0xC1}, {0xC00010, 0xC1}, {0x819000, 0xC2}, {0x019000, 0xC2}, {0xFFF000, 0xC3}, {0xC0F000, 0xC3}}},
    };
    for (const KitImageCase& c : cases) {
        SCOPED_TRACE(c.image);
        // The machine lives only for one loop pass. It is destroyed before the next image's
        // machine is made, since only one may exist at a time.
        TitleImageMachine machine(readTitleImage(c.image), {.title = c.title, .map = c.map});
        ASSERT_EQ(machine.status(), 0);
        System& sys = machine.system();
        EXPECT_EQ(sys.workRam[0], c.resetMarker) << "the reset vector does not lie where the map reads it";
        for (const KitMarkerByte& m : c.markers) {
            // The 24-bit address splits into bank and offset; $03:8001 becomes bank $03, offset
            // $8001. A null pointer means the map shows no host memory there. The ASSERT then ends
            // the whole test, because the byte cannot be read.
            const uint8_t* byte = sys.hostPointer(uint8_t(m.address >> 16), uint16_t(m.address));
            ASSERT_NE(byte, nullptr) << std::hex << m.address;
            EXPECT_EQ(*byte, m.value) << "at $" << std::hex << m.address;
        }
    }
}

// Each row exercises one part of the runner; all of them must pass.
TEST(FamilyKit, RowsRunOnTheBlankImages) {
    // The loop row is worked like this. INX, then CPX #$0005 (16-bit index, operand 05 00), then
    // BNE back by 6 to $9000. X counts from 1 to 5. At 5, CPX sets Z and C, so BNE falls through
    // to $00:9006. That is outside the window $9000-$9005, so the run stops with P = $03 (carry
    // and zero).
    runTitleCases({
        {.name = "mapping 20, code placed through the mirror bank, run in bank $00",
         .title = 4000,
         .code = {{0x808EDE, {0xA9, 0x34, 0x12}}},
         .before = {.pc = 0x008EDE},
         .expect = {.a = 0x1234, .pc = 0x008EE1},
         .cycles = 3 * 2048},
        {.name = "mapping 21, a high bank run through its mirror",
         .title = 4000,
         .map = TitleMap::Mapping21,
         .code = {{0xC10300, {0xA9, 0x56}}},
         .before = {.a = 0xAB00, .pc = 0x410300, .p = kM8},
         .expect = {.a = 0xAB56, .pc = 0x410302}},
        {.name = "accelerator, a bank above $C0",
         .title = 4255,
         .map = TitleMap::Accelerator,
         .code = {{0xC4F5EA, {0xEA}}},
         .before = {.pc = 0xC4F5EA},
         .expect = {.pc = 0xC4F5EB}},
        {.name = "chip kind 3 (by the title): the accelerator's map",
         .title = 4319,
         .map = TitleMap::Accelerator,
         .code = {{0xC4F5EA, {0xEA}}, {0x818000, {0xEA}}},
         .before = {.pc = 0x018000},
         .expect = {.pc = 0x018001}},
        {.name = "pokes and what the expectations read",
         .title = 4000,
         .code = {{0x009000, {0x8D, 0x00, 0x21}}},  // STA $2100
         .before = {.a = 0x000F, .pc = 0x009000, .p = kM8},
         .workRam = {{0x1234, {0xAB, 0xCD}}},
         .vram = {{0x7FFF, {0x1357, 0x2468}}},  // the second word wraps to 0
         .cgram = {{255, {0xFFFF, 0x001F}}},    // bit 15 kept in the raw copy; the second wraps to 0
         .expect = {.pc = 0x009003},
         .memory = {{0x002100, {0x0F}}, {0x7E1234, {0xAB, 0xCD}}, {0x001234, {0xAB, 0xCD}}},
         .expectCgram = {{255, {0xFFFF}}, {0, {0x001F}}},
         .expectVram = {{0x7FFF, {0x1357}}, {0x0000, {0x2468}}}},
        {.name = "until PBR:PC leaves a loop: INX, CPX #5, BNE",
         .title = 4000,
         .code = {{0x009000, {0xE8, 0xE0, 0x05, 0x00, 0xD0, 0xFA}}},
         .before = {.pc = 0x009000},
         .run = untilLeaves(0x009000, 0x009005, 100),
         .expect = {.x = 5, .pc = 0x009006, .p = 0x03}},
        {.name = "until a scan line, waiting on a branch to itself",
         .title = 4000,
         .code = {{0x009000, {0x80, 0xFE}}},
         .before = {.pc = 0x009000},
         .prepare = [](System& sys) { sys.currentLine = 20; },
         .run = untilLine(30),
         .expect = {.pc = 0x009000},
         .line = 30},
    });
}

// A row the runner must reject, and a piece of text the single failure it reports must contain.
struct KitFailingRow {
    const char* message;  // what the failure says
    TitleCase row;
};

// Each row takes a different failure path. Two placements overlap through the $80 mirror
// ($8100-$8101 against $8101). A placement sits on I/O register $2100. Title 4255 is loaded with
// the default mapping 20. An expectation is wrong. A register left out changes (INX makes X 1
// where it must stay 0). A branch to itself never leaves its window.
const KitFailingRow kKitFailingRows[] = {
    {"share a byte of the image",
     {.name = "two placements on one byte", .title = 4000, .code = {{0x008100, {1, 2}}, {0x808101, {3}}}}},
    {"lies on no ROM or RAM", {.name = "a placement on an I/O register", .title = 4000, .code = {{0x002100, {1}}}}},
    {"loads with the map of accelerator", {.name = "an accelerator title on mapping 20", .title = 4255}},
    {"A $0099, expected $0098",
     {.name = "a wrong expectation",
      .title = 4000,
      .code = {{0x009000, {0xA9, 0x99}}},
      .before = {.pc = 0x009000, .p = kM8},
      .expect = {.a = 0x0098}}},
    {"X $0001, expected $0000 (unchanged)",
     {.name = "a register left out changes",
      .title = 4000,
      .code = {{0x009000, {0xE8}}},
      .before = {.pc = 0x009000}}},
    {"did not stop within 50 instructions",
     {.name = "a run that never leaves its window",
      .title = 4000,
      .code = {{0x009000, {0x80, 0xFE}}},
      .before = {.pc = 0x009000},
      .run = untilLeaves(0x009000, 0x009001, 50)}},
};
// The statement given to EXPECT_NONFATAL_FAILURE cannot refer to local non-static variables. The
// row is therefore reached through this namespace-scope pointer.
const KitFailingRow* g_kitFailingRow = nullptr;

// Each row runs twice. Each EXPECT_NONFATAL_FAILURE checks one substring and requires exactly one
// non-fatal failure. So one run checks the failure message and the other checks that the quoted
// row name appears.
TEST(FamilyKit, AFailingRowNamesItselfAndWhatFailed) {
    for (const KitFailingRow& failing : kKitFailingRows) {
        g_kitFailingRow = &failing;
        const std::string name = std::string("row \"") + failing.row.name + "\"";
        EXPECT_NONFATAL_FAILURE(runTitleCases({g_kitFailingRow->row}), failing.message);
        EXPECT_NONFATAL_FAILURE(runTitleCases({g_kitFailingRow->row}), name);
    }
}

}  // namespace
}  // namespace KMRD::testing
