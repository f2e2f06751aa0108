// Branches, jumps, calls and returns: the conditional branches as rows of one member table (the flag
// each tests and the value that takes it), then BRA, BRL, JMP, JML, JSR, JSL, RTS and RTL. Each
// opcode behaves the same in all four width-mode rows.
//
// pc and pbr form the program-address word, which the operand fetches advance as a whole; every
// instruction that sets the bank clears pbr's carry byte. A branch target wraps inside the bank the
// fetch left, and no page crossing is charged.

#include <iterator>

#include "emulator/accelerator/KX1Instructions.h"
#include "emulator/accelerator/KX1Operands.h"

namespace KMRD {

namespace {

using kx1operands::Latch;

struct BranchMember {
    uint8_t opcode;
    uint8_t KX1::*flag;
    uint8_t takenWhen;
};

// clang-format off
constexpr BranchMember kBranchMembers[] = {
    {0x10, &KX1::flagN, 0},  // BPL
    {0x30, &KX1::flagN, 1},  // BMI
    {0x50, &KX1::flagV, 0},  // BVC
    {0x70, &KX1::flagV, 1},  // BVS
    {0x90, &KX1::flagC, 0},  // BCC
    {0xB0, &KX1::flagC, 1},  // BCS
    {0xD0, &KX1::flagZ, 0},  // BNE
    {0xF0, &KX1::flagZ, 1},  // BEQ
};
// clang-format on
static_assert(std::size(kBranchMembers) == 8);

// pc = target inside bank `bank`, the carry byte cleared.
[[gnu::always_inline]] inline void jumpInBank(KX1& k, uint8_t bank, uint16_t target) {
    setProgramWord(k, uint32_t(bank) << 16 | target);
}

// JMP's jumps stay in the bank of the instruction: an operand fetch that carried into the next bank
// (leaving pc at $0000) is undone on the 16-bit pbr.
[[gnu::always_inline]] inline void jumpInInstructionBank(KX1& k, uint16_t target) {
    setProgramWord(k, uint32_t(k.pc == 0 ? uint16_t(k.pbr - 1) : k.pbr) << 16 | target);
}

// The pointer of JMP (abs,X) and JSR (abs,X): a + X wrapping inside the bank the fetch left, read with
// its high byte latched.
[[gnu::always_inline]] inline uint16_t indexedProgramPointer(KX1& k) {
    const uint16_t a = kx1operands::fetch16<Latch::No>(k);
    const uint32_t at = uint32_t(uint8_t(k.pbr)) << 16 | uint16_t(a + k.x);
    return kx1operands::load16<Latch::Yes>(k, at);
}

// A branch's operand byte, its charge (fetch8's) and the program word past it. The word is loaded and
// stored once, and the counter charged once: each store-to-load round trip through the record (the
// byte read may alias it, so the compiler reloads after it) lengthens the chain of dependent accesses
// every branch waits on.
struct BranchOperand {
    int8_t offset;
    int32_t charge;
    uint32_t after;
};

[[gnu::always_inline]] inline BranchOperand fetchBranchOperand(KX1& k) {
    const uint32_t word = (uint32_t(k.pbr) << 16) | k.pc;
    const uint32_t at = word & 0xFFFFFF;
    const int32_t charge = kx1operands::accessTimeAt(k, at);
    return {int8_t(KX1_CPU65816<KX1Core>::read8(k, uint8_t(at >> 16), uint16_t(at))), charge, word + 1};
}

// Taken: the target inside the bank past the operand, the carry byte cleared, one io.
[[gnu::always_inline]] inline void takeBranch(KX1& k, const BranchOperand& b) {
    setProgramWord(k, (b.after & 0xFF0000) | uint16_t(b.after + b.offset));
    k.cycles += b.charge + int32_t(k.io);
}

[[gnu::always_inline]] inline void passBranch(KX1& k, const BranchOperand& b) {
    setProgramWord(k, b.after);
    k.cycles += b.charge;
}

// The one-shot skip, set only by a restored state, is used up by the next conditional branch; while
// it lasts a backward branch, or one after a carry out of bank $FF, is not taken.
template <BranchMember M>
[[gnu::always_inline]] inline void runBranch(KX1& k) {
    const BranchOperand b = fetchBranchOperand(k);
    if (k.branchSkip) [[unlikely]] {
        k.branchSkip = 0;
        if ((b.after >> 24) != 0 || uint16_t(b.after) > uint16_t(b.after + b.offset)) return passBranch(k, b);
    }
    if (k.*M.flag == M.takenWhen)
        takeBranch(k, b);
    else
        passBranch(k, b);
}

}  // namespace

#define KMRD_KX1_BRANCH(op)                                                     \
    template <unsigned Row>                                                     \
    void KX1_CPU65816<KX1Core>::do##op(KX1& kx1) {                              \
        runBranch<familyMember(kBranchMembers, 0x##op)>(kx1);                   \
    }                                                                           \
    KMRD_KX1_ROWS(op)

KMRD_KX1_BRANCH(10)
KMRD_KX1_BRANCH(30)
KMRD_KX1_BRANCH(50)
KMRD_KX1_BRANCH(70)
KMRD_KX1_BRANCH(90)
KMRD_KX1_BRANCH(B0)
KMRD_KX1_BRANCH(D0)
KMRD_KX1_BRANCH(F0)

#undef KMRD_KX1_BRANCH

// BRA: always taken, and it leaves the skip alone.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::do80(KX1& kx1) {
    takeBranch(kx1, fetchBranchOperand(kx1));
}
KMRD_KX1_ROWS(80)

// BRL
template <unsigned Row>
void KX1_CPU65816<KX1Core>::do82(KX1& kx1) {
    const uint16_t offset = kx1operands::fetch16<Latch::No>(kx1);
    jumpInBank(kx1, uint8_t(kx1.pbr), uint16_t(kx1.pc + offset));
    kx1.cycles += int32_t(kx1.io);
}
KMRD_KX1_ROWS(82)

// JMP abs
template <unsigned Row>
void KX1_CPU65816<KX1Core>::do4C(KX1& kx1) {
    jumpInInstructionBank(kx1, kx1operands::fetch16<Latch::No>(kx1));
}
KMRD_KX1_ROWS(4C)

// JMP (abs): the pointer in bank 0, its high byte at the 24-bit successor ($00:FFFF, then $01:0000).
template <unsigned Row>
void KX1_CPU65816<KX1Core>::do6C(KX1& kx1) {
    const uint16_t a = kx1operands::fetch16<Latch::Yes>(kx1);
    jumpInInstructionBank(kx1, kx1operands::load16<Latch::No>(kx1, a));
}
KMRD_KX1_ROWS(6C)

// JMP (abs,X): the whole 16-bit X, in every row.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::do7C(KX1& kx1) {
    jumpInInstructionBank(kx1, indexedProgramPointer(kx1));
    kx1.cycles += int32_t(kx1.io);
}
KMRD_KX1_ROWS(7C)

// JML long
template <unsigned Row>
void KX1_CPU65816<KX1Core>::do5C(KX1& kx1) {
    const uint32_t target = kx1operands::fetch24<Latch::No>(kx1);
    jumpInBank(kx1, uint8_t(target >> 16), uint16_t(target));
}
KMRD_KX1_ROWS(5C)

// JML [abs]: three bytes wrapping inside bank 0.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::doDC(KX1& kx1) {
    const uint16_t a = kx1operands::fetch16<Latch::Yes>(kx1);
    const uint32_t target = kx1operands::load24<Latch::No>(kx1, a);
    jumpInBank(kx1, uint8_t(target >> 16), uint16_t(target));
}
KMRD_KX1_ROWS(DC)

// JSR abs: no bank is pushed nor corrected, so an operand fetch that carried pushes $FFFF and the call
// continues in the next bank.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::do20(KX1& kx1) {
    const uint16_t target = kx1operands::fetch16<Latch::No>(kx1);
    push16(kx1, uint16_t(kx1.pc - 1));
    setProgramWord(kx1, uint32_t(kx1.pbr) << 16 | target);
    kx1.cycles += int32_t(kx1.io);
}
KMRD_KX1_ROWS(20)

// JSR (abs,X): the pointer is read before the return address is pushed.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::doFC(KX1& kx1) {
    const uint16_t target = indexedProgramPointer(kx1);
    push16(kx1, uint16_t(kx1.pc - 1));
    setProgramWord(kx1, uint32_t(kx1.pbr) << 16 | target);
    kx1.cycles += int32_t(kx1.io);
}
KMRD_KX1_ROWS(FC)

// JSL: pushes the address of its last operand byte with the bank that byte lies in.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::do22(KX1& kx1) {
    const uint32_t target = kx1operands::fetch24<Latch::No>(kx1);
    const uint32_t last = ((uint32_t(kx1.pbr) << 16) | kx1.pc) - 1;
    push24(kx1, uint8_t(last >> 16), uint16_t(last));
    jumpInBank(kx1, uint8_t(target >> 16), uint16_t(target));
    kx1.cycles += int32_t(kx1.io);
}
KMRD_KX1_ROWS(22)

// RTS: stepping the word back first undoes an opcode fetch that carried, so the return stays in the
// bank holding the RTS.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::do60(KX1& kx1) {
    const uint32_t word = ((uint32_t(kx1.pbr) << 16) | kx1.pc) - 1;
    setProgramWord(kx1, (word & 0xFFFF0000) | uint16_t(pull16(kx1) + 1));
    kx1.cycles += 3 * int32_t(kx1.io);
}
KMRD_KX1_ROWS(60)

// RTL: the return address wraps inside the pulled bank.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::do6B(KX1& kx1) {
    const uint32_t pulled = pull24(kx1);
    jumpInBank(kx1, uint8_t(pulled >> 16), uint16_t(pulled + 1));
    kx1.cycles += 2 * int32_t(kx1.io);
}
KMRD_KX1_ROWS(6B)

}  // namespace KMRD
