// The accelerator runs its stack instructions, transfers and width changes in a program
// (tests/programs/kx1_stack_modes.s) and leaves what it saw in I-RAM; the dump below is worked out by
// hand from the instructions' rules.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "emulator/accelerator/tests/Kx1TestSystem.h"

namespace KMRD::test {
namespace {

struct DumpByte {
    uint16_t address;  // the accelerator's bank-0 address in I-RAM
    uint8_t value;
};

// clang-format off
constexpr DumpByte kStackModesDump[] = {
    {0x0600, 0x34}, {0x0601, 0x12},  // PEA $1234 pushes high then low; PLA of 16 bits returns $1234
    {0x0602, 0xFF}, {0x0603, 0x06},  // TSX: the pull brought S back to $06FF
    {0x0604, 0xEF}, {0x0605, 0xBE},  // PEI ($48) with D $FFF8: D + d wraps in bank 0 to the pointer at $0040
    {0x0606, 0x01}, {0x0607, 0x03},  // PLD of the word PEA $0301 pushed; TDC
    {0x0608, 0xF8}, {0x0609, 0xFF},  // PLD of the D PHD pushed ($FFF8)
    {0x060A, 0x10}, {0x060B, 0x00},  // PER $0010: the offset added to the PC after the operand
    {0x060C, 0x00},                  // PHK: PBR 0 (pushed second, pulled first by PLX)
    {0x060D, 0xC0},                  // PHB after two PLBs of PEA $C07E: $7E, then $C0
    {0x060E, 0xF0}, {0x060F, 0x05},  // TCS $05F0, TSX of 16 bits
    {0x0610, 0xFF}, {0x0611, 0x06},  // TXS $06FF, TSC
    {0x0612, 0x80}, {0x0613, 0x00},  // XBA of $8000
    {0x0614, 0x85},                  // PHP after XBA: N from the new low byte, I from reset, C from XCE
    {0x0615, 0xFF},                  //   (PLA with 8-bit A stored one byte)
    {0x0616, 0x11}, {0x0617, 0xFF},  // SEP #$20 from row 1: 8-bit A, one byte stored
    {0x0618, 0x34}, {0x0619, 0x12},  //   the index stays 16-bit and keeps XH
    {0x061A, 0x34}, {0x061B, 0x00},  // SEP #$10 cleared XH; REP #$30 widened X again
    {0x061C, 0x78}, {0x061D, 0x00},  //   and YH
    {0x061E, 0xCD}, {0x061F, 0xAB},  // PLP of $10: 16-bit A (LDA #$ABCD decoded as three bytes)
    {0x0620, 0x34}, {0x0621, 0xFF},  //   8-bit index: one byte stored
    {0x0622, 0x34}, {0x0623, 0x00},  // PLP of $00 back to row 1: PLP of $10 had cleared XH
    {0x0624, 0x78}, {0x0625, 0x00},  //   and YH
    {0x0626, 0xE7},                  // XCE into emulation cleared XH: STA abs,X indexed with $0034, not $1234
    {0x0627, 0xF0},                  // XCE into emulation put S from $06F0 into page 1
    {0x0628, 0x3C},                  // REP #$30 in emulation mode: still row 2 (LDA # of one byte)
    {0x0629, 0xFE},                  // PHD at S $0100 leaves S $01FE
    {0x062A, 0xAB},                  //   its high byte at $0100
    {0x062B, 0xCD},                  //   its low byte at $00FF, below page 1
    {0x062C, 0xFF},                  // PHA at S $0100 leaves S $01FF
    {0x062D, 0x96},                  //   its byte at $0100
    {0x062E, 0x5A},                  // PLA at S $01FF reads $0200
    {0x062F, 0x00},                  //   and leaves S $0100
    {0x0630, 0x01},                  // PLD at S $01FF reads $0200 and $0201 and leaves S $0101
    {0x0631, 0x5A},                  //   TDC: D's low byte from $0200
    {0x0632, 0xC3},                  //   XBA: D's high byte from $0201
    {0x00FF, 0xCD},                  // the stack bytes: PHD's low byte below page 1
    {0x0100, 0x96},                  //   PHA over PHD's high byte
    {0x0200, 0x5A}, {0x0201, 0xC3},  // the bytes the emulation-mode pulls read, stored in native mode
};
// clang-format on

TEST(Kx1StackModesProgram, StoresWhatTheStackAndModeInstructionsLeave) {
    testing::TestConsole console;
    ASSERT_TRUE(runAcceleratorProgram(console, PROGRAM_KX1_STACK_MODES_BIN));
    const KX1& k = console.system().kx1;

    for (const DumpByte& b : kStackModesDump)
        EXPECT_EQ(int(k.iram[b.address]), int(b.value)) << "I-RAM $" << std::hex << b.address;
    for (uint16_t address = 0x0633; address < 0x0640; ++address)
        EXPECT_EQ(int(k.iram[address]), 0xFF) << "I-RAM $" << std::hex << address << " stays as filled";
    EXPECT_EQ(k.held, 1) << "the program ends holding itself";
    EXPECT_EQ(k.flagE, 1);
    EXPECT_EQ(k.d, 0xC35A);
}

}  // namespace
}  // namespace KMRD::test
