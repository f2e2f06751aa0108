// Register transfers and flag operations: the transfers and the single-flag instructions as rows of
// member tables, then XBA, REP, SEP, PLP and XCE. REP, SEP, PLP and XCE recompute the width mode, so
// the next instruction runs in its new row.

#include <iterator>

#include "emulator/accelerator/KX1Instructions.h"
#include "emulator/accelerator/KX1Operands.h"

namespace KMRD {

namespace {

using kx1operands::Latch;

enum class MovedRegister : uint8_t { A, X, Y, S, D };
// The width of a transfer: that of its destination index or A, or always 16 bits (TCS, TSC, TCD, TDC).
enum class TransferWidth : uint8_t { OfA, OfIndex, Word };

struct TransferMember {
    uint8_t opcode;
    MovedRegister from;
    MovedRegister to;
    TransferWidth width;
};

// clang-format off
constexpr TransferMember kTransferMembers[] = {
    {0xAA, MovedRegister::A, MovedRegister::X, TransferWidth::OfIndex},  // TAX
    {0xA8, MovedRegister::A, MovedRegister::Y, TransferWidth::OfIndex},  // TAY
    {0x8A, MovedRegister::X, MovedRegister::A, TransferWidth::OfA},      // TXA
    {0x98, MovedRegister::Y, MovedRegister::A, TransferWidth::OfA},      // TYA
    {0x9B, MovedRegister::X, MovedRegister::Y, TransferWidth::OfIndex},  // TXY
    {0xBB, MovedRegister::Y, MovedRegister::X, TransferWidth::OfIndex},  // TYX
    {0xBA, MovedRegister::S, MovedRegister::X, TransferWidth::OfIndex},  // TSX
    {0x9A, MovedRegister::X, MovedRegister::S, TransferWidth::OfIndex},  // TXS
    {0x1B, MovedRegister::A, MovedRegister::S, TransferWidth::Word},     // TCS
    {0x3B, MovedRegister::S, MovedRegister::A, TransferWidth::Word},     // TSC
    {0x5B, MovedRegister::A, MovedRegister::D, TransferWidth::Word},     // TCD
    {0x7B, MovedRegister::D, MovedRegister::A, TransferWidth::Word},     // TDC
};
// clang-format on
static_assert(std::size(kTransferMembers) == 12);

uint16_t& movedRegister(KX1& k, MovedRegister r) {
    switch (r) {
        case MovedRegister::A: return k.a;
        case MovedRegister::X: return k.x;
        case MovedRegister::Y: return k.y;
        case MovedRegister::S: return k.s;
        case MovedRegister::D: break;
    }
    return k.d;
}

// A narrow transfer replaces the destination's low byte only (TXS included: S keeps its high byte,
// also in emulation mode, where TCS too may leave S outside page 1 until the next push or pull).
template <TransferMember M, unsigned Row>
[[gnu::always_inline]] inline void runTransfer(KX1& k) {
    constexpr bool wide = M.width == TransferWidth::Word ||
                          (M.width == TransferWidth::OfA && kx1operands::kWideA<Row>) ||
                          (M.width == TransferWidth::OfIndex && kx1operands::kWideIndex<Row>);
    const uint16_t source = movedRegister(k, M.from);
    uint16_t& target = movedRegister(k, M.to);
    target = wide ? source : uint16_t((target & 0xFF00) | (source & 0xFF));
    if constexpr (M.to == MovedRegister::D) KX1_CPU65816<KX1Core>::setDirectPage(k, target);
    if constexpr (M.to != MovedRegister::S) kx1operands::setResultFlags<wide>(k, target);
    k.cycles += int32_t(k.io);
}

struct FlagMember {
    uint8_t opcode;
    uint8_t KX1::*flag;
    uint8_t value;
};

// clang-format off
constexpr FlagMember kFlagMembers[] = {
    {0x18, &KX1::flagC, 0},  // CLC
    {0x38, &KX1::flagC, 1},  // SEC
    {0xD8, &KX1::flagD, 0},  // CLD
    {0xF8, &KX1::flagD, 1},  // SED
    {0x58, &KX1::flagI, 0},  // CLI: a pending interrupt waits for the interrupt counters
    {0x78, &KX1::flagI, 1},  // SEI
    {0xB8, &KX1::flagV, 0},  // clear overflow
};
// clang-format on
static_assert(std::size(kFlagMembers) == 7);

template <FlagMember M>
[[gnu::always_inline]] inline void runFlagMember(KX1& k) {
    k.*M.flag = M.value;
    k.pDirty = 1;
    k.cycles += int32_t(k.io);
}

// Bits 4 and 5 of P: X and M, the bits that REP and SEP may change by their shortcut.
constexpr uint8_t kWidthBits = 0x30;

}  // namespace

#define KMRD_KX1_TRANSFER(op)                                                   \
    template <unsigned Row>                                                     \
    void KX1_CPU65816<KX1Core>::do##op(KX1& kx1) {                              \
        runTransfer<familyMember(kTransferMembers, 0x##op), Row>(kx1);          \
    }                                                                           \
    KMRD_KX1_ROWS(op)

KMRD_KX1_TRANSFER(1B)
KMRD_KX1_TRANSFER(3B)
KMRD_KX1_TRANSFER(5B)
KMRD_KX1_TRANSFER(7B)
KMRD_KX1_TRANSFER(8A)
KMRD_KX1_TRANSFER(98)
KMRD_KX1_TRANSFER(9A)
KMRD_KX1_TRANSFER(9B)
KMRD_KX1_TRANSFER(A8)
KMRD_KX1_TRANSFER(AA)
KMRD_KX1_TRANSFER(BA)
KMRD_KX1_TRANSFER(BB)

#undef KMRD_KX1_TRANSFER

#define KMRD_KX1_FLAG(op)                                                       \
    template <unsigned Row>                                                     \
    void KX1_CPU65816<KX1Core>::do##op(KX1& kx1) {                              \
        runFlagMember<familyMember(kFlagMembers, 0x##op)>(kx1);                 \
    }                                                                           \
    KMRD_KX1_ROWS(op)

KMRD_KX1_FLAG(18)
KMRD_KX1_FLAG(38)
KMRD_KX1_FLAG(58)
KMRD_KX1_FLAG(78)
KMRD_KX1_FLAG(B8)
KMRD_KX1_FLAG(D8)
KMRD_KX1_FLAG(F8)

#undef KMRD_KX1_FLAG

// XBA: N and Z from the new low byte.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::doEB(KX1& kx1) {
    kx1.a = uint16_t(kx1.a << 8 | kx1.a >> 8);
    kx1operands::setResultFlags<false>(kx1, kx1.a);
    kx1.cycles += 2 * int32_t(kx1.io);
}
KMRD_KX1_ROWS(EB)

// REP: a mask with bits outside M and X unpacks the whole P again; M and X alone only change their
// bytes, in emulation mode too (the row stays 2 until XCE leaves it). XH and YH stay.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::doC2(KX1& kx1) {
    const uint8_t mask = kx1operands::fetch8<Latch::No>(kx1);
    if (mask & ~kWidthBits) {
        setP(kx1, uint8_t(getP(kx1) & ~mask));
    } else {
        if (mask & 0x20) kx1.flagM = 0;
        if (mask & 0x10) kx1.flagX = 0;
        kx1.pDirty = 1;
        updateMode(kx1);
    }
    kx1.cycles += int32_t(kx1.io);
}
KMRD_KX1_ROWS(C2)

// SEP: as REP, setting; then 8-bit index registers lose their high bytes, whatever the mask was.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::doE2(KX1& kx1) {
    const uint8_t mask = kx1operands::fetch8<Latch::No>(kx1);
    if (mask & ~kWidthBits) {
        setP(kx1, uint8_t(getP(kx1) | mask));
    } else {
        if (mask & 0x20) kx1.flagM = 1;
        if (mask & 0x10) kx1.flagX = 1;
        kx1.pDirty = 1;
        updateMode(kx1);
    }
    clearNarrowIndexHighBytes(kx1);
    kx1.cycles += int32_t(kx1.io);
}
KMRD_KX1_ROWS(E2)

// PLP: M and X take bits 5 and 4 of the pulled byte (in emulation mode too, where the row stays 2).
template <unsigned Row>
void KX1_CPU65816<KX1Core>::do28(KX1& kx1) {
    pullStatus(kx1);
    kx1.cycles += 2 * int32_t(kx1.io);
}
KMRD_KX1_ROWS(28)

// XCE: emulation mode sets M and X, puts S back in page 1 and clears XH and YH, as the main CPU does
// (the indexed modes add the whole index, so an 8-bit X must not carry an old high byte into them);
// native mode starts with the widths of the M and X bytes.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::doFB(KX1& kx1) {
    const uint8_t carry = kx1.flagC;
    kx1.flagC = kx1.flagE;
    kx1.flagE = carry;
    if (kx1.flagE) {
        kx1.flagM = 1;
        kx1.flagX = 1;
        keepStackInPageOne(kx1);
    }
    kx1.pDirty = 1;
    updateMode(kx1);
    clearNarrowIndexHighBytes(kx1);
    kx1.cycles += int32_t(kx1.io);
}
KMRD_KX1_ROWS(FB)

}  // namespace KMRD
