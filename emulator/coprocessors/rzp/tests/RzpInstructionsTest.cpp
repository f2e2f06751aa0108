// The graphics coprocessor's instructions: the decoding and memory edge cases as one table, and the
// arithmetic, shift and multiply rows of all four modes against a plain 32-bit reference.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "emulator/coprocessors/rzp/tests/RzpEmitter.h"
#include "emulator/coprocessors/rzp/tests/RzpMachine.h"

namespace KMRD::test {
namespace {

// Bank numbers as the bank tables index them. Addresses in bank $70 are offsets into m.ram(): a
// word stored at $0101 in bank 0 is read back at m.ram()[0x0101].
constexpr uint8_t kRamBank0 = 0x70, kRamBank1 = 0x71;
// Each table program is placed and entered here. enter sets R15 to kOrigin + 1, so expectations
// such as kOrigin + 3 count from this address.
constexpr uint16_t kOrigin = 0x0100;
// Flag bits 1-4 of the status word. Bit 5 ($20) is the running bit read by RzpMachine::running,
// and bits 8-9 carry the mode in ArithmeticRowsMatchReference.
constexpr uint16_t kZero = 1 << 1, kCarry = 1 << 2, kSign = 1 << 3, kOverflow = 1 << 4;

// One table row. The loop at the end of InstructionEdgeCases runs its parts in this order:
// program, placement, enter, setup, each run, check.
struct InstructionCase {
    std::string what;
    std::function<void(RzpEmitter&)> program;  // at kOrigin of RAM bank 0
    std::function<void(RzpMachine&)> setup;
    // Each entry is the budget of one g_rzp.run call. Two or more entries split one program across
    // runs, so state left by one run (a prefix, a select) must carry into the next.
    std::vector<int32_t> runs;                  // the steps of each run
    std::function<void(RzpMachine&)> check;
};

// Every row sets up its registers after the program is placed, then runs and checks.
TEST(Rzp, InstructionEdgeCases) {
    // Setup for rows that need nothing beyond what enter leaves.
    const auto none = [](RzpMachine&) {};
    const std::vector<InstructionCase> cases = {
        {"entry with zero and sign set resumes with both set",
         [](RzpEmitter& e) { e.nop(); },
         [](RzpMachine& m) { m.setStatus(uint16_t(m.status() | kZero | kSign)); }, {1},
         [](RzpMachine& m) { EXPECT_EQ(m.status() & (kZero | kSign), kZero | kSign); }},
        {"a branch ending a run keeps a destination select for its delay slot",
         [](RzpEmitter& e) {
             // bound after increment(6), so a taken branch skips that increment while add(1), its
             // delay slot, still runs.
             RzpEmitter::Label target;
             // The first run of two steps ends on the branch; the second run executes the
             // delay-slot add and then increment(7) at the target.
             e.to(3).branch(RzpCondition::Always, target).add(1).increment(6).bind(target).increment(7);
         },
         [](RzpMachine& m) {
             m.setReg(0, 0x1000);
             // With to(3) surviving into the delay slot, R3 = R0 + R1 = $1000 + $0234 = $1234.
             m.setReg(1, 0x0234);
         },
         {2, 2},
         [](RzpMachine& m) {
             EXPECT_EQ(m.reg(3), 0x1234);
             // R0 unchanged shows the add did not fall back to the default destination.
             EXPECT_EQ(m.reg(0), 0x1000);
             EXPECT_EQ(m.reg(6), 0) << "the branch skips it";
             EXPECT_EQ(m.reg(7), 1);
         }},
        {"mode 2, mode 1, $53 is an add of R3 with carry",
         [](RzpEmitter& e) { e.mode2().mode1().raw({0x53}); },
         [](RzpMachine& m) {
             // Three steps: mode 2, mode 1, $53. The later mode 1 decides the decoding, so the
             // result is 5 + 7 + carry 1 = 13; mode 2 would instead add the constant 3.
             m.setReg(0, 5);
             m.setReg(3, 7);
             m.setStatus(uint16_t(m.status() | kCarry));
         },
         {3}, [](RzpMachine& m) { EXPECT_EQ(m.reg(0), 13); }},
        {"pair select 3, mode 1, $14 is a destination select: the mode prefix cleared the pair",
         [](RzpEmitter& e) { e.pair(3).mode1().raw({0x14, 0x55}); },
         [](RzpMachine& m) {
             // Expected R4 = $0100 + $0023 = $0123, so $14 was taken as a select and $55 as a
             // mode-0 add.
             m.setReg(3, 0x0100);
             m.setReg(5, 0x0023);
         },
         {4},
         [](RzpMachine& m) {
             EXPECT_EQ(m.reg(4), 0x0123) << "R4 = R3 + R5 in mode 0";
             // R0 untouched: the add did not go to the default destination.
             EXPECT_EQ(m.reg(0), 0);
         }},
        {"a destination select followed by a mode prefix keeps the destination",
         [](RzpEmitter& e) { e.to(2).mode1().raw({0x51}); },
         [](RzpMachine& m) {
             // The select persists across the mode-1 prefix, so $51 is add-with-carry into R2: $10
             // + $20 + 1 = $31.
             m.setReg(0, 0x10);
             m.setReg(1, 0x20);
             m.setStatus(uint16_t(m.status() | kCarry));
         },
         {3}, [](RzpMachine& m) { EXPECT_EQ(m.reg(2), 0x31); }},
        {"a mode prefix followed by a destination select decodes the next byte in mode 0",
         [](RzpEmitter& e) { e.mode1().to(2).raw({0x51}); },
         [](RzpMachine& m) {
             // Same state as the previous row, but with the order reversed: the select after the
             // mode prefix drops mode 1, so $51 is a plain add giving $30 with the carry ignored.
             m.setReg(0, 0x10);
             m.setReg(1, 0x20);
             m.setStatus(uint16_t(m.status() | kCarry));
         },
         {3}, [](RzpMachine& m) { EXPECT_EQ(m.reg(2), 0x30); }},
        {"halve of $FFFF gives 0 with carry set",
         [](RzpEmitter& e) { e.halve(); }, [](RzpMachine& m) { m.setReg(0, 0xFFFF); }, {2},
         [](RzpMachine& m) {
             // Halve differs from an arithmetic shift only at $FFFF, where it gives 0. The carry
             // still takes bit 0, which is 1.
             EXPECT_EQ(m.reg(0), 0);
             EXPECT_EQ(m.status() & (kZero | kCarry), kZero | kCarry);
         }},
        {"arithmetic shift right of $FFFF gives $FFFF",
         [](RzpEmitter& e) { e.arithmeticShiftRight(); }, [](RzpMachine& m) { m.setReg(0, 0xFFFF); }, {1},
         [](RzpMachine& m) {
             // -1 shifted right arithmetically stays -1, so the sign remains set and the carry
             // takes bit 0.
             EXPECT_EQ(m.reg(0), 0xFFFF);
             EXPECT_EQ(m.status() & (kSign | kCarry), kSign | kCarry);
         }},
        {"merge of $1200 and $0500 gives $1205 with zero set",
         [](RzpEmitter& e) { e.merge(); },
         [](RzpMachine& m) {
             // D = high byte of R7 above high byte of R8: $12 and $05 give $1205.
             m.setReg(7, 0x1200);
             m.setReg(8, 0x0500);
         },
         {1},
         [](RzpMachine& m) {
             EXPECT_EQ(m.reg(0), 0x1205);
             // Flags come from masks of D: $1205 & $F0F0 = $1000, so zero is set, while $8080,
             // $E0E0 and $C0C0 all give 0.
             EXPECT_EQ(m.status() & (kZero | kSign | kCarry | kOverflow), kZero);
         }},
        {"merge of $0100 and $0200 gives $0102 with zero clear",
         [](RzpEmitter& e) { e.merge(); },
         [](RzpMachine& m) {
             m.setReg(7, 0x0100);
             // $0102 & $F0F0 = 0, so zero is clear although D is not zero.
             m.setReg(8, 0x0200);
         },
         {1},
         [](RzpMachine& m) {
             EXPECT_EQ(m.reg(0), 0x0102);
             EXPECT_EQ(m.status() & kZero, 0);
         }},
        {"low byte of $0080 gives $0080 with sign set",
         [](RzpEmitter& e) { e.lowByte(); }, [](RzpMachine& m) { m.setReg(0, 0x0080); }, {1},
         [](RzpMachine& m) {
             // Sign comes from bit 7 of the byte result here, not bit 15.
             EXPECT_EQ(m.reg(0), 0x0080);
             EXPECT_EQ(m.status() & (kZero | kSign), kSign);
         }},
        {"high byte of $8000 gives $0080 with sign set",
         [](RzpEmitter& e) { e.highByte(); }, [](RzpMachine& m) { m.setReg(0, 0x8000); }, {1},
         [](RzpMachine& m) {
             // The high byte $80 moves to the low half, and its bit 7 sets the sign.
             EXPECT_EQ(m.reg(0), 0x0080);
             EXPECT_EQ(m.status() & (kZero | kSign), kSign);
         }},
        {"long multiply with D = R4 leaves the high half in R4",
         [](RzpEmitter& e) { e.to(4).longMultiply(); },
         [](RzpMachine& m) {
             m.setReg(0, 0x0123);
             // $0123 × $0180 = 291 × 384 = 111744 = $1B480: high half $0001, low half $B480.
             m.setReg(6, 0x0180);  // product $1B480
         },
         {3},
         [](RzpMachine& m) {
             // Both halves target R4. The high half is written last, matching the reference, which
             // sets expected[4] from alsoR4 before applying written.
             EXPECT_EQ(m.reg(4), 0x0001);
             // Bit 15 of $B480 is 1.
             EXPECT_EQ(m.status() & kCarry, kCarry) << "product bit 15";
         }},
        {"link 4 at X sets R11 = X + 5",
         [](RzpEmitter& e) { e.link(4); }, none, {1}, [](RzpMachine& m) { EXPECT_EQ(m.reg(11), kOrigin + 5); }},
        {"a branch always to itself runs its delay slot on every pass",
         [](RzpEmitter& e) { e.branch(RzpCondition::Always, int8_t(-2)).increment(1); }, none, {6},
         [](RzpMachine& m) {
             // Six steps are three passes of branch plus delay slot, so R1 = 3. R15 is back at
             // kOrigin + 1, with the branch fetched again.
             EXPECT_EQ(m.reg(1), 3);
             EXPECT_EQ(m.reg(15), kOrigin + 1);
         }},
        {"a loop repeats through R13 with its delay slot, then falls through",
         [](RzpEmitter& e) { e.increment(1).loop().increment(2).increment(3); },
         [](RzpMachine& m) {
             // R12 counts the passes and R13 holds the loop start. Each pass is inc R1, loop, inc
             // R2: 3 × 3 = 9 steps, and step 10 is inc R3 after the fall-through.
             m.setReg(12, 3);
             m.setReg(13, kOrigin);
         },
         {10},
         [](RzpMachine& m) {
             EXPECT_EQ(m.reg(1), 3);
             // The delay slot runs on the last pass too, even though the loop is not taken.
             EXPECT_EQ(m.reg(2), 3);
             EXPECT_EQ(m.reg(3), 1);
             EXPECT_EQ(m.reg(12), 0);
         }},
        {"jump Rn runs the delay slot first",
         [](RzpEmitter& e) { e.jump(9).increment(1).increment(2); },
         [](RzpMachine& m) {
             m.setReg(9, 0x0200);
             // Per the Increment rows (n = opcode & 15), $D3 increments R3. Seeing R3 = 1 proves
             // execution reached $0200.
             m.put(kRamBank0, 0x0200, {0xD3});
         },
         {3},
         [](RzpMachine& m) {
             EXPECT_EQ(m.reg(1), 1);
             // The byte after the delay slot is never reached.
             EXPECT_EQ(m.reg(2), 0);
             EXPECT_EQ(m.reg(3), 1);
         }},
        {"a register move to R15 is a jump",
         [](RzpEmitter& e) { e.move(15, 9).increment(1).increment(2); },
         [](RzpMachine& m) {
             m.setReg(9, 0x0200);
             // The same jump target as the previous row. R2 = 0 and R3 = 1 show R15 was taken as
             // the new program counter.
             m.put(kRamBank0, 0x0200, {0xD3});
         },
         {4},
         [](RzpMachine& m) {
             EXPECT_EQ(m.reg(2), 0);
             EXPECT_EQ(m.reg(3), 1);
         }},
        {"a register move with flags sets sign, zero and overflow from the value",
         [](RzpEmitter& e) { e.moveWithFlags(5, 3); }, [](RzpMachine& m) { m.setReg(3, 0x0080); }, {2},
         [](RzpMachine& m) {
             EXPECT_EQ(m.reg(5), 0x0080);
             // $0080 has bit 15 clear and bit 7 set. Zero and sign are expected clear and overflow
             // set.
             EXPECT_EQ(m.status() & (kZero | kSign | kOverflow), kOverflow);
         }},
        {"the program counter wraps within its bank",
         [](RzpEmitter&) {},
         [](RzpMachine& m) {
             // Bytes $D1 and $D2 fill the last two addresses of bank $71; $D4 sits at the start of
             // the same bank; $D3 at the start of bank 0 is what a carry into the next bank would
             // run.
             m.put(kRamBank1, 0xFFFE, {0xD1, 0xD2});
             m.put(kRamBank1, 0x0000, {0xD4});
             m.put(kRamBank0, 0x0000, {0xD3});
             // This row's program is empty. This enter replaces the entry the loop made at kOrigin
             // of bank 0.
             m.enter(kRamBank1, 0xFFFE);
         },
         {3},
         [](RzpMachine& m) {
             // The three increments of bank $71 ran once between them, and the $D3 in bank 0 never
             // ran.
             EXPECT_EQ(m.reg(1) + m.reg(2) + m.reg(4), 3);
             EXPECT_EQ(m.reg(3), 0);
             EXPECT_EQ(m.reg(15), 0x0002);
         }},
        {"a run of one step takes one prefix; the next applies it",
         [](RzpEmitter& e) { e.to(2).add(1); },
         [](RzpMachine& m) {
             // The first run executes only the to(2) prefix; the second run's add still honours
             // it: $10 + $20 = $30.
             m.setReg(0, 0x10);
             m.setReg(1, 0x20);
         },
         {1, 1}, [](RzpMachine& m) { EXPECT_EQ(m.reg(2), 0x30); }},
        {"a stop clears the running bit, interrupts, forgets the colour and drops the next byte",
         [](RzpEmitter& e) { e.to(2).stop().increment(1); }, none, {5},
         [](RzpMachine& m) {
             EXPECT_FALSE(m.running());
             // Status bit 15 is the interrupt this row expects from the stop.
             EXPECT_EQ(m.status() & 0x8000, 0x8000);
             // Five steps were allowed, but R15 stops two past the stop byte and the increment
             // after it never runs.
             EXPECT_EQ(m.reg(15), kOrigin + 3);
             EXPECT_EQ(g_rzp.pipeline, 1u);
             // The to(2) before the stop is gone.
             EXPECT_EQ(g_rzp.savedSelect, 0u);
             EXPECT_EQ(g_rzp.plotFlags, RZP::kStaleMarker);
             EXPECT_EQ(m.reg(1), 0);
         }},
        {"a stop with configuration bit 7 does not interrupt",
         [](RzpEmitter& e) { e.stop(); }, [](RzpMachine&) { g_rzp.regs[0x37] = 0x80; }, {1},
         [](RzpMachine& m) {
             EXPECT_FALSE(m.running());
             EXPECT_EQ(m.status() & 0x8000, 0);
         }},
        {"cache base takes R15 = X + 1 without its low nibble",
         [](RzpEmitter& e) {
             // Fifteen nops put cacheBase at $010F, so R15 = X + 1 = $0110. With the low nibble
             // cleared that is $0110 itself, stored little-endian as $10, $01 in registers
             // $3E-$3F.
             for (int i = 0; i < 15; ++i) e.nop();
             e.cacheBase();
         },
         none, {16},
         [](RzpMachine&) {
             EXPECT_EQ(g_rzp.regs[0x3E], 0x10);
             EXPECT_EQ(g_rzp.regs[0x3F], 0x01);
         }},
        // ---- memory and banks
        {"a word at an odd address keeps its high byte below it",
         [](RzpEmitter& e) { e.storeWord(1).to(2).loadWord(1); },
         [](RzpMachine& m) {
             m.setReg(0, 0x1234);
             // At odd address $0101 the low byte $34 goes to $0101 and the high byte $12 to $0100
             // below it; the load reads them back the same way.
             m.setReg(1, 0x0101);
         },
         {3},
         [](RzpMachine& m) {
             EXPECT_EQ(m.ram()[0x0101], 0x34);
             EXPECT_EQ(m.ram()[0x0100], 0x12);
             EXPECT_EQ(m.reg(2), 0x1234);
         }},
        {"store back after a byte load writes a word at the loaded address",
         [](RzpEmitter& e) { e.loadByte(1).from(5).storeBack(); },
         [](RzpMachine& m) {
             // The byte load from $0201 puts $77 in R0 and latches $0201. storeBack then writes R5
             // there as a word, laid out like the odd-address store above: $CD at $0201, $AB at
             // $0200.
             m.setReg(1, 0x0201);
             m.setReg(5, 0xABCD);
             m.ram()[0x0201] = 0x77;
         },
         {4},
         [](RzpMachine& m) {
             EXPECT_EQ(m.reg(0), 0x77);
             EXPECT_EQ(m.ram()[0x0201], 0xCD);
             EXPECT_EQ(m.ram()[0x0200], 0xAB);
         }},
        {"a short address $FF reads the word at $01FE",
         [](RzpEmitter& e) { e.loadShort(3, 0xFF); },
         [](RzpMachine& m) {
             // A short address is doubled: $FF × 2 = $01FE, read low byte first.
             m.ram()[0x01FE] = 0x34;
             m.ram()[0x01FF] = 0x12;
         },
         {2},
         [](RzpMachine& m) {
             EXPECT_EQ(m.reg(3), 0x1234);
             EXPECT_EQ(g_rzp.ramAddress, 0x01FEu);
             EXPECT_EQ(m.reg(15), kOrigin + 4);
         }},
        {"short and full address stores, and a full address load",
         [](RzpEmitter& e) { e.storeShort(2, 0x40).storeAddress(2, 0x5679).loadAddress(3, 0x0080); },
         [](RzpMachine& m) { m.setReg(2, 0xBEEF); }, {6},
         [](RzpMachine& m) {
             // Short address $40 doubles to $0080. The full odd address $5679 places the high byte
             // at $5678, below it.
             EXPECT_EQ(m.ram()[0x0080], 0xEF);
             EXPECT_EQ(m.ram()[0x0081], 0xBE);
             EXPECT_EQ(m.ram()[0x5679], 0xEF);
             EXPECT_EQ(m.ram()[0x5678], 0xBE);
             EXPECT_EQ(m.reg(3), 0xBEEF);
         }},
        {"a ROM bank change reaches ROM reads only when R14 is written again",
         [](RzpEmitter& e) {
             // The load of R14 latches bank 2, set in setup. romBank then sets register $36 to R0
             // = 5, but the next ROM read still uses bank 2. Only increment and decrement of R14
             // write it again and latch bank 5 for the second read.
             e.loadWordImmediate(14, 0x0010).romBank().to(1).romByte().increment(14).decrement(14).to(2).romByte();
         },
         [](RzpMachine& m) {
             g_rzp.regs[0x36] = 2;
             m.setReg(0, 5);
             g_rzp.romBanks[2][0x0010] = 0x22;
             g_rzp.romBanks[5][0x0010] = 0x55;
         },
         {9},
         [](RzpMachine& m) {
             EXPECT_EQ(m.reg(1), 0x22);
             EXPECT_EQ(m.reg(2), 0x55);
             EXPECT_EQ(g_rzp.regs[0x36], 5);
         }},
        {"ROM byte to the high half, the low half and sign-extended",
         [](RzpEmitter& e) { e.to(1).romByteHigh().to(2).romByteLow().to(3).romByteSigned(); },
         [](RzpMachine& m) {
             // R0 supplies the half that each ROM byte instruction keeps.
             m.setReg(0, 0x1234);
             g_rzp.romBanks[0][0x0040] = 0x9A;
             m.setReg(14, 0x0040);  // the main CPU's write does not latch: bank 0 from the reset
         },
         {9},
         [](RzpMachine& m) {
             // High: $9A over R0's low $34. Low: R0's high $12 over $9A. Signed: $9A extends to
             // $FF9A.
             EXPECT_EQ(m.reg(1), 0x9A34);
             EXPECT_EQ(m.reg(2), 0x129A);
             EXPECT_EQ(m.reg(3), 0xFF9A);
         }},
        {"a long jump switches the program bank after its delay slot and sets the cache base",
         [](RzpEmitter& e) { e.from(9).longJump(8).increment(1); },
         [](RzpMachine& m) {
             // Only the low byte $05 of R8 reaches the program bank register. R9 = $8000 is the
             // target address.
             m.setReg(8, 0x0105);
             m.setReg(9, 0x8000);
             // $D2 at the target increments R2. R2 = 1 shows execution continued in bank 5 after
             // the delay slot.
             g_rzp.romBanks[5][0x8000] = 0xD2;
         },
         {5},
         [](RzpMachine& m) {
             EXPECT_EQ(g_rzp.regs[0x34], 0x05);
             EXPECT_EQ(g_rzp.programBank, g_rzp.romBanks[5]);
             EXPECT_EQ(m.reg(1), 1);
             EXPECT_EQ(m.reg(2), 1);
             // R15 is the target plus one with the next byte fetched. The cache base takes the
             // target $8000 itself.
             EXPECT_EQ(m.reg(15), 0x8002);
             EXPECT_EQ(g_rzp.regs[0x3E], 0x00);
             EXPECT_EQ(g_rzp.regs[0x3F], 0x80);
         }},
        {"RAM bank 2 is the memory of RAM bank 0",
         [](RzpEmitter& e) { e.from(3).ramBank().storeWord(1); },
         [](RzpMachine& m) {
             m.setReg(0, 0x4321);
             m.setReg(1, 0x0300);
             // R3 = 2 reaches register $3C unchanged, but the store still lands at m.ram() offset
             // $0300, little-endian at this even address.
             m.setReg(3, 2);
         },
         {4},
         [](RzpMachine& m) {
             EXPECT_EQ(g_rzp.regs[0x3C], 2);
             EXPECT_EQ(m.ram()[0x0300], 0x21);
             EXPECT_EQ(m.ram()[0x0301], 0x43);
         }},
        {"the RAM-bank instruction selects RAM bank 1: a word store lands in the second 64 KiB",
         [](RzpEmitter& e) { e.from(3).ramBank().storeWord(1); },
         [](RzpMachine& m) {
             m.setReg(0, 0x4321);
             m.setReg(1, 0x0300);
             // With bank 1 the word goes to offset $10000 + $0300, and bank-0 memory stays zero.
             m.setReg(3, 1);
         },
         {4},
         [](RzpMachine& m) {
             EXPECT_EQ(g_rzp.regs[0x3C], 1);
             EXPECT_EQ(m.ram()[0x10300], 0x21);
             EXPECT_EQ(m.ram()[0x10301], 0x43);
             EXPECT_EQ(m.ram()[0x0300], 0x00) << "bank 0 untouched";
             EXPECT_EQ(m.ram()[0x0301], 0x00) << "bank 0 untouched";
         }},
        {"store byte writes the source's low byte alone, at the register's address of the RAM bank",
         [](RzpEmitter& e) { e.from(3).ramBank().from(2).storeByte(1).storeByte(4); },
         [](RzpMachine& m) {
             m.setReg(0, 0x1234);
             m.setReg(1, 0x0301);
             m.setReg(2, 0x4321);
             m.setReg(3, 1);
             m.setReg(4, 0x0400);
             // Sentinel $AA around both targets shows exactly one byte is written. At odd $0301
             // the byte stays at its own address, with no pairing with $0300.
             for (uint32_t at : {0x10300u, 0x10301u, 0x10302u, 0x103FFu, 0x10400u, 0x10401u}) m.ram()[at] = 0xAA;
         },
         {8},
         [](RzpMachine& m) {
             // from(2) applies to the first storeByte only.
             EXPECT_EQ(m.ram()[0x10301], 0x21) << "R2's low byte";
             EXPECT_EQ(m.ram()[0x10300], 0xAA);
             EXPECT_EQ(m.ram()[0x10302], 0xAA);
             EXPECT_EQ(m.ram()[0x10400], 0x34) << "R0's low byte once the source select is spent";
             EXPECT_EQ(m.ram()[0x103FF], 0xAA);
             EXPECT_EQ(m.ram()[0x10401], 0xAA);
             EXPECT_EQ(m.ram()[0x0301], 0x00) << "bank 0 untouched";
             EXPECT_EQ(m.reg(1), 0x0301);
             EXPECT_EQ(m.reg(2), 0x4321);
         }},
    };
    for (const InstructionCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh machine resets g_rzp for every row, so no state passes between rows.
        RzpMachine m;
        RzpEmitter e(kOrigin);
        c.program(e);
        // The program goes in first so that setup can overwrite bytes, registers or the entry
        // point.
        m.put(kRamBank0, kOrigin, e.bytes());
        m.enter(kRamBank0, kOrigin);
        c.setup(m);
        // Each runs entry is one call, so the rows control exactly where runs end.
        for (const int32_t steps : c.runs) g_rzp.run(steps);
        c.check(m);
    }
}

// ---------------------------------------------------------------- arithmetic rows against a reference

enum class Op {
    ShiftRight, RotateLeft, RotateRight, ArithmeticShiftRight, Halve, SwapBytes, Invert, SignExtend, LowByte,
    HighByte, Merge, Add, AddCarry, AddConstant, AddConstantCarry, Subtract, SubtractBorrow, SubtractConstant,
    Compare, And, AndNot, AndConstant, AndNotConstant, Or, Xor, OrConstant, XorConstant, MultiplySigned,
    MultiplyUnsigned, MultiplySignedConstant, MultiplyUnsignedConstant, FractionalMultiply, LongMultiply,
    Increment, Decrement,
};

// Op applies to every opcode from first to last inclusive in the given mode.
struct Row {
    int mode;
    uint8_t first, last;
    Op op;
};

// The operation of every arithmetic, logic, shift and multiply opcode, mode by mode.
std::vector<Row> arithmeticRows() {
    std::vector<Row> rows;
    for (int mode = 0; mode < 4; ++mode) {
        // Each range row below picks its Op by mode. Single-opcode rows have the same Op in every
        // mode except $96 and $9F.
        const bool m1 = mode == 1, m2 = mode == 2, m3 = mode == 3;
        rows.push_back({mode, 0x03, 0x03, Op::ShiftRight});
        rows.push_back({mode, 0x04, 0x04, Op::RotateLeft});
        rows.push_back({mode, 0x4D, 0x4D, Op::SwapBytes});
        rows.push_back({mode, 0x4F, 0x4F, Op::Invert});
        // The constant forms add n = opcode & 15: in mode 2, $53 adds 3 rather than R3.
        rows.push_back({mode, 0x50, 0x5F, m1 ? Op::AddCarry : m2 ? Op::AddConstant : m3 ? Op::AddConstantCarry : Op::Add});
        rows.push_back({mode, 0x60, 0x6F,
                        m1 ? Op::SubtractBorrow : m2 ? Op::SubtractConstant : m3 ? Op::Compare : Op::Subtract});
        rows.push_back({mode, 0x70, 0x70, Op::Merge});
        // The range starts at $71 because $70 is Merge in every mode.
        rows.push_back({mode, 0x71, 0x7F, m1 ? Op::AndNot : m2 ? Op::AndConstant : m3 ? Op::AndNotConstant : Op::And});
        rows.push_back({mode, 0x80, 0x8F,
                        m1   ? Op::MultiplyUnsigned
                        : m2 ? Op::MultiplySignedConstant
                        : m3 ? Op::MultiplyUnsignedConstant
                             : Op::MultiplySigned});
        rows.push_back({mode, 0x95, 0x95, Op::SignExtend});
        // Halve exists only in mode 1; the other modes treat $96 as an arithmetic shift.
        rows.push_back({mode, 0x96, 0x96, m1 ? Op::Halve : Op::ArithmeticShiftRight});
        rows.push_back({mode, 0x97, 0x97, Op::RotateRight});
        rows.push_back({mode, 0x9E, 0x9E, Op::LowByte});
        rows.push_back({mode, 0x9F, 0x9F, m1 ? Op::LongMultiply : Op::FractionalMultiply});
        rows.push_back({mode, 0xC0, 0xC0, Op::HighByte});
        // The range starts at $C1 because $C0 is HighByte.
        rows.push_back({mode, 0xC1, 0xCF, m1 ? Op::Xor : m2 ? Op::OrConstant : m3 ? Op::XorConstant : Op::Or});
        // $DF and $EF are left out of the increment and decrement ranges.
        rows.push_back({mode, 0xD0, 0xDE, Op::Increment});
        rows.push_back({mode, 0xE0, 0xEE, Op::Decrement});
    }
    return rows;
}

struct Flags {
    bool zero, sign, carry, overflow;
};

struct Outcome {
    // written stays -1 when the operation changes flags only, as Compare does.
    int written = -1;      // register written, -1 none
    uint32_t value = 0;
    int alsoR4 = -1;       // long multiply: the low product half
    Flags flags{};
};

// Reinterprets the low 16 or 8 bits as signed: signed16($FFFF) = -1, signed8($80) = -128.
int32_t signed16(uint32_t v) { return int32_t(int16_t(uint16_t(v))); }
int32_t signed8(uint32_t v) { return int32_t(int8_t(uint8_t(v))); }

// The operation as its table row states it, in 32-bit integers.
Outcome reference(Op op, uint32_t opcode, const uint32_t (&reg)[16], int d, int s, Flags in) {
    // n selects a register or serves as a 0-15 constant, depending on the Op.
    const uint32_t n = opcode & 15;
    const uint32_t sv = reg[s], rn = reg[n];
    Outcome out;
    // Flags start as the entry flags, so operations that never touch a flag keep it; SwapBytes,
    // for example, leaves carry and overflow.
    out.flags = in;
    // Stores the 16-bit result to D and sets zero and sign from it. Callers then override any flag
    // that works differently.
    const auto toD = [&](uint32_t value) {
        out.written = d;
        out.value = value & 0xFFFF;
        out.flags.zero = out.value == 0;
        out.flags.sign = out.value >= 0x8000;
    };
    // Carry comes from the unsigned 17-bit sum and overflow from the exact signed sum. $7FFF + 1
    // gives $8000 with carry clear and overflow set, since 32768 > 32767.
    const auto addition = [&](uint32_t b, uint32_t c) {
        toD(sv + b + c);
        out.flags.carry = sv + b + c > 0xFFFF;
        const int32_t exact = signed16(sv) + signed16(b) + int32_t(c);
        out.flags.overflow = exact < -32768 || exact > 32767;
    };
    // Carry means no borrow: 0 - 1 = -1 clears the carry, stores $FFFF and sets the sign. Zero and
    // sign are recomputed so that Compare, which stores nothing, still sets them.
    const auto subtraction = [&](uint32_t b, uint32_t borrow, bool store) {
        const int32_t difference = int32_t(sv) - int32_t(b) - int32_t(borrow);
        const int32_t exact = signed16(sv) - signed16(b) - int32_t(borrow);
        if (store) toD(uint32_t(difference));
        out.flags.zero = (uint32_t(difference) & 0xFFFF) == 0;
        out.flags.sign = (uint32_t(difference) & 0x8000) != 0;
        out.flags.carry = difference >= 0;
        out.flags.overflow = exact < -32768 || exact > 32767;
    };
    switch (op) {
        case Op::ShiftRight: toD(sv / 2); out.flags.carry = sv % 2; break;
        // The old carry enters bit 0 and bit 15 leaves into the carry.
        case Op::RotateLeft: toD(sv * 2 + in.carry); out.flags.carry = sv >= 0x8000; break;
        case Op::RotateRight: toD(sv / 2 + (in.carry ? 0x8000 : 0)); out.flags.carry = sv % 2; break;
        case Op::ArithmeticShiftRight: toD(uint32_t(signed16(sv) >> 1)); out.flags.carry = sv % 2; break;
        case Op::Halve: toD(sv == 0xFFFF ? 0 : uint32_t(signed16(sv) >> 1)); out.flags.carry = sv % 2; break;
        case Op::SwapBytes: toD((sv % 256) * 256 + sv / 256); break;
        case Op::Invert: toD(0xFFFF - sv); break;
        case Op::SignExtend: toD(uint32_t(signed8(sv))); break;
        case Op::LowByte:
            toD(sv % 256);
            out.flags.zero = out.value == 0;
            // Byte results take the sign from bit 7, overriding toD's bit-15 test.
            out.flags.sign = out.value >= 0x80;
            break;
        case Op::HighByte:
            toD(sv / 256);
            out.flags.zero = out.value == 0;
            out.flags.sign = out.value >= 0x80;
            break;
        case Op::Merge: {
            toD((reg[7] / 256) * 256 + reg[8] / 256);
            // Each flag has its own mask. $C030 sets all four: $C030, $8000, $C020 and $C000 are
            // all nonzero.
            out.flags.zero = (out.value & 0xF0F0) != 0;
            out.flags.sign = (out.value & 0x8080) != 0;
            out.flags.carry = (out.value & 0xE0E0) != 0;
            out.flags.overflow = (out.value & 0xC0C0) != 0;
            break;
        }
        case Op::Add: addition(rn, 0); break;
        case Op::AddCarry: addition(rn, in.carry); break;
        case Op::AddConstant: addition(n, 0); break;
        case Op::AddConstantCarry: addition(n, in.carry); break;
        case Op::Subtract: subtraction(rn, 0, true); break;
        // A set carry means no borrow, so 1 is subtracted only when the carry is clear.
        case Op::SubtractBorrow: subtraction(rn, in.carry ? 0 : 1, true); break;
        case Op::SubtractConstant: subtraction(n, 0, true); break;
        case Op::Compare: subtraction(rn, 0, false); break;
        case Op::And: toD(sv & rn); break;
        case Op::AndNot: toD(sv & (0xFFFF - rn)); break;
        case Op::AndConstant: toD(sv & n); break;
        case Op::AndNotConstant: toD(sv & (0xFFFF - n)); break;
        case Op::Or: toD(sv | rn); break;
        case Op::Xor: toD(sv ^ rn); break;
        case Op::OrConstant: toD(sv | n); break;
        case Op::XorConstant: toD(sv ^ n); break;
        // Only the low bytes multiply, as signed: $80 × $02 = -256, stored as $FF00.
        case Op::MultiplySigned: toD(uint32_t(signed8(sv) * signed8(rn))); break;
        case Op::MultiplyUnsigned: toD((sv % 256) * (rn % 256)); break;
        // The constant is 0-15 and unsigned; only the register's low byte is signed.
        case Op::MultiplySignedConstant: toD(uint32_t(signed8(sv) * int32_t(n))); break;
        case Op::MultiplyUnsignedConstant: toD((sv % 256) * n); break;
        case Op::FractionalMultiply:
        case Op::LongMultiply: {
            // A 16 × 16 signed product with R6. D takes the high half, bit 15 of the product goes
            // to the carry, and zero and sign follow the high half through toD.
            const int64_t product = int64_t(signed16(sv)) * signed16(reg[6]);
            const uint32_t bits = uint32_t(product);
            if (op == Op::LongMultiply) out.alsoR4 = int(bits & 0xFFFF);
            toD(uint32_t(product >> 16));
            out.flags.carry = (bits >> 15) & 1;
            break;
        }
        case Op::Increment:
        case Op::Decrement: {
            // Adding $FFFF is subtracting 1 modulo $10000, so 0 decrements to $FFFF. Both ops
            // write R[n], not D, and keep carry and overflow.
            const uint32_t value = (op == Op::Increment ? rn + 1 : rn + 0xFFFF) & 0xFFFF;
            out.written = int(n);
            out.value = value;
            out.flags.zero = value == 0;
            out.flags.sign = value >= 0x8000;
            break;
        }
    }
    return out;
}

// Merge's four flags, each from its own mask of D; zero and sign can both be set, and the branches and
// the status word read them so.
TEST(Rzp, MergeFlagsTable) {
    // d is the expected merge result for r7 and r8; flagByte is the expected status & $1E.
    struct MergeCase {
        uint16_t r7, r8, d;
        uint8_t flagByte;  // status bits 1-4
    };
    // Rows range from no flags to all four; $1205 sets zero alone although D is nonzero.
    const MergeCase cases[] = {
        {0x00FF, 0x00FF, 0x0000, 0x00},
        {0xFF00, 0xFF00, 0xFFFF, kZero | kSign | kCarry | kOverflow},
        {0xC0FF, 0x30FF, 0xC030, kZero | kSign | kCarry | kOverflow},
        {0x1200, 0x0500, 0x1205, kZero},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.d);
        RzpMachine m;
        // merge; beq +1 (delay slot nop) over inc r1; inc r2 there; then bmi the same way over inc r3.
        RzpEmitter e(kOrigin);
        RzpEmitter::Label afterZero, afterSign;
        // A taken beq skips increment(1), so R1 stays 0 exactly when merge set zero.
        e.merge().branch(RzpCondition::Zero, afterZero).nop().increment(1).bind(afterZero);
        e.branch(RzpCondition::Minus, afterSign).nop().increment(3).bind(afterSign).stop();
        m.put(kRamBank0, kOrigin, e.bytes());
        m.enter(kRamBank0, kOrigin);
        m.setReg(7, c.r7);
        m.setReg(8, c.r8);
        // One step runs the merge alone, so the status is read before either branch.
        g_rzp.run(1);
        EXPECT_EQ(m.reg(0), c.d);
        EXPECT_EQ(m.status() & 0x1E, c.flagByte) << "flag byte after merge";
        // Budget 1 runs one step per run until the stop clears the running bit.
        ASSERT_TRUE(m.runToStop(1));
        EXPECT_EQ(m.reg(1), (c.flagByte & kZero) ? 0 : 1) << "beq taken when zero is set";
        // Both branches can be taken in one program, because merge can set zero and sign together.
        EXPECT_EQ(m.reg(3), (c.flagByte & kSign) ? 0 : 1) << "bmi taken when sign is set";
    }
}

TEST(Rzp, ArithmeticRowsMatchReference) {
    // A fixed seed makes every trial, and any failure, repeat.
    std::mt19937 random(0x5EED);
    const uint16_t edges[] = {0x0000, 0x0001, 0x007F, 0x0080, 0x00FF, 0x0100, 0x7FFF, 0x8000, 0x8001, 0xFFFF};
    const auto operand = [&]() -> uint16_t {
        // One operand in four comes from edges, which hold the sign, byte and carry boundaries.
        return random() % 4 == 0 ? edges[random() % std::size(edges)] : uint16_t(random());
    };
    constexpr uint16_t kAt = 0x0200;  // R15 while the instruction runs (X + 1)
    int checked = 0;
    // One machine serves every trial, since each trial rewrites the registers, status, select,
    // bank and pipeline before running.
    RzpMachine m;  // every trial sets all the state a run reads
    for (const Row& row : arithmeticRows()) {
        for (uint32_t opcode = row.first; opcode <= row.last; ++opcode) {
            for (int trial = 0; trial < 64; ++trial) {
                uint32_t reg[16];
                // reg mirrors R0-R14 for the reference; R15 is fixed because the fetch advances
                // it.
                for (int i = 0; i < 15; ++i) m.setReg(i, uint16_t(reg[i] = operand()));
                reg[15] = kAt;
                m.setReg(15, kAt);
                const int d = int(random() % 16), s = int(random() % 16);
                const Flags in{random() % 2 == 0, random() % 2 == 0, random() % 2 == 0, random() % 2 == 0};
                // $20 keeps the running bit set, and the mode sits in bits 8-9 so the opcode
                // decodes as the row's mode.
                uint16_t status = uint16_t(0x20 | row.mode << 8);
                if (in.zero) status |= kZero;
                // Sign goes into the status only while zero is clear, and entry mirrors that, so
                // the reference sees the same flags the machine does.
                if (in.sign && !in.zero) status |= kSign;
                if (in.carry) status |= kCarry;
                if (in.overflow) status |= kOverflow;
                m.setStatus(status);
                // D in the low nibble and S in the high: D = 2 and S = 5 give $52.
                g_rzp.savedSelect = uint32_t(d | s << 4);
                g_rzp.regs[0x34] = kRamBank0;
                g_rzp.programBank = g_rzp.romBanks[kRamBank0];
                // The opcode counts as already fetched, as after enter, so run(1) executes it
                // without a memory read.
                g_rzp.pipeline = opcode;
                const Flags entry{in.zero, in.sign && !in.zero, in.carry, in.overflow};

                g_rzp.run(1);

                const Outcome want = reference(row.op, opcode, reg, d, s, entry);
                uint32_t expected[16];
                std::copy(std::begin(reg), std::end(reg), expected);
                // The one step fetches the next byte, moving R15 from $0200 to $0201.
                expected[15] = kAt + 1;
                if (want.alsoR4 >= 0) expected[4] = uint32_t(want.alsoR4);
                // written is applied after alsoR4, so when D = 4 the high half overrides.
                if (want.written >= 0) expected[want.written] = want.value;
                const std::string where = "mode " + std::to_string(row.mode) + " opcode " + std::to_string(opcode) +
                                          " D " + std::to_string(d) + " S " + std::to_string(s);
                for (int i = 0; i < 16; ++i) ASSERT_EQ(m.reg(i), expected[i]) << where << " R" << i;
                const uint16_t out = m.status();
                ASSERT_EQ(bool(out & kZero), want.flags.zero) << where << " zero";
                ASSERT_EQ(bool(out & kSign), want.flags.sign) << where << " sign";
                ASSERT_EQ(bool(out & kCarry), want.flags.carry) << where << " carry";
                ASSERT_EQ(bool(out & kOverflow), want.flags.overflow) << where << " overflow";
                // Status bits 8, 9 and 12 must all be clear once the instruction has run.
                ASSERT_EQ(out & 0x1300, 0) << where << " prefix state cleared";
                ASSERT_EQ(g_rzp.savedSelect, 0u) << where;
                ++checked;
            }
        }
    }
    // 119 opcodes per mode × 4 modes × 64 trials gives 30464 checks when none fails.
    EXPECT_GT(checked, 10000);
}

}  // namespace
}  // namespace KMRD::test
