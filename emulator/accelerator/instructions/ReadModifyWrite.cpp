// Read-modify-write: the shifts and rotates, the increments and decrements, TSB and TRB. Each opcode
// is one row of the member table (the operation and its form). The register forms work on A at the
// accumulator's width or on X and Y at the index width and charge one internal operation; the memory
// forms read the operand at A's width, charge the modify step, and always write the result back, low
// byte first, through the ordinary bus (so a register page sees both reads, then both writes).

#include <iterator>

#include "emulator/accelerator/KX1Instructions.h"
#include "emulator/accelerator/KX1Operands.h"

namespace KMRD {

namespace {

using kx1operands::Latch;
using kx1operands::Mode;

enum class ModifyOperation : uint8_t {
    ShiftLeft,
    ShiftRight,
    RotateLeft,
    RotateRight,
    Increment,
    Decrement,
    TestAndSet,
    TestAndReset,
};

// On A, X or Y: the register forms; the others are the memory modes.
enum class ModifyForm : uint8_t { OnA, OnX, OnY, OnDirect, OnDirectX, OnAbsolute, OnAbsoluteX };

struct ModifyMember {
    uint8_t opcode;
    ModifyOperation operation;
    ModifyForm form;
};

using enum ModifyOperation;
using enum ModifyForm;

// clang-format off
constexpr ModifyMember kModifyMembers[] = {
    {0x0A, ShiftLeft,    OnA}, {0x06, ShiftLeft,    OnDirect}, {0x16, ShiftLeft,    OnDirectX},
    {0x0E, ShiftLeft,    OnAbsolute}, {0x1E, ShiftLeft,    OnAbsoluteX},
    {0x4A, ShiftRight,   OnA}, {0x46, ShiftRight,   OnDirect}, {0x56, ShiftRight,   OnDirectX},
    {0x4E, ShiftRight,   OnAbsolute}, {0x5E, ShiftRight,   OnAbsoluteX},
    {0x2A, RotateLeft,   OnA}, {0x26, RotateLeft,   OnDirect}, {0x36, RotateLeft,   OnDirectX},
    {0x2E, RotateLeft,   OnAbsolute}, {0x3E, RotateLeft,   OnAbsoluteX},
    {0x6A, RotateRight,  OnA}, {0x66, RotateRight,  OnDirect}, {0x76, RotateRight,  OnDirectX},
    {0x6E, RotateRight,  OnAbsolute}, {0x7E, RotateRight,  OnAbsoluteX},
    {0x1A, Increment,    OnA}, {0xE6, Increment,    OnDirect}, {0xF6, Increment,    OnDirectX},
    {0xEE, Increment,    OnAbsolute}, {0xFE, Increment,    OnAbsoluteX},
    {0x3A, Decrement,    OnA}, {0xC6, Decrement,    OnDirect}, {0xD6, Decrement,    OnDirectX},
    {0xCE, Decrement,    OnAbsolute}, {0xDE, Decrement,    OnAbsoluteX},
    {0x04, TestAndSet,   OnDirect}, {0x0C, TestAndSet,   OnAbsolute},
    {0x14, TestAndReset, OnDirect}, {0x1C, TestAndReset, OnAbsolute},
    {0xE8, Increment,    OnX}, {0xC8, Increment,    OnY},
    {0xCA, Decrement,    OnX}, {0x88, Decrement,    OnY},
};
// clang-format on
static_assert(std::size(kModifyMembers) == 38);

// The result of the operation on m at the width, with C, N and Z as it sets them (TSB and TRB set Z
// alone, from m AND A before the write).
template <ModifyOperation Op, bool Wide>
[[gnu::always_inline]] inline uint16_t modify(KX1& k, uint16_t m) {
    constexpr uint16_t mask = Wide ? 0xFFFF : 0xFF;
    constexpr int top = Wide ? 15 : 7;
    m &= mask;
    uint16_t r;
    if constexpr (Op == TestAndSet || Op == TestAndReset) {
        k.flagZ = (m & k.a & mask) == 0;
        k.pDirty = 1;
        return Op == TestAndSet ? uint16_t(m | (k.a & mask)) : uint16_t(m & ~k.a & mask);
    } else if constexpr (Op == ShiftLeft || Op == RotateLeft) {
        const uint16_t in = Op == RotateLeft ? k.flagC : 0;
        k.flagC = uint8_t(m >> top);
        r = uint16_t((m << 1 | in) & mask);
    } else if constexpr (Op == ShiftRight || Op == RotateRight) {
        const uint16_t in = Op == RotateRight ? uint16_t(k.flagC << top) : 0;
        k.flagC = uint8_t(m & 1);
        r = uint16_t(m >> 1 | in);
    } else if constexpr (Op == Increment) {
        r = uint16_t((m + 1) & mask);
    } else {
        r = uint16_t((m - 1) & mask);
    }
    kx1operands::setResultFlags<Wide>(k, r);
    return r;
}

// The memory forms' addressing: the latching operand fetch, and the modify step. Direct page pays it
// in the main CPU's internal-operation time (the indexed penalty in place of the plain one), except ROL.
template <ModifyMember M>
[[gnu::always_inline]] inline uint32_t modifyAddress(KX1& k) {
    if constexpr (M.form == OnDirect && M.operation != RotateLeft) {
        const uint8_t d = kx1operands::fetch8<Latch::Yes>(k);
        k.cycles += int32_t(k.dpIndexPenalty);
        return uint16_t(k.d + d);
    } else {
        constexpr Mode mode = M.form == OnDirect    ? Mode::Direct
                              : M.form == OnDirectX ? Mode::DirectX
                              : M.form == OnAbsolute ? Mode::Absolute
                                                     : Mode::AbsoluteX;
        const uint32_t ea = kx1operands::effectiveAddress<mode, Latch::Yes>(k);
        k.cycles += int32_t(k.io);
        return ea;
    }
}

template <ModifyMember M, unsigned Row>
[[gnu::always_inline]] inline void runModify(KX1& k) {
    if constexpr (M.form == OnA || M.form == OnX || M.form == OnY) {
        constexpr bool wide = M.form == OnA ? kx1operands::kWideA<Row> : kx1operands::kWideIndex<Row>;
        uint16_t& reg = M.form == OnA ? k.a : M.form == OnX ? k.x : k.y;
        const uint16_t r = modify<M.operation, wide>(k, reg);
        reg = wide ? r : uint16_t((reg & 0xFF00) | r);
        k.cycles += int32_t(k.io);
    } else {
        constexpr bool wide = kx1operands::kWideA<Row>;
        const uint32_t ea = modifyAddress<M>(k);
        const uint16_t m = kx1operands::readData<wide>(k, ea);
        kx1operands::writeData<wide>(k, ea, modify<M.operation, wide>(k, m));
    }
}

}  // namespace

#define KMRD_KX1_MODIFY(op)                                          \
    template <unsigned Row>                                          \
    void KX1_CPU65816<KX1Core>::do##op(KX1& kx1) {                   \
        runModify<familyMember(kModifyMembers, 0x##op), Row>(kx1);   \
    }                                                                \
    KMRD_KX1_ROWS(op)

KMRD_KX1_MODIFY(0A)
KMRD_KX1_MODIFY(06)
KMRD_KX1_MODIFY(16)
KMRD_KX1_MODIFY(0E)
KMRD_KX1_MODIFY(1E)
KMRD_KX1_MODIFY(4A)
KMRD_KX1_MODIFY(46)
KMRD_KX1_MODIFY(56)
KMRD_KX1_MODIFY(4E)
KMRD_KX1_MODIFY(5E)
KMRD_KX1_MODIFY(2A)
KMRD_KX1_MODIFY(26)
KMRD_KX1_MODIFY(36)
KMRD_KX1_MODIFY(2E)
KMRD_KX1_MODIFY(3E)
KMRD_KX1_MODIFY(6A)
KMRD_KX1_MODIFY(66)
KMRD_KX1_MODIFY(76)
KMRD_KX1_MODIFY(6E)
KMRD_KX1_MODIFY(7E)
KMRD_KX1_MODIFY(1A)
KMRD_KX1_MODIFY(E6)
KMRD_KX1_MODIFY(F6)
KMRD_KX1_MODIFY(EE)
KMRD_KX1_MODIFY(FE)
KMRD_KX1_MODIFY(3A)
KMRD_KX1_MODIFY(C6)
KMRD_KX1_MODIFY(D6)
KMRD_KX1_MODIFY(CE)
KMRD_KX1_MODIFY(DE)
KMRD_KX1_MODIFY(04)
KMRD_KX1_MODIFY(0C)
KMRD_KX1_MODIFY(14)
KMRD_KX1_MODIFY(1C)
KMRD_KX1_MODIFY(E8)
KMRD_KX1_MODIFY(C8)
KMRD_KX1_MODIFY(CA)
KMRD_KX1_MODIFY(88)

#undef KMRD_KX1_MODIFY

}  // namespace KMRD
