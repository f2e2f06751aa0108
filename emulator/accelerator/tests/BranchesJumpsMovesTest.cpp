// The accelerator's branches, jumps, calls, returns, block moves and NOP through the real opcode
// table: one table of control-flow cases and one of block-move cases, then the interrupt between two
// bytes of a move and a move of a whole bank.
//
// Page times: code at $00:8000 and $05:8000 costs 100 a byte, $12:F000 110, $13:0000 120; the pointer
// pages $00:1000 70, $00:F000 50, $05:0000 60; bank 0's stack page $0000 30; the move's source
// pages $7E:0000, $7E:1000 and $7E:F000 90. `io` is 512.

#include <deque>
#include <string>

#include "emulator/accelerator/tests/KX1Harness.h"

namespace KMRD::test {
namespace {

// Cycle costs matching the page times listed at the top; a case's expected cycles are sums of
// these per byte accessed plus io for internal steps.
constexpr int32_t kFlowIo = kx1harness::kIo;
constexpr int32_t kFlowCode = 100, kFlowHighCode = 110, kFlowNextBank = 120;
constexpr int32_t kFlowPointer = 70, kFlowTop = 50, kFlowBank5 = 60, kFlowStack = 30, kFlowSource = 90;

// The page-time table given to every case that goes through runTimed.
const std::vector<PageTime> kFlowTimes = {
    {0x008000, kFlowCode},    {0x058000, kFlowCode},   {0x12F000, kFlowHighCode}, {0x130000, kFlowNextBank},
    {0x001000, kFlowPointer}, {0x00F000, kFlowTop},    {0x050000, kFlowBank5},    {0x000000, kFlowStack},
    {0x7E0000, kFlowSource},  {0x7E1000, kFlowSource}, {0x7EF000, kFlowSource},
};

class Kx1BranchesJumps : public Kx1Harness {
protected:
    // Puts the shared page times ahead of each case's own times entries, then runs all the cases
    // through the harness.
    void runTimed(std::vector<Kx1Case> cases) {
        for (Kx1Case& c : cases) c.times.insert(c.times.begin(), kFlowTimes.begin(), kFlowTimes.end());
        runCases(cases);
    }
};

struct BranchOpcode {
    const char* name;
    uint8_t opcode;
    uint8_t flag;  // the P bit it tests
    // True if the branch is taken when the flag is set, false if it is taken when the flag is
    // clear.
    bool takenWhenSet;
};

constexpr BranchOpcode kBranchOpcodes[] = {
    {"BPL", 0x10, kFlagN, false}, {"BMI", 0x30, kFlagN, true}, {"BVC", 0x50, kFlagV, false},
    {"BVS", 0x70, kFlagV, true},  {"BCC", 0x90, kFlagC, false}, {"BCS", 0xB0, kFlagC, true},
    {"BNE", 0xD0, kFlagZ, false}, {"BEQ", 0xF0, kFlagZ, true},
};

// Each conditional branch taken and not taken; the other three tested flags always hold the value
// that would take a branch testing the wrong flag the other way.
std::vector<Kx1Case> everyBranchBothWays(std::deque<std::string>& names) {
    // The four flags the conditional branches test; clearing only the tested one from this set
    // gives the mixed value used for the not-set cases.
    constexpr uint8_t kTested = kFlagN | kFlagV | kFlagC | kFlagZ;
    std::vector<Kx1Case> cases;
    for (const BranchOpcode& b : kBranchOpcodes) {
        for (bool taken : {true, false}) {
            // The tested flag must be set exactly when the outcome matches takenWhenSet: BPL taken
            // needs N clear, so p = V|C|Z, and a branch that tests V, C or Z by mistake would go
            // the other way.
            const bool flagSet = taken == b.takenWhenSet;
            const uint8_t p = flagSet ? b.flag : uint8_t(kTested & ~b.flag);
            // The names go into a deque because push_back there keeps earlier elements in place,
            // so each case's c_str pointer stays valid while more names are added.
            names.push_back(std::string(b.name) + (taken ? " taken" : " not taken"));
            // Bits 4-5 of the opcode choose the row, so BPL, BVC, BCC and BNE run in row 1 and the
            // other four in row 3; two code bytes at $00:8000 cost 2 x 100.
            Kx1Case c{.name = names.back().c_str(), .row = unsigned(b.opcode >> 4) & 3u,
                      .before = {.p = p}, .code = {b.opcode, 0x10}, .cycles = 2 * kFlowCode};
            // A taken branch ends at $8000 + 2 + $10 = $8012 and costs one io more than a branch
            // that is not taken.
            if (taken) {
                c.after.pc = 0x8012;
                c.cycles += kFlowIo;
            }
            cases.push_back(c);
        }
    }
    return cases;
}

TEST_F(Kx1BranchesJumps, ConditionalBranches) {
    // Owns the case names for as long as the cases that point at them are in use.
    std::deque<std::string> names;
    runTimed(everyBranchBothWays(names));
    // Worked targets: BNE $FE at $1000 reaches $1002 - 2 = $1000; at $12:FFFE the next byte is at
    // $13:0000; BRA $F0 at $05:0000 wraps to $FFF2 in bank 5; a carry byte in the program word
    // ($0100, $01FF) is cleared by a branch. The skip rows expect a set skip to stop one backward
    // BEQ and then clear, a forward branch or BRA/BRL to behave as usual, and the skip to clear on
    // any conditional branch.
    runTimed({
        {.name = "BNE at $00:1000 with $FE and Z clear continues at $1000", .row = 0, .before = {.pc = 0x1000},
         .code = {0xD0, 0xFE}, .after = {.pc = 0x1000}, .cycles = 2 * kFlowPointer + kFlowIo},
        {.name = "BNE at $00:1000 with $FE and Z set continues at $1002", .row = 0,
         .before = {.pc = 0x1000, .p = kFlagZ}, .code = {0xD0, 0xFE}, .cycles = 2 * kFlowPointer},
        {.name = "a branch at $12:FFFE not taken continues at $13:0000", .row = 1,
         .before = {.pbr = 0x12, .pc = 0xFFFE}, .code = {0xB0, 0x10}, .after = {.pbr = 0x13, .pc = 0x0000},
         .cycles = 2 * kFlowHighCode},
        {.name = "a branch at $12:FFFE taken with $10 continues at $13:0010", .row = 1,
         .before = {.pbr = 0x12, .pc = 0xFFFE, .p = kFlagC}, .code = {0xB0, 0x10},
         .after = {.pbr = 0x13, .pc = 0x0010}, .cycles = 2 * kFlowHighCode + kFlowIo},
        {.name = "a backward branch wraps inside the bank", .row = 3, .before = {.pbr = 0x05, .pc = 0x0000},
         .code = {0x80, 0xF0}, .after = {.pbr = 0x05, .pc = 0xFFF2},
         .cycles = 2 * kFlowBank5 + kFlowIo},
        {.name = "a target across a page costs the same as one inside it", .row = 0, .before = {.pc = 0x10EE},
         .code = {0x80, 0x20}, .after = {.pc = 0x1110}, .cycles = 2 * kFlowPointer + kFlowIo},
        {.name = "a target across a page costs the same in emulation mode", .row = 2,
         .before = {.pc = 0x10EE, .p = kFlagZ, .e = 1}, .code = {0xF0, 0x20}, .after = {.pc = 0x1110},
         .cycles = 2 * kFlowPointer + kFlowIo},
        {.name = "BRA at a program word of $01FF:8000 reads bank $FF and clears the carry byte", .row = 1,
         .before = {.pbr = 0x01FF}, .code = {0x80, 0x10}, .after = {.pbr = 0x00FF, .pc = 0x8012},
         .cycles = 2 * kx1harness::kPage + kFlowIo},
        {.name = "a taken branch clears the program word's carry byte", .row = 0,
         .before = {.pbr = 0x0100, .p = kFlagZ}, .code = {0xF0, 0x10}, .after = {.pbr = 0x0000, .pc = 0x8012},
         .cycles = 2 * kFlowCode + kFlowIo},

        // The one-shot skip.
        {.name = "with the skip set a backward BEQ with Z set is not taken and clears it", .row = 0,
         .before = {.p = kFlagZ, .branchSkip = 1}, .code = {0xF0, 0xFE}, .after = {.branchSkip = 0},
         .cycles = 2 * kFlowCode},
        {.name = "the same BEQ again (after a BRA back) is taken", .row = 0, .before = {.p = kFlagZ, .branchSkip = 1},
         .code = {0xF0, 0xFE, 0x80, 0xFC}, .after = {.pc = 0x8000, .branchSkip = 0},
         .cycles = 2 * kFlowCode + 2 * (2 * kFlowCode + kFlowIo), .steps = 3},
        {.name = "with the skip set a forward BEQ with Z set is taken and clears it", .row = 2,
         .before = {.p = kFlagZ, .e = 1, .branchSkip = 1}, .code = {0xF0, 0x10},
         .after = {.pc = 0x8012, .branchSkip = 0}, .cycles = 2 * kFlowCode + kFlowIo},
        {.name = "with the skip set a forward branch not taken clears it", .row = 1,
         .before = {.p = kFlagC, .branchSkip = 1}, .code = {0x90, 0x10}, .after = {.branchSkip = 0},
         .cycles = 2 * kFlowCode},
        {.name = "with the skip set and a carry byte a forward branch is not taken", .row = 3,
         .before = {.pbr = 0x0100, .p = kFlagZ, .branchSkip = 1}, .code = {0xF0, 0x10},
         .after = {.branchSkip = 0}, .cycles = 2 * kFlowCode},
        {.name = "BRA leaves the skip", .row = 0, .before = {.branchSkip = 1}, .code = {0x80, 0x10},
         .after = {.pc = 0x8012}, .cycles = 2 * kFlowCode + kFlowIo},
        {.name = "BRL leaves the skip", .row = 1, .before = {.branchSkip = 1}, .code = {0x82, 0x00, 0x10},
         .after = {.pc = 0x9003}, .cycles = 3 * kFlowCode + kFlowIo},
    });
}

// `c` once in each width-mode row (emulation mode left out), named with its row.
std::vector<Kx1Case> inEveryRow(const Kx1Case& c, std::deque<std::string>& names) {
    // Copies c into rows 0 to 3, leaving emulation mode as it is in c.
    std::vector<Kx1Case> cases;
    for (unsigned row = 0; row < 4; ++row) {
        // Each copy gets its own name, with the row appended, stored in the caller's deque.
        names.push_back(std::string(c.name) + " in row " + std::to_string(row));
        cases.push_back(c);
        // Points the copy at the stored string; the name of c itself stays with the original.
        cases.back().name = names.back().c_str();
        cases.back().row = row;
    }
    return cases;
}

TEST_F(Kx1BranchesJumps, JumpsCallsAndReturns) {
    // Keeps the rows' names alive while runTimed uses them.
    std::deque<std::string> names;
    // $1000 + X $F100 wraps to $0100 and is read in the program bank $05, not in bank 0, where $11
    // sits to show a wrong read; two pointer reads at 60 plus one io for the index.
    runTimed(inEveryRow({.name = "JMP ($1000,X) with X $F100 reads PBR:$0100", .before = {.x = 0xF100, .pbr = 0x05},
                         .code = {0x7C, 0x00, 0x10},
                         .memory = {{0x050100, 0x00}, {0x050101, 0x90}, {0x000100, 0x11}},
                         .after = {.pbr = 0x05, .pc = 0x9000, .openBus = 0x90},
                         .cycles = 3 * kFlowCode + 2 * kFlowBank5 + kFlowIo},
                        names));
    // NOP costs its one code byte plus one io in every row.
    runTimed(inEveryRow({.name = "NOP charges io", .code = {0xEA}, .cycles = kFlowCode + kFlowIo}, names));
    // Worked values: BRL at $0112:FFF0 gives $FFF3 + $0100 = $100F3, kept as $00F3 in bank $12
    // with the carry byte cleared. JSR at $12:FFFD pushes $FFFF, the address of its last byte, and
    // continues at $13:8000. JSL at $12:FFFC pushes bank $12 and $FFFF. JMP ($FFFF) and JML
    // [$FFFF] are expected to read differently past $FFFF, from $01:0000 and $00:0000 in turn, and
    // in emulation mode RTL is expected to read its bank byte back in page 1 at $0101.
    runTimed({
        {.name = "BRL wraps inside the bank and clears the carry byte", .row = 2,
         .before = {.pbr = 0x0112, .pc = 0xFFF0}, .code = {0x82, 0x00, 0x01}, .after = {.pbr = 0x12, .pc = 0x00F3},
         .cycles = 3 * kFlowHighCode + kFlowIo},

        // JMP and JML.
        {.name = "JMP $1234", .row = 0, .code = {0x4C, 0x34, 0x12}, .after = {.pc = 0x1234}, .cycles = 3 * kFlowCode},
        {.name = "JMP $8000 at $12:FFFD stays in bank $12", .row = 3, .before = {.pbr = 0x12, .pc = 0xFFFD},
         .code = {0x4C, 0x00, 0x80}, .after = {.pbr = 0x12, .pc = 0x8000}, .cycles = 3 * kFlowHighCode},
        {.name = "JMP ($10FF) reads $00:10FF and $00:1100 and latches the operand's high byte", .row = 1,
         .code = {0x6C, 0xFF, 0x10}, .memory = {{0x0010FF, 0x34}, {0x001100, 0x12}},
         .after = {.pc = 0x1234, .openBus = 0x10}, .cycles = 3 * kFlowCode + 2 * kFlowPointer},
        {.name = "JMP ($FFFF) takes its high byte from $01:0000", .row = 2, .before = {.e = 1},
         .code = {0x6C, 0xFF, 0xFF}, .memory = {{0x00FFFF, 0x78}, {0x000000, 0x99}, {0x010000, 0x56}},
         .after = {.pc = 0x5678, .openBus = 0xFF}, .cycles = 3 * kFlowCode + 2 * kFlowTop},
        {.name = "JMP ($1000) at $12:FFFD stays in bank $12", .row = 0, .before = {.pbr = 0x12, .pc = 0xFFFD},
         .code = {0x6C, 0x00, 0x10}, .memory = {{0x001000, 0x00}, {0x001001, 0x90}},
         .after = {.pbr = 0x12, .pc = 0x9000, .openBus = 0x10}, .cycles = 3 * kFlowHighCode + 2 * kFlowPointer},
        {.name = "JMP ($0200,X) at $12:FFFD reads in bank $13 and jumps in bank $12", .row = 0,
         .before = {.x = 0x0010, .pbr = 0x12, .pc = 0xFFFD}, .code = {0x7C, 0x00, 0x02},
         .memory = {{0x130210, 0x00}, {0x130211, 0x80}}, .after = {.pbr = 0x12, .pc = 0x8000, .openBus = 0x80},
         .cycles = 3 * kFlowHighCode + 2 * kFlowNextBank + kFlowIo},
        {.name = "JML $123456 from a program word with a carry byte", .row = 1, .before = {.pbr = 0x0100},
         .code = {0x5C, 0x56, 0x34, 0x12}, .after = {.pbr = 0x12, .pc = 0x3456}, .cycles = 4 * kFlowCode},
        {.name = "JML [$10FE] and its bank byte at $1100", .row = 0, .code = {0xDC, 0xFE, 0x10},
         .memory = {{0x0010FE, 0x56}, {0x0010FF, 0x34}, {0x001100, 0x12}},
         .after = {.pbr = 0x12, .pc = 0x3456, .openBus = 0x10}, .cycles = 3 * kFlowCode + 3 * kFlowPointer},
        {.name = "JML [$FFFF] wraps inside bank 0", .row = 3, .code = {0xDC, 0xFF, 0xFF},
         .memory = {{0x00FFFF, 0x56}, {0x000000, 0x34}, {0x000001, 0x12}, {0x010000, 0x99}},
         .after = {.pbr = 0x12, .pc = 0x3456, .openBus = 0xFF}, .cycles = 3 * kFlowCode + 3 * kFlowTop},

        // Calls.
        {.name = "JSR $9000 pushes $8002", .row = 2, .before = {.e = 1}, .code = {0x20, 0x00, 0x90},
         .after = {.s = 0x01FD, .pc = 0x9000}, .expectMemory = {{0x0001FF, 0x80}, {0x0001FE, 0x02}},
         .cycles = 3 * kFlowCode + kFlowIo},
        {.name = "JSR $8000 at $12:FFFD pushes $FFFF and continues at $13:8000", .row = 1,
         .before = {.pbr = 0x12, .pc = 0xFFFD}, .code = {0x20, 0x00, 0x80},
         .after = {.s = 0x01FD, .pbr = 0x13, .pc = 0x8000}, .expectMemory = {{0x0001FF, 0xFF}, {0x0001FE, 0xFF}},
         .cycles = 3 * kFlowHighCode + kFlowIo},
        {.name = "JSR ($1000,X) with X $F100 reads PBR:$0100", .row = 3, .before = {.x = 0xF100, .pbr = 0x05},
         .code = {0xFC, 0x00, 0x10}, .memory = {{0x050100, 0x00}, {0x050101, 0xA0}},
         .after = {.s = 0x01FD, .pbr = 0x05, .pc = 0xA000, .openBus = 0xA0},
         .expectMemory = {{0x0001FF, 0x80}, {0x0001FE, 0x02}}, .cycles = 3 * kFlowCode + 2 * kFlowBank5 + kFlowIo},
        {.name = "JSR ($01FE,X) reads its pointer before the push overwrites it", .row = 0,
         .code = {0xFC, 0xFE, 0x01}, .memory = {{0x0001FE, 0x00}, {0x0001FF, 0x90}},
         .after = {.s = 0x01FD, .pc = 0x9000, .openBus = 0x90}, .expectMemory = {{0x0001FF, 0x80}, {0x0001FE, 0x02}},
         .cycles = 3 * kFlowCode + 2 * kFlowStack + kFlowIo},
        {.name = "JSL $129456 at $00:8000 pushes $00, $80, $03; RTL returns to $00:8004", .row = 1,
         .code = {0x22, 0x56, 0x94, 0x12}, .memory = {{0x129456, 0x6B}}, .after = {.pc = 0x8004},
         .expectMemory = {{0x0001FF, 0x00}, {0x0001FE, 0x80}, {0x0001FD, 0x03}},
         .cycles = 4 * kFlowCode + kFlowIo + kx1harness::kPage + 3 * kFlowStack + 2 * kFlowIo, .steps = 2},
        {.name = "JSL $123456 continues at $12:3456", .row = 0, .code = {0x22, 0x56, 0x34, 0x12},
         .after = {.s = 0x01FC, .pbr = 0x12, .pc = 0x3456}, .cycles = 4 * kFlowCode + kFlowIo},
        {.name = "JSL at $12:FFFC pushes the bank its last operand byte lies in", .row = 2,
         .before = {.pbr = 0x12, .pc = 0xFFFC}, .code = {0x22, 0x00, 0x80, 0x05},
         .after = {.s = 0x01FC, .pbr = 0x05, .pc = 0x8000},
         .expectMemory = {{0x0001FF, 0x12}, {0x0001FE, 0xFF}, {0x0001FD, 0xFF}}, .cycles = 4 * kFlowHighCode + kFlowIo},

        // Returns.
        {.name = "JSR then RTS continues after the JSR", .row = 0, .code = {0x20, 0x00, 0x90},
         .memory = {{0x009000, 0x60}}, .after = {.pc = 0x8003}, .expectMemory = {{0x0001FF, 0x80}, {0x0001FE, 0x02}},
         .cycles = 3 * kFlowCode + kFlowIo + kx1harness::kPage + 2 * kFlowStack + 3 * kFlowIo, .steps = 2},
        {.name = "RTS at $12:FFFF returns into bank $12", .row = 3,
         .before = {.s = 0x01FD, .pbr = 0x12, .pc = 0xFFFF}, .code = {0x60},
         .memory = {{0x0001FE, 0x33}, {0x0001FF, 0x12}}, .after = {.s = 0x01FF, .pbr = 0x12, .pc = 0x1234},
         .cycles = kFlowHighCode + 2 * kFlowStack + 3 * kFlowIo},
        {.name = "RTS pulling $FFFF continues at $0000 of its bank", .row = 1,
         .before = {.s = 0x01FD, .pbr = 0x05}, .code = {0x60}, .memory = {{0x0001FE, 0xFF}, {0x0001FF, 0xFF}},
         .after = {.s = 0x01FF, .pbr = 0x05, .pc = 0x0000},
         .cycles = kFlowCode + 2 * kFlowStack + 3 * kFlowIo},
        {.name = "RTL pulling $FFFF and bank $05 continues at $05:0000", .row = 2,
         .before = {.s = 0x01FC, .pbr = 0x0100}, .code = {0x6B},
         .memory = {{0x0001FD, 0xFF}, {0x0001FE, 0xFF}, {0x0001FF, 0x05}},
         .after = {.s = 0x01FF, .pbr = 0x05, .pc = 0x0000}, .cycles = kFlowCode + 3 * kFlowStack + 2 * kFlowIo},
        {.name = "RTL in emulation mode: the word across page 1's end, then the bank byte back in page 1",
         .row = 2, .before = {.s = 0x01FE, .e = 1}, .code = {0x6B},
         .memory = {{0x0001FF, 0x33}, {0x000200, 0x12}, {0x000101, 0x05}, {0x000201, 0x99}},
         .after = {.s = 0x0101, .pbr = 0x05, .pc = 0x1234}, .cycles = kFlowCode + 3 * kFlowStack + 2 * kFlowIo},

    });
}

// Block moves reuse the same page times and runTimed.
class Kx1BlockMoves : public Kx1BranchesJumps {};

TEST_F(Kx1BlockMoves, OneByteAnExecution) {
    // One byte costs three code bytes at 100, one source read at 90 and two io: 300 + 90 + 1,024 =
    // 1,414.
    constexpr int32_t kByte = 3 * kFlowCode + kFlowSource + 2 * kFlowIo;
    // MVN $7E,$7F is encoded 54 7F 7E, the destination bank first; each execution copies one byte,
    // decrements A, sets DBR to $7F and leaves the source bank $7E on the open bus. While A has
    // not passed $0000 the PC goes back to the move, so with A = 1 it takes two executions to end
    // at $FFFF. The last row expects the carry into bank $13 to stay after pc - 3: $13:0001 - 3
    // gives $13:FFFE.
    runTimed({
        {.name = "MVN $7E,$7F in row 0 copies two bytes in two executions", .row = 0,
         .before = {.a = 0x0001, .x = 0x1000, .y = 0x2000}, .code = {0x54, 0x7F, 0x7E},
         .memory = {{0x7E1000, 0xAA}, {0x7E1001, 0xBB}},
         .after = {.a = 0xFFFF, .x = 0x1002, .y = 0x2002, .dbr = 0x7F, .openBus = 0x7E},
         .expectMemory = {{0x7F2000, 0xAA}, {0x7F2001, 0xBB}, {0x7F2002, 0x00}},
         .cycles = 2 * kByte, .steps = 2},
        {.name = "after one of two bytes MVN stands on itself again", .row = 0,
         .before = {.a = 0x0001, .x = 0x1000, .y = 0x2000}, .code = {0x54, 0x7F, 0x7E}, .memory = {{0x7E1000, 0xAA}},
         .after = {.a = 0x0000, .x = 0x1001, .y = 0x2001, .dbr = 0x7F, .pc = 0x8000, .openBus = 0x7E},
         .expectMemory = {{0x7F2000, 0xAA}}, .cycles = kByte},
        {.name = "MVN with A 0 copies one byte and continues after it", .row = 1,
         .before = {.a = 0x0000, .x = 0x0010, .y = 0x0020}, .code = {0x54, 0x7F, 0x7E}, .memory = {{0x7E0010, 0x5A}},
         .after = {.a = 0xFFFF, .x = 0x0011, .y = 0x0021, .dbr = 0x7F, .openBus = 0x7E},
         .expectMemory = {{0x7F0020, 0x5A}, {0x7F0021, 0x00}}, .cycles = kByte},
        {.name = "MVP in row 2 with X $1200 and Y $3400 uses the low bytes and leaves $12FF and $34FF", .row = 2,
         .before = {.a = 0x0000, .x = 0x1200, .y = 0x3400}, .code = {0x44, 0x7F, 0x7E},
         .memory = {{0x7E0000, 0x5A}, {0x7E1200, 0x11}},
         .after = {.a = 0xFFFF, .x = 0x12FF, .y = 0x34FF, .dbr = 0x7F, .openBus = 0x7E},
         .expectMemory = {{0x7F0000, 0x5A}, {0x7F3400, 0x00}}, .cycles = kByte},
        {.name = "MVN in row 3 steps only the low bytes", .row = 3, .before = {.a = 0x0000, .x = 0x12FF, .y = 0x34FF},
         .code = {0x54, 0x7F, 0x7E}, .memory = {{0x7E00FF, 0x77}},
         .after = {.a = 0xFFFF, .x = 0x1200, .y = 0x3400, .dbr = 0x7F, .openBus = 0x7E},
         .expectMemory = {{0x7F00FF, 0x77}}, .cycles = kByte},
        {.name = "MVN in row 0 with X $FFFF wraps to $0000 inside the source bank", .row = 0,
         .before = {.a = 0x0001, .x = 0xFFFF, .y = 0x2000}, .code = {0x54, 0x7F, 0x7E},
         .memory = {{0x7EFFFF, 0x01}, {0x7E0000, 0x02}, {0x7F0000, 0x99}},
         .after = {.a = 0xFFFF, .x = 0x0001, .y = 0x2002, .dbr = 0x7F, .openBus = 0x7E},
         .expectMemory = {{0x7F2000, 0x01}, {0x7F2001, 0x02}}, .cycles = 2 * kByte, .steps = 2},
        {.name = "MVP in row 1 moves downwards", .row = 1, .before = {.a = 0x0001, .x = 0x0011, .y = 0x0021},
         .code = {0x44, 0x7F, 0x7E}, .memory = {{0x7E0010, 0x10}, {0x7E0011, 0x11}},
         .after = {.a = 0xFFFF, .x = 0x000F, .y = 0x001F, .dbr = 0x7F, .openBus = 0x7E},
         .expectMemory = {{0x7F0020, 0x10}, {0x7F0021, 0x11}}, .cycles = 2 * kByte, .steps = 2},
        {.name = "a move at $12:FFFE carries into bank $13 and pc - 3 keeps it there", .row = 0,
         .before = {.a = 0x0001, .x = 0x0010, .y = 0x0020, .pbr = 0x12, .pc = 0xFFFE}, .code = {0x54, 0x7F, 0x7E},
         .memory = {{0x7E0010, 0x42}}, .after = {.a = 0x0000, .x = 0x0011, .y = 0x0021, .dbr = 0x7F, .pbr = 0x13,
                                                  .pc = 0xFFFE, .openBus = 0x7E},
         .expectMemory = {{0x7F0020, 0x42}},
         .cycles = 2 * kFlowHighCode + kFlowNextBank + kFlowSource + 2 * kFlowIo},
    });
}

// The interrupt entry between two executions pushes the move's own address; the routine's RTI
// resumes the move where it stood.
TEST_F(Kx1BlockMoves, AnInterruptBetweenTwoBytesResumesTheMove) {
    // Works on the accelerator directly with Cpu calls instead of the case table.
    KX1& k = kx1();
    const uint8_t code[] = {0x54, 0x7F, 0x7E};
    // The move at $05:8000, copying $7E:1000 upwards to $7F:2000.
    for (uint32_t i = 0; i < 3; ++i) poke(0x058000 + i, code[i]);
    for (uint32_t i = 0; i < 3; ++i) poke(0x7E1000 + i, uint8_t(0xA0 + i));
    hostByte(0x7F2000);
    hostByte(0x0001FF);  // the stack
    poke(0x000000, 0x40);  // the routine at the IRQ vector ($2207 = $0000): RTI
    // Row 0 with A = 2, so three bytes in three executions.
    setRegisters(k, 0, {.a = 0x0002, .x = 0x1000, .y = 0x2000, .s = 0x01FF, .pbr = 0x05, .pc = 0x8000});
    k.held = 0;
    // One execution copies one byte and, with A still above zero, leaves PC on the move.
    Cpu::step(k);
    ASSERT_EQ(k.pc, 0x8000);
    // The IRQ entry is expected to push PBR, then the move's own PC $8000, so that RTI returns to
    // the move instead of to the byte after it.
    Cpu::enterIrq(k);
    EXPECT_EQ(Cpu::read8(k, 0, 0x01FF), 0x05) << "the program bank";
    EXPECT_EQ(Cpu::read8(k, 0, 0x01FE), 0x80) << "the move's own address, high byte";
    EXPECT_EQ(Cpu::read8(k, 0, 0x01FD), 0x00) << "and low byte";

    // Runs the RTI at the vector; S returns to $01FF, so all the bytes pushed are pulled again.
    Cpu::step(k);
    EXPECT_EQ(k.pbr, 0x05);
    EXPECT_EQ(k.pc, 0x8000);
    EXPECT_EQ(k.s, 0x01FF);
    EXPECT_EQ(k.widthMode, 0) << "P restored";
    // The two remaining bytes: A goes 1, 0, then $FFFF, and the PC moves past the three-byte move.
    for (int i = 0; i < 2; ++i) Cpu::step(k);
    EXPECT_EQ(k.pc, 0x8003);
    EXPECT_EQ(k.a, 0xFFFF);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Cpu::read8(k, 0x7F, uint16_t(0x2000 + i)), 0xA0 + i) << i;
}

// A move entered with A = $FFFF copies a whole bank, one byte an execution, X and Y wrapping inside
// their banks (the checked build watches every access).
TEST_F(Kx1BlockMoves, AMoveOfAWholeBankStaysInsideItsBuffers) {
    KX1& k = kx1();
    const uint8_t code[] = {0x54, 0x7F, 0x7E};
    for (uint32_t i = 0; i < 3; ++i) poke(0x008000 + i, code[i]);
    // A pattern that changes within each page and from page to page, so a shifted or repeated copy
    // shows up.
    for (uint32_t a = 0; a < 0x10000; ++a) poke(0x7E0000 + a, uint8_t(a * 7 + (a >> 8)));
    // One host byte per 4 KiB page of bank $7F, all sixteen of them.
    for (uint32_t a = 0; a < 0x10000; a += 0x1000) hostByte(0x7F0000 + a);
    // Row 1 with A = $FFFF moves 65,536 bytes; Y = X + 1 shifts the copy by one, so the last
    // destination wraps to $7F:0000.
    setRegisters(k, 1, {.a = 0xFFFF, .x = 0x8000, .y = 0x8001, .pc = 0x8000});
    k.held = 0;
    // Cleared so the total cycle count can be compared exactly.
    k.cycles = 0;
    int executions = 0;
    // The bound stops the loop one execution past a full bank if the move never finishes.
    while (k.pc == 0x8000 && executions <= 0x10000) {
        Cpu::step(k);
        ++executions;
    }
    EXPECT_EQ(executions, 0x10000);
    EXPECT_EQ(k.pc, 0x8003);
    EXPECT_EQ(k.a, 0xFFFF);
    // After 65,536 increments both X and Y wrap back to their start values.
    EXPECT_EQ(k.x, 0x8000);
    EXPECT_EQ(k.y, 0x8001);
    // Each execution is charged four accesses at kPage plus two io.
    EXPECT_EQ(int64_t(k.cycles), int64_t(0x10000) * (4 * kx1harness::kPage + 2 * kFlowIo));
    int wrong = 0;
    // Source byte a should be at $7F:(a + 1) as a 16-bit address, so $7E:FFFF lands at $7F:0000.
    for (uint32_t a = 0; a < 0x10000; ++a)
        wrong += Cpu::read8(k, 0x7F, uint16_t(a + 1)) != uint8_t(a * 7 + (a >> 8));
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace KMRD::test
