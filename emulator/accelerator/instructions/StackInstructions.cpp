// Pushes and pulls: PHA, PHB, PHD, PHK, PHP, PHX, PHY, PLA, PLB, PLD, PLX and PLY as rows of one
// member table (the direction, the register and the width it moves), then PEA, PEI and PER. A push
// costs one internal operation (its writes are free), a pull two besides the time of each pulled
// byte's page; PLP is with the flag operations.

#include <iterator>

#include "emulator/accelerator/KX1Instructions.h"
#include "emulator/accelerator/KX1Operands.h"

namespace KMRD {

namespace {

using kx1operands::Latch;

enum class StackDirection : uint8_t { Push, Pull };
enum class StackedRegister : uint8_t { A, X, Y, DataBank, ProgramBank, Direct, Flags };
enum class StackedWidth : uint8_t { OfA, OfIndex, Byte, Word };

struct StackMember {
    uint8_t opcode;
    StackDirection direction;
    StackedRegister stacked;
    StackedWidth width;
};

// clang-format off
constexpr StackMember kStackMembers[] = {
    {0x48, StackDirection::Push, StackedRegister::A,           StackedWidth::OfA},
    {0xDA, StackDirection::Push, StackedRegister::X,           StackedWidth::OfIndex},
    {0x5A, StackDirection::Push, StackedRegister::Y,           StackedWidth::OfIndex},
    {0x8B, StackDirection::Push, StackedRegister::DataBank,    StackedWidth::Byte},
    {0x4B, StackDirection::Push, StackedRegister::ProgramBank, StackedWidth::Byte},
    {0x0B, StackDirection::Push, StackedRegister::Direct,      StackedWidth::Word},
    {0x08, StackDirection::Push, StackedRegister::Flags,       StackedWidth::Byte},
    {0x68, StackDirection::Pull, StackedRegister::A,           StackedWidth::OfA},
    {0xFA, StackDirection::Pull, StackedRegister::X,           StackedWidth::OfIndex},
    {0x7A, StackDirection::Pull, StackedRegister::Y,           StackedWidth::OfIndex},
    {0xAB, StackDirection::Pull, StackedRegister::DataBank,    StackedWidth::Byte},
    {0x2B, StackDirection::Pull, StackedRegister::Direct,      StackedWidth::Word},
};
// clang-format on
static_assert(std::size(kStackMembers) == 12);

template <StackedWidth W, unsigned Row>
constexpr bool kStackedWide = W == StackedWidth::Word || (W == StackedWidth::OfA && kx1operands::kWideA<Row>) ||
                              (W == StackedWidth::OfIndex && kx1operands::kWideIndex<Row>);

uint16_t stackedValue(KX1& k, StackedRegister r) {
    switch (r) {
        case StackedRegister::A: return k.a;
        case StackedRegister::X: return k.x;
        case StackedRegister::Y: return k.y;
        case StackedRegister::DataBank: return k.dbr;
        case StackedRegister::ProgramBank: return uint8_t(k.pbr);
        case StackedRegister::Direct: return k.d;
        case StackedRegister::Flags: break;
    }
    return KX1_CPU65816<KX1Core>::getP(k);  // bits 4 and 5 on in emulation mode
}

// A pulled byte replaces the low byte of A, X or Y (the high byte stays); DBR and D take the value
// whole, and D brings its direct-page penalties.
template <StackedRegister R, bool Wide>
[[gnu::always_inline]] inline void storePulled(KX1& k, uint16_t value) {
    using Cpu = KX1_CPU65816<KX1Core>;
    if constexpr (R == StackedRegister::DataBank) {
        k.dbr = uint8_t(value);
    } else if constexpr (R == StackedRegister::Direct) {
        Cpu::setDirectPage(k, value);
    } else {
        uint16_t& target = R == StackedRegister::A ? k.a : R == StackedRegister::X ? k.x : k.y;
        target = Wide ? value : uint16_t((target & 0xFF00) | value);
    }
}

template <StackMember M, unsigned Row>
[[gnu::always_inline]] inline void runStackMember(KX1& k) {
    using Cpu = KX1_CPU65816<KX1Core>;
    constexpr bool wide = kStackedWide<M.width, Row>;
    if constexpr (M.direction == StackDirection::Push) {
        if constexpr (wide)
            Cpu::push16(k, stackedValue(k, M.stacked));
        else
            Cpu::push8(k, uint8_t(stackedValue(k, M.stacked)));
        k.cycles += int32_t(k.io);
    } else {
        uint16_t value;
        if constexpr (wide) {
            value = Cpu::pull16(k);
        } else {
            value = Cpu::pull8(k);
            keepStackInPageOne(k);
        }
        storePulled<M.stacked, wide>(k, value);
        kx1operands::setResultFlags<wide>(k, value);
        k.cycles += 2 * int32_t(k.io);
    }
}

}  // namespace

#define KMRD_KX1_STACK(op)                                                      \
    template <unsigned Row>                                                     \
    void KX1_CPU65816<KX1Core>::do##op(KX1& kx1) {                              \
        runStackMember<familyMember(kStackMembers, 0x##op), Row>(kx1);          \
    }                                                                           \
    KMRD_KX1_ROWS(op)

KMRD_KX1_STACK(08)
KMRD_KX1_STACK(0B)
KMRD_KX1_STACK(2B)
KMRD_KX1_STACK(48)
KMRD_KX1_STACK(4B)
KMRD_KX1_STACK(5A)
KMRD_KX1_STACK(68)
KMRD_KX1_STACK(7A)
KMRD_KX1_STACK(8B)
KMRD_KX1_STACK(AB)
KMRD_KX1_STACK(DA)
KMRD_KX1_STACK(FA)

#undef KMRD_KX1_STACK

// PEA: the operand word itself; no internal operation.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::doF4(KX1& kx1) {
    push16(kx1, kx1operands::fetch16<Latch::No>(kx1));
}
KMRD_KX1_ROWS(F4)

// PEI: the word at D + d (wrapping in bank 0; a pointer at $00:FFFF takes its high byte from
// $01:0000), with d latched.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::doD4(KX1& kx1) {
    const uint8_t d = kx1operands::fetch8<Latch::Yes>(kx1);
    push16(kx1, kx1operands::load16<Latch::No>(kx1, uint16_t(kx1.d + d)));
    kx1.cycles += int32_t(kx1.dpPenalty);
}
KMRD_KX1_ROWS(D4)

// PER: the operand word added to the PC after it, inside the program bank.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::do62(KX1& kx1) {
    const uint16_t offset = kx1operands::fetch16<Latch::No>(kx1);
    push16(kx1, uint16_t(kx1.pc + offset));
    kx1.cycles += int32_t(kx1.io);
}
KMRD_KX1_ROWS(62)

}  // namespace KMRD
