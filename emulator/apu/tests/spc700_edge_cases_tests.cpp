// The instruction set's edge cases, one table: each row sets a machine up, runs a few instructions
// and checks what the row is about.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "emulator/apu/tests/spc700_machine.h"

namespace spc700test {
namespace {

using KMRD::SoundCPU;

using namespace psw;

// Origin of most programs here, so a return address pushed from this page has high byte $04 and a
// CALL here returns to $0403.
constexpr uint16_t kCode = 0x0400;

// One row of the table: `run` gets the fresh Machine built by the test body and does all its own
// setup and checks.
struct EdgeCase {
    const char* name;
    std::function<void(Machine&)> run;
};

// GoogleTest uses this to print a parameter, so a failing row shows its name instead of the raw
// bytes of the std::function.
void PrintTo(const EdgeCase& edgeCase, std::ostream* out) {
    *out << edgeCase.name;
}

// Runs `program` from its origin for `count` instructions.
void runProgram(Machine& machine, const Encoder& program, int count) {
    machine.loadProgram(program);
    machine.steps(count);
}

// OR1/AND1 leave the data byte unread when C decides; a timer counter at the bit address shows it.
void bitOperationSkipsRead(Machine& machine, const char* pattern, bool carry, bool expectRead) {
    // The operand is $00FD bit 0 and the counter there starts at 5; a read returns it and clears
    // it to 0, so a 0 left in RAM proves the byte was read.
    SoundCPU& cpu = machine.cpu;
    cpu.ram[0xFD] = 0x05;
    // Assigns the whole PSW, so P is clear and $FD stays in page 0.
    cpu.psw = carry ? C : 0;
    Encoder program(kCode);
    program.emit(pattern, {memBit(0x00FD, 0)});
    runProgram(machine, program, 1);
    // OR1 and AND1 with a mem.bit operand are three bytes: the opcode and a two-byte word.
    EXPECT_EQ(cpu.pc, kCode + 3);
    EXPECT_EQ(cpu.ram[0xFD], expectRead ? 0x00 : 0x05) << pattern << " with C " << carry;
}

// s_exactDivide is a class-wide setting, not part of this machine, so it stays as set here after
// the call.
void divide(Machine& machine, uint16_t ya, uint8_t x, bool exact, uint8_t pswBefore) {
    KMRD::SoundCPU::s_exactDivide = exact;
    machine.cpu.ya = ya;
    machine.cpu.x = x;
    machine.cpu.psw = pswBefore;
    Encoder program(kCode);
    program.emit("DIV YA,X");
    runProgram(machine, program, 1);
}

// A DIV row: the dividend YA, the divisor X and the mode, then the expected quotient in A,
// remainder in Y and V flag.
struct DivideCase {
    uint16_t ya;
    uint8_t x;
    bool exact;
    uint8_t a, y;
    bool v;
};

// Each row gets its own Machine from the test body; rows that need more clean machines build them
// themselves.
const EdgeCase kEdgeCases[] = {
    {"or1_and1_read_only_when_c_can_change",
     [](Machine& m) {
         bitOperationSkipsRead(m, "OR1 C,mem.bit", true, false);
         // Every check needs the counter back at 5 and a clean state, so each one runs on a
         // machine of its own.
         Machine m2, m3, m4, m5, m6, m7, m8;
         bitOperationSkipsRead(m2, "OR1 C,/mem.bit", true, false);
         bitOperationSkipsRead(m3, "AND1 C,mem.bit", false, false);
         bitOperationSkipsRead(m4, "AND1 C,/mem.bit", false, false);
         bitOperationSkipsRead(m5, "OR1 C,mem.bit", false, true);
         // Bit 0 of 5 is 1, so OR1 with C clear gives C = 1; the inverted forms below give 0, and
         // AND1 with C set keeps the bit's value.
         EXPECT_TRUE(m5.cpu.psw & C) << "OR1 takes bit 0 of the counter value 5";
         bitOperationSkipsRead(m6, "OR1 C,/mem.bit", false, true);
         EXPECT_FALSE(m6.cpu.psw & C);
         bitOperationSkipsRead(m7, "AND1 C,mem.bit", true, true);
         EXPECT_TRUE(m7.cpu.psw & C);
         bitOperationSkipsRead(m8, "AND1 C,/mem.bit", true, true);
         EXPECT_FALSE(m8.cpu.psw & C);
     }},
    {"or_x_y_at_read_clear_counter",
     [](Machine& m) {
         // Source (Y) first: it gets the counter and clears it, the destination read gets 0, and the
         // write to $FD is ignored.
         SoundCPU& cpu = m.cpu;
         // X and Y both point at $FD, so both reads hit the same counter.
         cpu.x = cpu.y = 0xFD;
         cpu.ram[0xFD] = 0x05;
         Encoder program(kCode);
         program.emit("OR (X),(Y)");
         runProgram(m, program, 1);
         EXPECT_EQ(cpu.ram[0xFD], 0x00);
         // The result is 0 OR 5 = 5: not zero and bit 7 clear, so N and Z are both clear.
         EXPECT_EQ(cpu.psw & (N | Z), 0);
         // SBC shows the order: 0 - 5 = $FB with a borrow.
         Machine m2;
         m2.cpu.x = m2.cpu.y = 0xFD;
         m2.cpu.ram[0xFD] = 0x05;
         // C set means no borrow comes in.
         m2.cpu.psw = C;
         Encoder sbc(kCode);
         sbc.emit("SBC (X),(Y)");
         m2.loadProgram(sbc);
         m2.step();
         EXPECT_EQ(m2.cpu.psw & (N | C), N);
         EXPECT_EQ(m2.cpu.ram[0xFD], 0x00);
     }},
    {"dp_dp_reads_source_then_destination",
     [](Machine& m) {
         // SBC $FD,$FD: the source read takes the counter (5) and clears it, the destination read
         // then sees 0, so the result is 0 - 5; the write to $FD is ignored.
         SoundCPU& cpu = m.cpu;
         cpu.ram[0xFD] = 0x05;
         cpu.psw = C;
         Encoder program(kCode);
         // Operands are given destination first; the encoder puts the source byte first, which
         // changes nothing here since both are $FD.
         program.emit("SBC dp,dp", {0xFD, 0xFD});
         runProgram(m, program, 1);
         // 0 - 5 = $FB: N set, Z clear, and C clear for the borrow.
         EXPECT_EQ(cpu.psw & (N | Z | C), N);
         EXPECT_EQ(cpu.ram[0xFD], 0x00);
     }},
    {"timer_writes_see_the_cost_of_their_instruction",
     [](Machine& m) {
         // The instruction's cost is charged before its write: enabling timer 0 takes the clock
         // value after the cost, one tick later than before it here.
         SoundCPU& cpu = m.cpu;
         // Clock span of one step of timer 0's base count in this test's arithmetic; the base is
         // expected to equal the clock value divided by it.
         const int32_t tick = int32_t(SoundCPU::s_timerRate / 256);
         // Starts 1000 units short of the tenth tick, so the base reads 9 before the cost is
         // charged and 10 after it.
         cpu.cycles = 10 * tick - 1000;
         Encoder program(kCode);
         // Writes $01 to $F1, the control register, which enables timer 0.
         program.emit("MOV dp,#imm", {0xF1, 0x01});
         runProgram(m, program, 1);
         // The premise of the row: a five-cycle instruction moves the clock more than 1000 units,
         // past the tick boundary.
         ASSERT_GT(5 * SoundCPU::s_cycleCost, 1000);
         EXPECT_EQ(cpu.timers[0].base, 10u);
         // A nonzero period shows the write actually enabled the timer.
         EXPECT_NE(cpu.timers[0].period, 0u);
     }},
    {"incw_ff_with_p_set_uses_0200",
     [](Machine& m) {
         SoundCPU& cpu = m.cpu;
         // P set moves the direct page to $0100, so dp $FF is $01FF and the word's high byte comes
         // from $0200.
         cpu.psw = P;
         cpu.ram[0x1FF] = 0xFF;
         cpu.ram[0x200] = 0x12;
         cpu.ram[0x100] = 0x77;
         Encoder program(kCode);
         program.emit("INCW dp", {0xFF});
         runProgram(m, program, 1);
         // $12FF + 1 = $1300, so the low byte becomes $00 and the high byte $13.
         EXPECT_EQ(cpu.ram[0x1FF], 0x00);
         EXPECT_EQ(cpu.ram[0x200], 0x13);
         // $0100 is untouched, so the high byte did not wrap inside page 1.
         EXPECT_EQ(cpu.ram[0x100], 0x77);
         EXPECT_EQ(cpu.psw & (N | Z), 0);
     }},
    {"movw_ff_with_p_set_takes_y_from_0200",
     [](Machine& m) {
         SoundCPU& cpu = m.cpu;
         cpu.psw = P;
         cpu.ram[0x1FF] = 0x34;
         cpu.ram[0x200] = 0x92;
         cpu.ram[0x100] = 0x77;
         Encoder program(kCode);
         program.emit("MOVW YA,dp", {0xFF});
         runProgram(m, program, 1);
         EXPECT_EQ(cpu.a, 0x34);
         EXPECT_EQ(cpu.y, 0x92);
         // YA is $9234: bit 15 is set, so N is set and Z is clear.
         EXPECT_EQ(cpu.psw & (N | Z), N);
     }},
    {"dp_x_indirect_at_ff_with_p_set",
     [](Machine& m) {
         SoundCPU& cpu = m.cpu;
         cpu.psw = P;
         // $EF + X ($10) = $FF in page 1, so the pointer is $01FF/$0200, i.e. $3456.
         cpu.x = 0x10;
         cpu.ram[0x1FF] = 0x56;
         cpu.ram[0x200] = 0x34;
         cpu.ram[0x100] = 0x99; // a wrap inside the page would take this high byte
         cpu.ram[0x3456] = 0xA5;
         Encoder program(kCode);
         program.emit("MOV A,[dp+X]", {0xEF});
         runProgram(m, program, 1);
         EXPECT_EQ(cpu.a, 0xA5);
     }},
    {"abs_x_wraps_at_64k",
     [](Machine& m) {
         SoundCPU& cpu = m.cpu;
         // $FFF0 + $20 = $10010, which wraps to $0010.
         cpu.x = 0x20;
         cpu.ram[0x0010] = 0x3C;
         Encoder program(kCode);
         program.emit("MOV A,!abs+X", {0xFFF0});
         runProgram(m, program, 1);
         EXPECT_EQ(cpu.a, 0x3C);
     }},
    {"branch_at_fff0_wraps",
     [](Machine& m) {
         // BRA is two bytes, so the next address is $FFF2.
         Encoder program(0xFFF0);
         program.emit("BRA rel", {0x0071});
         // ($0071 - $FFF2) mod $10000 = $007F = +127, the largest forward displacement.
         EXPECT_EQ(program.finish()[1], 0x7F);
         runProgram(m, program, 1);
         // Execution continues past $FFFF into the bottom of memory.
         EXPECT_EQ(m.cpu.pc, 0x0071);
     }},
    {"call_and_ret_wrap_the_stack_in_page_1",
     [](Machine& m) {
         SoundCPU& cpu = m.cpu;
         // With SP at 0 the first push goes to $0100, SP then wraps to $FF and the second push
         // goes to $01FF.
         cpu.sp = 0x00;
         Encoder program(kCode);
         program.emit("CALL !abs", {0x0600});
         // Loaded before the program so the RET is in place when the call lands.
         m.load(0x0600, {0x6F}); // RET
         runProgram(m, program, 1);
         EXPECT_EQ(cpu.pc, 0x0600);
         EXPECT_EQ(cpu.sp, 0xFE);
         // The pushed return address is $0403, the byte after the three-byte CALL.
         EXPECT_EQ(cpu.ram[0x100], 0x04) << "high byte at $0100";
         EXPECT_EQ(cpu.ram[0x1FF], 0x03) << "low byte at $01FF";
         EXPECT_EQ(cpu.ram[0x000], 0x00) << "nothing outside page 1";
         // RET pops $01FF and then $0100, bringing SP from $FE back round to $00.
         m.step();
         EXPECT_EQ(cpu.pc, kCode + 3);
         EXPECT_EQ(cpu.sp, 0x00);
     }},
    {"tcall_costs_10_cycles_and_reads_its_vector_from_the_boot_rom",
     [](Machine& m) {
         SoundCPU& cpu = m.cpu;
         // TCALL n is opcode n<<4 | 1, and its vector is at $FFDE - 2n: TCALL 0 at $FFDE down to
         // TCALL 15 at $FFC0.
         for (int n = 0; n < 16; ++n) {
             // Set on each pass because the end of the previous pass switches the ROM off.
             cpu.bootRomEnabled = 1;
             const uint16_t vector = uint16_t(0xFFDE - 2 * n);
             m.pokeWord(vector, 0x1111); // RAM under the ROM, not what TCALL may read
             // The ROM is mapped from $FFC0, so its index is vector - $FFC0; the word is
             // little-endian.
             const uint16_t expected =
                 uint16_t(SoundCPU::s_bootRom[vector - 0xFFC0] | SoundCPU::s_bootRom[vector - 0xFFBF] << 8);
             // SP $EF puts the return address $0401 at $01EF (high byte) and $01EE (low byte).
             cpu.sp = 0xEF;
             // Cleared so that afterwards the clock holds exactly the cost of this one TCALL.
             cpu.cycles = 0;
             m.load(kCode, {uint8_t(n << 4 | 1)});
             // Set by hand because the opcode is loaded directly, not through an Encoder.
             cpu.pc = kCode;
             m.step();
             EXPECT_EQ(cpu.pc, expected) << "TCALL " << n;
             EXPECT_EQ(cpu.cycles, 10 * SoundCPU::s_cycleCost) << "TCALL " << n;
             EXPECT_EQ(cpu.ram[0x1EF], 0x04);
             EXPECT_EQ(cpu.ram[0x1EE], 0x01);
             // With the ROM off the same TCALL takes the RAM word.
             m.disableBootRom();
             // SP is not reset, so this second call pushes lower in page 1; only the target is
             // checked.
             cpu.pc = kCode;
             m.step();
             EXPECT_EQ(cpu.pc, 0x1111) << "TCALL " << n << " from RAM";
         }
     }},
    {"brk_pushes_pc_and_psw_and_takes_the_tcall_0_vector",
     [](Machine& m) {
         SoundCPU& cpu = m.cpu;
         cpu.psw = I | C;
         // BRK shares the TCALL 0 vector; the row checks that this RAM word is the one taken.
         m.pokeWord(0xFFDE, 0x5678);
         Encoder program(kCode);
         program.emit("BRK");
         runProgram(m, program, 1);
         EXPECT_EQ(cpu.pc, 0x5678);
         // BRK sets B and clears I; C stays as it was.
         EXPECT_EQ(cpu.psw, B | C);
         // Three bytes pushed from $EF: the high and low bytes of $0401, then the PSW.
         EXPECT_EQ(cpu.sp, 0xEC);
         EXPECT_EQ(cpu.ram[0x1EF], 0x04);
         EXPECT_EQ(cpu.ram[0x1EE], 0x01);
         // The pushed PSW is the one from before BRK, without B.
         EXPECT_EQ(cpu.ram[0x1ED], I | C);
         EXPECT_EQ(cpu.cycles, 8 * SoundCPU::s_cycleCost);
         // RETI brings both back.
         m.load(0x5678, {0x7F});
         m.step();
         EXPECT_EQ(cpu.pc, kCode + 1);
         EXPECT_EQ(cpu.psw, I | C);
         EXPECT_EQ(cpu.sp, 0xEF);
     }},
    {"div_in_both_modes",
     [](Machine&) {
         // Example: $1234 / $56 = 4660 / 86 = 54 ($36) remainder 16 ($10), with no overflow; a
         // divisor of 0 gives $FF in both A and Y.
         const DivideCase cases[] = {
             {0x1234, 0x00, false, 0xFF, 0xFF, true},  {0x1234, 0x00, true, 0xFF, 0xFF, true},
             {0x0000, 0x00, false, 0xFF, 0xFF, true},  {0xFFFF, 0x01, false, 0xFF, 0x00, true},
             {0xFFFF, 0x01, true, 0x01, 0xFE, true},   {0x0200, 0x01, true, 0xFF, 0x01, true},
             {0x0200, 0x01, false, 0x00, 0x00, true},  {0x01FF, 0x01, true, 0xFF, 0x00, true},
             {0x0100, 0x01, true, 0x00, 0x00, true},   {0x00FF, 0x01, true, 0xFF, 0x00, false},
             {0x1234, 0x56, false, 0x36, 0x10, false}, {0x1234, 0x56, true, 0x36, 0x10, false},
             {0x0000, 0x07, true, 0x00, 0x00, false},  {0xFFFF, 0xFF, false, 0x01, 0x00, true},
             {0xFFFF, 0xFF, true, 0x01, 0x00, true},   {0xFFFF, 0x7F, true, 0xFC, 0xFB, true},
             {0xFFFF, 0x7F, false, 0x04, 0x03, true},
         };
         for (const DivideCase& c : cases) {
             // Each row runs with H clear and with H set, and the expected PSW keeps H as it was
             // given.
             for (uint8_t h : {uint8_t(0), H}) {
                 Machine m;
                 divide(m, c.ya, c.x, c.exact, h);
                 // N and Z come from the quotient in A alone, not from the whole of YA.
                 const uint8_t expectedFlags = uint8_t((c.v ? V : 0) | h | (c.a & N) | (c.a == 0 ? Z : 0));
                 EXPECT_EQ(m.cpu.a, c.a)
                     << std::hex << "YA " << c.ya << " X " << int(c.x) << " exact " << c.exact;
                 EXPECT_EQ(m.cpu.y, c.y)
                     << std::hex << "YA " << c.ya << " X " << int(c.x) << " exact " << c.exact;
                 EXPECT_EQ(m.cpu.psw, expectedFlags) << std::hex << "YA " << c.ya << " X " << int(c.x)
                                                     << " exact " << c.exact << " H " << int(h);
             }
         }
     }},
    {"mul_sets_z_from_the_whole_product",
     [](Machine& m) {
         SoundCPU& cpu = m.cpu;
         cpu.a = 0x12;
         cpu.y = 0x01;
         Encoder program(kCode);
         // Three MULs in a row; A and Y are set between the steps.
         program.emit("MUL YA").emit("MUL YA").emit("MUL YA");
         m.loadProgram(program);
         m.step();
         EXPECT_EQ(cpu.ya, 0x0012);
         // $0012 has Y = 0 and yet Z is clear, because the whole product is not zero.
         EXPECT_EQ(cpu.psw & (N | Z), 0);
         cpu.a = 0x00;
         cpu.y = 0x34;
         m.step();
         EXPECT_EQ(cpu.ya, 0x0000);
         EXPECT_EQ(cpu.psw & (N | Z), Z);
         cpu.a = 0xFF;
         cpu.y = 0x80;
         m.step();
         // $FF * $80 = $7F80; N is clear even though the low byte has bit 7 set, so N follows bit
         // 15.
         EXPECT_EQ(cpu.ya, 0x7F80);
         EXPECT_EQ(cpu.psw & (N | Z), 0);
     }},
    {"addw_h_is_the_low_byte_half_carry",
     [](Machine& m) {
         SoundCPU& cpu = m.cpu;
         // $0008 + $0008 = $0010 carries from bit 3 into bit 4 of the low byte, so H is set.
         cpu.ya = 0x0008;
         // The word at $10 is stored little-endian: $08 at $10 and $00 at $11.
         m.pokeWord(0x10, 0x0008);
         Encoder program(kCode);
         program.emit("ADDW YA,dp", {0x10}).emit("ADDW YA,dp", {0x12});
         m.loadProgram(program);
         m.step();
         EXPECT_EQ(cpu.ya, 0x0010);
         EXPECT_TRUE(cpu.psw & H);
         // $0800 + $0800 = $1000 carries only from bit 11, outside the low byte, so H is clear.
         cpu.ya = 0x0800;
         m.pokeWord(0x12, 0x0800);
         m.step();
         EXPECT_EQ(cpu.ya, 0x1000);
         EXPECT_FALSE(cpu.psw & H);
     }},
    {"clrv_clears_v_and_h",
     [](Machine& m) {
         // Every flag except P set, so the expected value shows that only V and H change.
         m.cpu.psw = 0xFF & ~P;
         Encoder program(kCode);
         program.emit("CLRV");
         runProgram(m, program, 1);
         EXPECT_EQ(m.cpu.psw, 0xFF & ~(P | V | H));
     }},
    {"daa_and_das_examples",
     [](Machine& m) {
         SoundCPU& cpu = m.cpu;
         // $19 + $28 = $41 in binary, and 9 + 8 carries out of the low nibble, so H is set.
         cpu.a = 0x19;
         Encoder program(kCode);
         program.emit("ADC A,#imm", {0x28}).emit("DAA A");
         runProgram(m, program, 1);
         EXPECT_EQ(cpu.a, 0x41);
         EXPECT_TRUE(cpu.psw & H);
         // DAA adds 6 because H is set: $41 becomes $47, the decimal sum 19 + 28, with no carry
         // out.
         m.step();
         EXPECT_EQ(cpu.a, 0x47);
         EXPECT_FALSE(cpu.psw & C);

         Machine m2;
         m2.cpu.a = 0x05;
         // C set means no borrow in: $05 - $10 = $F5 with a borrow (C clear) and no half-borrow (H
         // set).
         m2.cpu.psw = C;
         Encoder subtract(kCode);
         subtract.emit("SBC A,#imm", {0x10}).emit("DAS A");
         runProgram(m2, subtract, 1);
         EXPECT_EQ(m2.cpu.a, 0xF5);
         EXPECT_EQ(m2.cpu.psw & (C | H), H);
         // DAS subtracts $60 because C is clear and nothing from the low nibble because H is set:
         // $F5 becomes $95, decimal 05 - 10 with a borrow.
         m2.step();
         EXPECT_EQ(m2.cpu.a, 0x95);
         EXPECT_FALSE(m2.cpu.psw & C);
         EXPECT_TRUE(m2.cpu.psw & N);
     }},
    {"mov_f4_writes_the_output_port_and_reads_the_input_port",
     [](Machine& m) {
         SoundCPU& cpu = m.cpu;
         cpu.ram[0xF4] = 0x5A; // written by the main CPU
         cpu.a = 0x33;
         Encoder program(kCode);
         // Writing $F4 goes to the output port, while reading $F4 returns the RAM byte that holds
         // the input port.
         program.emit("MOV dp,A", {0xF4}).emit("MOV A,dp", {0xF4});
         runProgram(m, program, 2);
         EXPECT_EQ(cpu.outPorts[0], 0x33);
         // The write left the input port in RAM unchanged.
         EXPECT_EQ(cpu.ram[0xF4], 0x5A);
         EXPECT_EQ(cpu.a, 0x5A);
     }},
    {"boot_rom_area_written_but_read_from_the_rom_until_switched_off",
     [](Machine& m) {
         SoundCPU& cpu = m.cpu;
         cpu.bootRomEnabled = 1;
         cpu.ram[0xF1] = 0x80;
         // ROM byte 0 with every bit flipped, so the RAM and ROM bytes at $FFC0 always differ.
         cpu.a = SoundCPU::s_bootRom[0] ^ 0xFF;
         Encoder program(kCode);
         // Writes RAM under the ROM, reads it with the ROM on, writes 0 to $F1 to switch the ROM
         // off, then reads the same address again.
         program.emit("MOV !abs,A", {0xFFC0})
             .emit("MOV X,!abs", {0xFFC0})
             .emit("MOV dp,#imm", {0xF1, 0x00})
             .emit("MOV Y,!abs", {0xFFC0});
         runProgram(m, program, 4);
         EXPECT_EQ(cpu.ram[0xFFC0], uint8_t(SoundCPU::s_bootRom[0] ^ 0xFF));
         // While the ROM is on, a read of $FFC0 returns the ROM byte, not the byte just written.
         EXPECT_EQ(cpu.x, SoundCPU::s_bootRom[0]);
         EXPECT_EQ(cpu.bootRomEnabled, 0);
         EXPECT_EQ(cpu.y, uint8_t(SoundCPU::s_bootRom[0] ^ 0xFF));
     }},
    {"sleep_and_stop_continue",
     [](Machine& m) {
         SoundCPU& cpu = m.cpu;
         // Both passes share one machine, so the stopped flag and the clock are reset at the start
         // of each pass.
         for (const char* pattern : {"SLEEP", "STOP"}) {
             cpu.stopped = 0;
             cpu.cycles = 0;
             Encoder program(kCode);
             program.emit(pattern).emit("INC A");
             // Taken per pass because A still holds the previous pass's increment.
             const uint8_t before = cpu.a;
             runProgram(m, program, 1);
             EXPECT_EQ(cpu.stopped, 1) << pattern;
             EXPECT_EQ(cpu.cycles, 3 * SoundCPU::s_cycleCost) << pattern;
             // Only the one-byte SLEEP or STOP has run, so the next step runs the INC A after it.
             EXPECT_EQ(cpu.pc, kCode + 1) << pattern;
             m.step();
             EXPECT_EQ(cpu.a, uint8_t(before + 1)) << pattern;
         }
     }},
    {"mov_f1_with_bit_4_arms_the_countdown_for_titles_4363_to_4365",
     [](Machine&) {
         for (uint16_t title :
              {uint16_t(4362), uint16_t(4363), uint16_t(4364), uint16_t(4365), uint16_t(4366)}) {
             for (uint8_t psw : {uint8_t(0), P}) {
                 // A class-wide setting, assigned before the machine for this pass is built.
                 KMRD::SoundCPU::s_titleNumber = title;
                 Machine m;
                 SoundCPU& cpu = m.cpu;
                 cpu.psw = psw;
                 // Nonzero input ports, so the clearing is visible.
                 cpu.ram[0xF4] = 0x11;
                 cpu.ram[0xF5] = 0x22;
                 // With P set the write to dp $F1 lands at $01F1; it starts at 0 to show that.
                 cpu.ram[0x1F1] = 0x00;
                 Encoder program(kCode);
                 program.emit("MOV dp,#imm", {0xF1, 0x10});
                 runProgram(m, program, 1);
                 // The countdown arms for titles 4363 to 4365 only, whether or not P is set, even
                 // though with P set the byte lands at $01F1.
                 const bool armed = title >= 4363 && title <= 4365;
                 EXPECT_EQ(m.unit().portClearCountdown, armed ? 38u : 0u)
                     << "title " << title << " psw " << int(psw);
                 // With P clear the write reaches $F1 and clears input ports 0 and 1.
                 EXPECT_EQ(cpu.ram[0xF4], psw ? 0x11 : 0x00) << "title " << title;
                 // With P clear $01F1 stays 0, and with P set it receives the $10.
                 EXPECT_EQ(cpu.ram[0x1F1], psw ? 0x10 : 0x00) << "title " << title;
             }
         }
         // A value without bit 4, or another destination, leaves it alone.
         KMRD::SoundCPU::s_titleNumber = 4364;
         Machine m;
         Encoder program(kCode);
         // $20 to $F1 lacks bit 4, and $10 to $F2 goes to another address, so neither arms the
         // countdown.
         program.emit("MOV dp,#imm", {0xF1, 0x20}).emit("MOV dp,#imm", {0xF2, 0x10});
         runProgram(m, program, 2);
         EXPECT_EQ(m.unit().portClearCountdown, 0u);
     }},
};

class spc700_edge_cases : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(spc700_edge_cases, behave) {
    // Rows assign class-wide settings such as s_exactDivide and s_titleNumber; the guard lives for
    // the whole row.
    SettingsGuard settings;
    Machine machine;
    GetParam().run(machine);
}

// Each test is named after its row, so the names must be valid GoogleTest identifiers, as the
// snake_case names are.
INSTANTIATE_TEST_SUITE_P(table, spc700_edge_cases, ::testing::ValuesIn(kEdgeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace spc700test
