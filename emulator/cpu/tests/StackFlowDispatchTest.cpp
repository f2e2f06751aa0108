// Every opcode $00-$FF: the dispatch entry is set and a fixed-length instruction leaves the
// program address after its bytes. Immediates whose length follows a width are run at both widths.

#include "emulator/cpu/tests/CpuHarness.h"
#include "emulator/cpu/tests/StackFlowDefaultHandlers.h"

namespace KMRD::test {
namespace {

// Instruction lengths: 1-4 bytes; M and X mark immediates sized by the accumulator or index width
// (2 bytes at 8 bits, 3 at 16); F marks instructions whose next address is a fetched target
// (returns, interrupts, indirect jumps), checked by their own tests; W marks WAI and STP, which
// stay on themselves.
constexpr char kLengths[257] =
    //0123456789ABCDEF
    "F2F222221M113334"  // 0x
    "2222222213113334"  // 1x
    "324222221M113334"  // 2x
    "2222222213113334"  // 3x
    "F21232221M113334"  // 4x
    "2222322213114334"  // 5x
    "F23222221M1FF334"  // 6x
    "222222221311F334"  // 7x
    "223222221M113334"  // 8x
    "2222222213113334"  // 9x
    "X2X222221M113334"  // Ax
    "2222222213113334"  // Bx
    "X22222221M1W3334"  // Cx
    "22222222131WF334"  // Dx
    "X22222221M113334"  // Ex
    "222232221311F334";  // Fx

// Operands that send a jump or call to the address right after it, so it reads as an advance.
std::vector<uint8_t> operandsFor(int opcode, int length) {
    switch (opcode) {
        case 0x4C:
        case 0x20: return {0x03, 0x80};        // JMP/JSR $8003
        case 0x5C:
        case 0x22: return {0x04, 0x80, 0x7E};  // JML/JSL $7E8004
        default: return std::vector<uint8_t>(size_t(length - 1), 0x00);
    }
}

class OpcodeSweep : public CpuHarness {};

TEST_F(OpcodeSweep, EveryEntryIsSetAndFixedLengthsAdvanceThePc) {
    // Power-on fills the table; a title without variants gets the 256 defaults.
    ASSERT_TRUE(loadFixture(FIXTURE_CALLS_BIN));
    System::s_load.titleNumber = 4000;
    sys->powerOn();
    for (int opcode = 0; opcode < 256; ++opcode) {
        ASSERT_TRUE(CPU::s_opcodeDispatch[opcode] != nullptr) << "opcode " << opcode;
        EXPECT_TRUE(CPU::s_opcodeDispatch[opcode] == kDefaultHandlers[opcode]) << "opcode " << opcode;
        const char kind = kLengths[opcode];
        if (kind == 'F') continue;
        struct Width {
            uint8_t p;
            int length;
        };
        std::vector<Width> widths;
        if (kind == 'M') widths = {{kM8, 2}, {kAll16, 3}};
        else if (kind == 'X') widths = {{kX8, 2}, {kAll16, 3}};
        else if (kind == 'W') widths = {{kAll16, 0}};
        else widths = {{kAll16, kind - '0'}};
        // One System serves all rows: the code sits at $7E:8000 and the zero operands point the
        // data accesses at bank 0 and the stack, away from it.
        for (const Width& width : widths) {
            const uint32_t pc = 0x7E8000;
            poke(pc, uint8_t(opcode));
            const std::vector<uint8_t> operands = operandsFor(opcode, std::max(width.length, 1));
            for (size_t i = 0; i < operands.size(); ++i) poke(pc + 1 + uint32_t(i), operands[i]);
            CpuRegisters r;
            r.s = 0x1F00;
            r.p = width.p;
            r.pc = pc;
            setRegisters(*sys, r);
            sys->step();
            EXPECT_EQ(sys->programCounter, pc + uint32_t(width.length))
                << "opcode $" << std::hex << opcode << " with P=$" << int(width.p);
        }
    }
}

}  // namespace
}  // namespace KMRD::test
