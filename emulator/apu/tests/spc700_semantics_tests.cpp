// What the instructions outside the ALU table do, one row per case: the registers and memory before,
// the instructions run, and what must have changed. Registers a row does not name must stay as they
// were.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "emulator/apu/tests/spc700_machine.h"

namespace spc700test {
namespace {

using KMRD::SoundCPU;

using namespace psw;

// Every row's program starts here, so the branch targets below lie near it. Measured from the end
// of a 2-byte branch at 0x0402, the target 0x0382 is an offset of -0x80, the farthest back a
// signed 8-bit offset reaches. PCALL pushes its return address 0x0402 as 0x04, then 0x02.
constexpr uint16_t kCode = 0x0400;

// Register values; -1 = the default before, unchanged after.
struct Registers {
    int a = -1, x = -1, y = -1, sp = -1, psw = -1, pc = -1;
};

// One instruction in the Encoder's pattern syntax with its operands. Branch operands are given as
// absolute target addresses, and a taken branch's row expects exactly that pc.
struct Instruction {
    std::string pattern;
    std::vector<Arg> args;
};

// memoryBefore is written after the program is loaded, and memoryAfter checks only the bytes it
// lists. The rows' data addresses lie away from kCode, so no row overwrites its own program.
struct Row {
    std::string name;
    std::vector<Instruction> program;
    Registers before;
    std::vector<std::pair<uint16_t, uint8_t>> memoryBefore;
    Registers after;
    std::vector<std::pair<uint16_t, uint8_t>> memoryAfter;
};

// With P set, dp 0x20 reaches 0x0120, so asl_dp_with_p_set doubles the byte at 0x120 and leaves
// 0x20 alone; mov1_c_bit_ignores_p shows an absolute bit address staying at 0x0045. Direct-page
// indexing wraps: 0xFF + 0x23 reads 0x22, and (X)+ from 0xFF moves X to 0. TSET1 sets N from A -
// mem (0x0F - 0x30 = 0xDF) and stores mem | A = 0x3F. cmpw_equal keeps V and H from before. ADDW
// ignores the carry in: 0x8000 + 0x8000 gives 0 with V, Z and C.
const Row kRows[] = {
    // Shifts and rotates
    {"asl_a", {{"ASL A", {}}}, {.a = 0x81}, {}, {.a = 0x02, .psw = C}, {}},
    {"rol_a_carry_in", {{"ROL A", {}}}, {.a = 0x80, .psw = C}, {}, {.a = 0x01, .psw = C}, {}},
    {"lsr_a", {{"LSR A", {}}}, {.a = 0x01}, {}, {.a = 0x00, .psw = Z | C}, {}},
    {"ror_a_carry_in", {{"ROR A", {}}}, {.a = 0x01, .psw = C}, {}, {.a = 0x80, .psw = N | C}, {}},
    {"asl_dp", {{"ASL dp", {0x20}}}, {}, {{0x20, 0x40}}, {.psw = N}, {{0x20, 0x80}}},
    {"ror_abs", {{"ROR !abs", {0x0345}}}, {.psw = C}, {{0x0345, 0x02}}, {.psw = N}, {{0x0345, 0x81}}},
    {"lsr_dp_x", {{"LSR dp+X", {0x20}}}, {.x = 3}, {{0x23, 0x80}}, {.psw = 0}, {{0x23, 0x40}}},
    {"rol_dp_x", {{"ROL dp+X", {0x20}}}, {.x = 3}, {{0x23, 0xFF}}, {.psw = N | C}, {{0x23, 0xFE}}},
    {"asl_dp_with_p_set",
     {{"ASL dp", {0x20}}},
     {.psw = P},
     {{0x120, 0x01}, {0x20, 0x77}},
     {},
     {{0x120, 0x02}, {0x20, 0x77}}},
    // INC and DEC
    {"inc_dp_wraps", {{"INC dp", {0x20}}}, {}, {{0x20, 0xFF}}, {.psw = Z}, {{0x20, 0x00}}},
    {"dec_abs_wraps", {{"DEC !abs", {0x0345}}}, {}, {{0x0345, 0x00}}, {.psw = N}, {{0x0345, 0xFF}}},
    {"inc_dp_x", {{"INC dp+X", {0x20}}}, {.x = 1}, {{0x21, 0x7F}}, {.psw = N}, {{0x21, 0x80}}},
    {"dec_x", {{"DEC X", {}}}, {.x = 1}, {}, {.x = 0, .psw = Z}, {}},
    {"inc_y", {{"INC Y", {}}}, {.y = 0xFF}, {}, {.y = 0, .psw = Z}, {}},
    {"dec_a", {{"DEC A", {}}}, {.a = 0}, {}, {.a = 0xFF, .psw = N}, {}},
    {"inc_x_keeps_c", {{"INC X", {}}}, {.x = 0x10, .psw = C | V}, {}, {.x = 0x11}, {}},
    {"xcn", {{"XCN A", {}}}, {.a = 0x12}, {}, {.a = 0x21}, {}},
    // Moves
    {"mov_x_a", {{"MOV X,A", {}}}, {.a = 0x80}, {}, {.x = 0x80, .psw = N}, {}},
    {"mov_a_y", {{"MOV A,Y", {}}}, {.a = 0x12, .y = 0}, {}, {.a = 0, .psw = Z}, {}},
    {"mov_y_a", {{"MOV Y,A", {}}}, {.a = 0x01}, {}, {.y = 0x01}, {}},
    {"mov_x_sp_sets_flags", {{"MOV X,SP", {}}}, {.sp = 0x80}, {}, {.x = 0x80, .psw = N}, {}},
    {"mov_sp_x_no_flags", {{"MOV SP,X", {}}}, {.x = 0x00, .psw = N}, {}, {.sp = 0x00}, {}},
    {"mov_dp_dp_no_flags", {{"MOV dp,dp", {0x20, 0x21}}}, {.psw = Z}, {{0x21, 0x80}}, {}, {{0x20, 0x80}}},
    {"mov_dp_imm", {{"MOV dp,#imm", {0x20, 0x99}}}, {}, {}, {}, {{0x20, 0x99}}},
    {"mov_x_inc_a", {{"MOV (X)+,A", {}}}, {.a = 0x44, .x = 0x20}, {}, {.x = 0x21}, {{0x20, 0x44}}},
    {"mov_a_x_inc", {{"MOV A,(X)+", {}}}, {.x = 0xFF}, {{0xFF, 0x00}}, {.a = 0x00, .x = 0x00, .psw = Z}, {}},
    {"mov_x_dp_y", {{"MOV X,dp+Y", {0xFF}}}, {.x = 5, .y = 0x23}, {{0x22, 0x00}}, {.x = 0, .psw = Z}, {}},
    {"mov_dp_y_x", {{"MOV dp+Y,X", {0x20}}}, {.x = 0x55, .y = 2}, {}, {}, {{0x22, 0x55}}},
    {"mov_y_dp_x", {{"MOV Y,dp+X", {0x20}}}, {.x = 2}, {{0x22, 0xC0}}, {.y = 0xC0, .psw = N}, {}},
    {"mov_dp_x_y", {{"MOV dp+X,Y", {0x20}}}, {.x = 2, .y = 0x66}, {}, {}, {{0x22, 0x66}}},
    {"mov_abs_x_store", {{"MOV !abs,X", {0x0345}}}, {.x = 0x12}, {}, {}, {{0x0345, 0x12}}},
    {"mov_abs_y_store", {{"MOV !abs,Y", {0x0345}}}, {.y = 0x13}, {}, {}, {{0x0345, 0x13}}},
    {"mov_y_abs_load", {{"MOV Y,!abs", {0x0345}}}, {}, {{0x0345, 0x80}}, {.y = 0x80, .psw = N}, {}},
    {"mov_dp_y_indirect_store",
     {{"MOV [dp]+Y,A", {0x20}}},
     {.a = 0x77, .y = 5},
     {{0x20, 0x40}, {0x21, 0x03}},
     {},
     {{0x0345, 0x77}}},
    {"mov_dp_x_indirect_store",
     {{"MOV [dp+X],A", {0x20}}},
     {.a = 0x78, .x = 2},
     {{0x22, 0x45}, {0x23, 0x03}},
     {},
     {{0x0345, 0x78}}},
    {"mov_abs_y_a_store", {{"MOV !abs+Y,A", {0x0340}}}, {.a = 0x79, .y = 5}, {}, {}, {{0x0345, 0x79}}},
    {"movw_dp_ya_no_flags",
     {{"MOVW dp,YA", {0x20}}},
     {.a = 0x34, .y = 0x12},
     {},
     {},
     {{0x20, 0x34}, {0x21, 0x12}}},
    {"movw_ya_dp_zero",
     {{"MOVW YA,dp", {0x20}}},
     {.a = 1, .y = 1},
     {{0x20, 0}, {0x21, 0}},
     {.a = 0, .y = 0, .psw = Z},
     {}},
    // Word arithmetic
    {"decw_wraps",
     {{"DECW dp", {0x20}}},
     {},
     {{0x20, 0x00}, {0x21, 0x00}},
     {.psw = N},
     {{0x20, 0xFF}, {0x21, 0xFF}}},
    {"incw_wraps",
     {{"INCW dp", {0x20}}},
     {},
     {{0x20, 0xFF}, {0x21, 0xFF}},
     {.psw = Z},
     {{0x20, 0x00}, {0x21, 0x00}}},
    {"incw_low_carry",
     {{"INCW dp", {0x20}}},
     {},
     {{0x20, 0xFF}, {0x21, 0x00}},
     {.psw = 0},
     {{0x20, 0x00}, {0x21, 0x01}}},
    {"subw_no_borrow",
     {{"SUBW YA,dp", {0x20}}},
     {.a = 0x00, .y = 0x10},
     {{0x20, 0x01}, {0x21, 0x00}},
     {.a = 0xFF, .y = 0x0F, .psw = C},
     {}},
    {"subw_overflow",
     {{"SUBW YA,dp", {0x20}}},
     {.a = 0x00, .y = 0x80},
     {{0x20, 0x01}, {0x21, 0x00}},
     {.a = 0xFF, .y = 0x7F, .psw = V | C},
     {}},
    {"subw_borrow_h",
     {{"SUBW YA,dp", {0x20}}},
     {.a = 0x00, .y = 0x00},
     {{0x20, 0x01}, {0x21, 0x00}},
     {.a = 0xFF, .y = 0xFF, .psw = N},
     {}},
    {"subw_h_from_bit_4",
     {{"SUBW YA,dp", {0x20}}},
     {.a = 0x10, .y = 0x00},
     {{0x20, 0x01}, {0x21, 0x00}},
     {.a = 0x0F, .y = 0x00, .psw = C},
     {}},
    {"subw_h_set",
     {{"SUBW YA,dp", {0x20}}},
     {.a = 0x05, .y = 0x00},
     {{0x20, 0x01}, {0x21, 0x00}},
     {.a = 0x04, .y = 0x00, .psw = H | C},
     {}},
    {"addw_carry_out",
     {{"ADDW YA,dp", {0x20}}},
     {.a = 0x00, .y = 0x80, .psw = C},
     {{0x20, 0x00}, {0x21, 0x80}},
     {.a = 0, .y = 0, .psw = V | Z | C},
     {}},
    {"cmpw_equal",
     {{"CMPW YA,dp", {0x20}}},
     {.a = 0x34, .y = 0x12, .psw = V | H},
     {{0x20, 0x34}, {0x21, 0x12}},
     {.psw = V | H | Z | C},
     {}},
    {"cmpw_less",
     {{"CMPW YA,dp", {0x20}}},
     {.a = 0x01, .y = 0x00},
     {{0x20, 0x00}, {0x21, 0x80}},
     {.psw = N},
     {}},
    // CMP X / CMP Y
    {"cmp_x_imm", {{"CMP X,#imm", {0x10}}}, {.x = 0x10}, {}, {.psw = Z | C}, {}},
    {"cmp_x_abs", {{"CMP X,!abs", {0x0345}}}, {.x = 0x00}, {{0x0345, 0x01}}, {.psw = N}, {}},
    {"cmp_y_dp", {{"CMP Y,dp", {0x20}}}, {.y = 0x80}, {{0x20, 0x7F}}, {.psw = C}, {}},
    {"cmp_x_dp", {{"CMP X,dp", {0x20}}}, {.x = 0x80}, {{0x20, 0x80}}, {.psw = Z | C}, {}},
    {"cmp_y_imm", {{"CMP Y,#imm", {0x01}}}, {.y = 0x00}, {}, {.psw = N}, {}},
    {"cmp_y_abs", {{"CMP Y,!abs", {0x0345}}}, {.y = 0x05}, {{0x0345, 0x05}}, {.psw = Z | C}, {}},
    // Bits
    {"set1", {{"SET1 dp.5", {0x20}}}, {}, {{0x20, 0x00}}, {}, {{0x20, 0x20}}},
    {"clr1", {{"CLR1 dp.7", {0x20}}}, {}, {{0x20, 0xFF}}, {}, {{0x20, 0x7F}}},
    {"bbs_taken", {{"BBS dp.3,rel", {0x20, 0x0410}}}, {}, {{0x20, 0x08}}, {.pc = 0x0410}, {}},
    {"bbc_not_taken", {{"BBC dp.3,rel", {0x20, 0x0410}}}, {}, {{0x20, 0x08}}, {}, {}},
    {"bbc_taken", {{"BBC dp.6,rel", {0x20, 0x03F0}}}, {}, {{0x20, 0x08}}, {.pc = 0x03F0}, {}},
    {"tset1", {{"TSET1 !abs", {0x0345}}}, {.a = 0x0F}, {{0x0345, 0x30}}, {.psw = N}, {{0x0345, 0x3F}}},
    {"tclr1", {{"TCLR1 !abs", {0x0345}}}, {.a = 0x30}, {{0x0345, 0x30}}, {.psw = Z}, {{0x0345, 0x00}}},
    {"mov1_c_bit", {{"MOV1 C,mem.bit", {memBit(0x0345, 6)}}}, {}, {{0x0345, 0x40}}, {.psw = C}, {}},
    {"mov1_c_bit_ignores_p",
     {{"MOV1 C,mem.bit", {memBit(0x0045, 6)}}},
     {.psw = P | C},
     {{0x0045, 0x00}, {0x0145, 0x40}},
     {.psw = P},
     {}},
    {"mov1_bit_c_set",
     {{"MOV1 mem.bit,C", {memBit(0x0345, 2)}}},
     {.psw = C},
     {{0x0345, 0x00}},
     {},
     {{0x0345, 0x04}}},
    {"mov1_bit_c_clear",
     {{"MOV1 mem.bit,C", {memBit(0x0345, 2)}}},
     {},
     {{0x0345, 0xFF}},
     {},
     {{0x0345, 0xFB}}},
    {"not1", {{"NOT1 mem.bit", {memBit(0x1FFF, 0)}}}, {}, {{0x1FFF, 0x01}}, {}, {{0x1FFF, 0x00}}},
    {"eor1", {{"EOR1 C,mem.bit", {memBit(0x0345, 7)}}}, {.psw = C}, {{0x0345, 0x80}}, {.psw = 0}, {}},
    {"or1_inverted", {{"OR1 C,/mem.bit", {memBit(0x0345, 7)}}}, {}, {{0x0345, 0x00}}, {.psw = C}, {}},
    {"and1_inverted",
     {{"AND1 C,/mem.bit", {memBit(0x0345, 7)}}},
     {.psw = C},
     {{0x0345, 0x80}},
     {.psw = 0},
     {}},
    // Flags
    {"setc_clrc", {{"SETC", {}}, {"CLRC", {}}, {"NOTC", {}}}, {}, {}, {.psw = C}, {}},
    {"setp_clrp", {{"SETP", {}}}, {}, {}, {.psw = P}, {}},
    {"clrp", {{"CLRP", {}}}, {.psw = 0xFF}, {}, {.psw = 0xDF}, {}},
    {"ei_di", {{"EI", {}}}, {}, {}, {.psw = I}, {}},
    {"di", {{"DI", {}}}, {.psw = 0xDF}, {}, {.psw = 0xDB}, {}},
    // Stack
    {"push_pop",
     {{"PUSH A", {}}, {"PUSH X", {}}, {"PUSH Y", {}}, {"POP A", {}}, {"POP Y", {}}, {"POP X", {}}},
     {.a = 1, .x = 2, .y = 3},
     {},
     {.a = 3, .x = 1, .y = 2},
     {{0x1EF, 1}, {0x1EE, 2}, {0x1ED, 3}}},
    {"pop_no_flags", {{"POP A", {}}}, {.psw = 0}, {{0x1F0, 0x00}}, {.a = 0, .sp = 0xF0}, {}},
    {"push_pop_psw",
     {{"PUSH PSW", {}}, {"SETC", {}}, {"POP PSW", {}}},
     {.psw = 0xDA},
     {},
     {},
     {{0x1EF, 0xDA}}},
    {"pop_psw_sets_p", {{"POP PSW", {}}}, {}, {{0x1F0, 0xFF}}, {.sp = 0xF0, .psw = 0xFF}, {}},
    // Control flow
    {"cbne_taken", {{"CBNE dp,rel", {0x20, 0x0420}}}, {.a = 1}, {{0x20, 2}}, {.pc = 0x0420}, {}},
    {"cbne_x_not_taken",
     {{"CBNE dp+X,rel", {0x20, 0x0420}}},
     {.a = 5, .x = 1, .psw = N},
     {{0x21, 5}},
     {},
     {}},
    {"dbnz_dp_taken", {{"DBNZ dp,rel", {0x20, 0x03F0}}}, {}, {{0x20, 2}}, {.pc = 0x03F0}, {{0x20, 1}}},
    {"dbnz_dp_no_flags", {{"DBNZ dp,rel", {0x20, 0x03F0}}}, {.psw = N}, {{0x20, 1}}, {}, {{0x20, 0}}},
    {"dbnz_y_not_taken", {{"DBNZ Y,rel", {0x03F0}}}, {.y = 1}, {}, {.y = 0}, {}},
    {"bpl_backwards", {{"BPL rel", {0x0382}}}, {}, {}, {.pc = 0x0382}, {}},
    {"bmi_not_taken", {{"BMI rel", {0x0382}}}, {}, {}, {}, {}},
    {"bvs_taken", {{"BVS rel", {0x0410}}}, {.psw = V}, {}, {.pc = 0x0410}, {}},
    {"bcs_taken", {{"BCS rel", {0x0410}}}, {.psw = C}, {}, {.pc = 0x0410}, {}},
    {"beq_taken", {{"BEQ rel", {0x0410}}}, {.psw = Z}, {}, {.pc = 0x0410}, {}},
    {"bne_not_taken", {{"BNE rel", {0x0410}}}, {.psw = Z}, {}, {}, {}},
    {"jmp_abs", {{"JMP !abs", {0x1234}}}, {}, {}, {.pc = 0x1234}, {}},
    {"jmp_abs_x_indirect",
     {{"JMP [!abs+X]", {0x0340}}},
     {.x = 4},
     {{0x0344, 0x78}, {0x0345, 0x56}},
     {.pc = 0x5678},
     {}},
    {"pcall", {{"PCALL up", {0x20}}}, {}, {}, {.sp = 0xED, .pc = 0xFF20}, {{0x1EF, 0x04}, {0x1EE, 0x02}}},
    {"call_ret",
     {{"CALL !abs", {0x0404}}, {"NOP", {}}, {"RET", {}}},
     {},
     {},
     {.pc = 0x0404},
     {{0x1EF, 0x04}, {0x1EE, 0x03}}},
    {"reti_restores_psw",
     {{"RETI", {}}},
     {},
     {{0x1F0, 0xC3}, {0x1F1, 0x00}, {0x1F2, 0x12}},
     {.sp = 0xF2, .psw = 0xC3, .pc = 0x1200},
     {}},
};

// Runs one row on a fresh Machine, so no state carries over between rows. It assembles the row's
// program at kCode, loads it, applies the row's registers and memory, records the starting
// registers, steps once per listed instruction, then compares every register plus the listed
// bytes.
void runRow(const Row& row) {
    Machine machine;
    SoundCPU& cpu = machine.cpu;
    Encoder program(kCode);
    for (const Instruction& instruction : row.program) {
        // Encoder::emit takes its operands as a braced list, so each operand count needs its own
        // call; a row with more than two operands passes only the first two.
        switch (instruction.args.size()) {
        case 0:
            program.emit(instruction.pattern);
            break;
        case 1:
            program.emit(instruction.pattern, {instruction.args[0]});
            break;
        default:
            program.emit(instruction.pattern, {instruction.args[0], instruction.args[1]});
            break;
        }
    }
    // loadProgram points pc at kCode; the register values set below replace the ones the Machine
    // constructor gave.
    machine.loadProgram(program);
    // A negative field falls back to the default; the uint8_t cast keeps only the low byte, so row
    // values must be 0-255.
    auto pick = [](int value, int fallback) { return uint8_t(value >= 0 ? value : fallback); };
    cpu.a = pick(row.before.a, 0);
    cpu.x = pick(row.before.x, 0);
    cpu.y = pick(row.before.y, 0);
    // 0xEF puts pushes at 0x1EF and downward: push_pop leaves 1, 2, 3 at 0x1EF-0x1ED and pops them
    // back as A = 3, Y = 2, X = 1. RETI from 0xEF pops psw from 0x1F0, then pc low from 0x1F1 and
    // high from 0x1F2, giving 0x1200 and sp 0xF2.
    cpu.sp = pick(row.before.sp, 0xEF);
    cpu.psw = pick(row.before.psw, 0);
    // Written after loadProgram, so a listed byte would replace a program byte at the same
    // address.
    for (auto [address, value] : row.memoryBefore)
        cpu.ram[address] = value;
    // Snapshot taken after the row's values are applied: any register the row's after leaves at -1
    // must equal this start. For example, mov_dp_dp_no_flags keeps Z set even though it moves
    // 0x80.
    const uint8_t before[] = {cpu.a, cpu.x, cpu.y, cpu.sp, cpu.psw};

    // One step per listed instruction, not per byte, taken in execution order. call_ret runs CALL
    // (pushing 0x0403 as 0x04, then 0x03), then RET at 0x0404 back to 0x0403, then the NOP there,
    // ending at 0x0404.
    machine.steps(int(row.program.size()));

    // Works like pick but returns int without a cast, so the comparisons below are between int
    // values.
    auto expected = [](int value, int previous) { return value >= 0 ? value : previous; };
    EXPECT_EQ(int(cpu.a), expected(row.after.a, before[0])) << "A";
    EXPECT_EQ(int(cpu.x), expected(row.after.x, before[1])) << "X";
    EXPECT_EQ(int(cpu.y), expected(row.after.y, before[2])) << "Y";
    EXPECT_EQ(int(cpu.sp), expected(row.after.sp, before[3])) << "SP";
    EXPECT_EQ(int(cpu.psw), expected(row.after.psw, before[4])) << "PSW";
    // The default pc is here(), the address just past the last emitted byte, meaning every
    // instruction fell through; bne_not_taken therefore expects 0x0402 after its 2-byte branch.
    EXPECT_EQ(cpu.pc, expected(row.after.pc, program.here())) << "PC";
    // Only the listed bytes are checked, printed as int so a mismatch shows numbers. Stack bytes
    // such as 0x1EF keep their values after a pop, which the stack rows rely on.
    for (auto [address, value] : row.memoryAfter)
        EXPECT_EQ(int(cpu.ram[address]), int(value)) << "memory at " << std::hex << address;
}

// One test walks every row; EXPECT failures do not stop the loop, so one failing row still lets
// the others run.
TEST(spc700_semantics, registers_and_memory_after_each_row_program) {
    for (const Row& row : kRows) {
        // Labels each failure with the row's name, since all rows share one test.
        SCOPED_TRACE(row.name);
        runRow(row);
    }
}

} // namespace
} // namespace spc700test
