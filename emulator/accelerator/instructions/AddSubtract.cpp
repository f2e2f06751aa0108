// Add and subtract with carry: ADC and SBC in their fifteen addressing modes, binary and decimal. Each
// opcode is one row of the member table (the operation, its addressing mode and whether the mode's
// latching form is used); the width-mode row alone decides the accumulator's width. The digit and
// overflow rules are the main CPU's (emulator/cpu/AddSubtractRules.h).

#include <iterator>

#include "emulator/accelerator/KX1Instructions.h"
#include "emulator/accelerator/KX1Operands.h"
#include "emulator/cpu/AddSubtractRules.h"

namespace KMRD {

namespace {

using kx1operands::Latch;
using kx1operands::Mode;

enum class AddSubtractOperation : uint8_t { Add, Subtract };

struct AddSubtractMember {
    uint8_t opcode;
    AddSubtractOperation operation;
    Mode mode;
    Latch latch;  // the latching form of the mode; immediates never latch
};

constexpr AddSubtractOperation kAddition = AddSubtractOperation::Add;
constexpr AddSubtractOperation kSubtraction = AddSubtractOperation::Subtract;

// clang-format off
constexpr AddSubtractMember kAddSubtractMembers[] = {
    {0x61, kAddition,    Mode::DirectIndexedIndirect,  Latch::Yes},
    {0x63, kAddition,    Mode::StackRelative,          Latch::Yes},
    {0x65, kAddition,    Mode::Direct,                 Latch::Yes},
    {0x67, kAddition,    Mode::DirectIndirectLong,     Latch::Yes},
    {0x69, kAddition,    Mode::Immediate,              Latch::No},
    {0x6D, kAddition,    Mode::Absolute,               Latch::Yes},
    {0x6F, kAddition,    Mode::Long,                   Latch::Yes},
    {0x71, kAddition,    Mode::DirectIndirectY,        Latch::Yes},
    {0x72, kAddition,    Mode::DirectIndirect,         Latch::Yes},
    {0x73, kAddition,    Mode::StackRelativeIndirectY, Latch::Yes},
    {0x75, kAddition,    Mode::DirectX,                Latch::Yes},
    {0x77, kAddition,    Mode::DirectIndirectLongY,    Latch::Yes},
    {0x79, kAddition,    Mode::AbsoluteY,              Latch::Yes},
    {0x7D, kAddition,    Mode::AbsoluteX,              Latch::Yes},
    {0x7F, kAddition,    Mode::LongX,                  Latch::Yes},
    {0xE1, kSubtraction, Mode::DirectIndexedIndirect,  Latch::Yes},
    {0xE3, kSubtraction, Mode::StackRelative,          Latch::Yes},
    {0xE5, kSubtraction, Mode::Direct,                 Latch::Yes},
    {0xE7, kSubtraction, Mode::DirectIndirectLong,     Latch::Yes},
    {0xE9, kSubtraction, Mode::Immediate,              Latch::No},
    {0xED, kSubtraction, Mode::Absolute,               Latch::Yes},
    {0xEF, kSubtraction, Mode::Long,                   Latch::Yes},
    {0xF1, kSubtraction, Mode::DirectIndirectY,        Latch::Yes},
    {0xF2, kSubtraction, Mode::DirectIndirect,         Latch::Yes},
    {0xF3, kSubtraction, Mode::StackRelativeIndirectY, Latch::Yes},
    {0xF5, kSubtraction, Mode::DirectX,                Latch::Yes},
    {0xF7, kSubtraction, Mode::DirectIndirectLongY,    Latch::Yes},
    {0xF9, kSubtraction, Mode::AbsoluteY,              Latch::Yes},
    {0xFD, kSubtraction, Mode::AbsoluteX,              Latch::Yes},
    {0xFF, kSubtraction, Mode::LongX,                  Latch::Yes},
};
// clang-format on
static_assert(std::size(kAddSubtractMembers) == 30);

// The operation at Bits bits on A: the result and C from the shared rules, N, V and Z from the result
// cut to the width, an 8-bit result into the low byte alone.
template <AddSubtractOperation Op, int Bits>
[[gnu::always_inline]] inline void addOrSubtract(KX1& k, uint32_t a, uint32_t m) {
    constexpr int top = Bits - 1;
    uint32_t carry = k.flagC;
    uint32_t r;
    if constexpr (Op == AddSubtractOperation::Add) {
        r = addsubtract::addWithCarry<Bits>(a, m, carry, k.flagD);
        k.flagV = addsubtract::addOverflow(a, m, r, top);
    } else {
        r = addsubtract::subtractWithBorrow<Bits>(a, m, carry, k.flagD);
        k.flagV = addsubtract::subtractOverflow(a, m, r, top);
    }
    k.flagC = uint8_t(carry);
    if constexpr (Bits == 16)
        k.a = uint16_t(r);
    else
        k.a = uint16_t((k.a & 0xFF00) | (r & 0xFF));
    kx1operands::setResultFlags<Bits == 16>(k, uint16_t(r));
}

// The operand at the accumulator's width (immediate, or read at the mode's address), then the operation.
template <AddSubtractMember M, unsigned Row>
[[gnu::always_inline]] inline void runAddSubtract(KX1& k) {
    constexpr bool wide = kx1operands::kWideA<Row>;
    const uint16_t m = kx1operands::readOperand<M.mode, M.latch, wide>(k);
    if constexpr (wide)
        addOrSubtract<M.operation, 16>(k, k.a, m);
    else
        addOrSubtract<M.operation, 8>(k, k.a & 0xFF, m);
}

}  // namespace

void KX1_CPU65816<KX1Core>::adc8(KX1& kx1, uint8_t a, uint8_t m) { addOrSubtract<kAddition, 8>(kx1, a, m); }
void KX1_CPU65816<KX1Core>::adc16(KX1& kx1, uint16_t a, uint16_t m) { addOrSubtract<kAddition, 16>(kx1, a, m); }
void KX1_CPU65816<KX1Core>::sbc8(KX1& kx1, uint8_t a, uint8_t m) { addOrSubtract<kSubtraction, 8>(kx1, a, m); }
void KX1_CPU65816<KX1Core>::sbc16(KX1& kx1, uint16_t a, uint16_t m) { addOrSubtract<kSubtraction, 16>(kx1, a, m); }

#define KMRD_KX1_ADD_SUBTRACT(op)                                            \
    template <unsigned Row>                                                  \
    void KX1_CPU65816<KX1Core>::do##op(KX1& kx1) {                           \
        runAddSubtract<familyMember(kAddSubtractMembers, 0x##op), Row>(kx1); \
    }                                                                        \
    KMRD_KX1_ROWS(op)

KMRD_KX1_ADD_SUBTRACT(61)
KMRD_KX1_ADD_SUBTRACT(63)
KMRD_KX1_ADD_SUBTRACT(65)
KMRD_KX1_ADD_SUBTRACT(67)
KMRD_KX1_ADD_SUBTRACT(69)
KMRD_KX1_ADD_SUBTRACT(6D)
KMRD_KX1_ADD_SUBTRACT(6F)
KMRD_KX1_ADD_SUBTRACT(71)
KMRD_KX1_ADD_SUBTRACT(72)
KMRD_KX1_ADD_SUBTRACT(73)
KMRD_KX1_ADD_SUBTRACT(75)
KMRD_KX1_ADD_SUBTRACT(77)
KMRD_KX1_ADD_SUBTRACT(79)
KMRD_KX1_ADD_SUBTRACT(7D)
KMRD_KX1_ADD_SUBTRACT(7F)
KMRD_KX1_ADD_SUBTRACT(E1)
KMRD_KX1_ADD_SUBTRACT(E3)
KMRD_KX1_ADD_SUBTRACT(E5)
KMRD_KX1_ADD_SUBTRACT(E7)
KMRD_KX1_ADD_SUBTRACT(E9)
KMRD_KX1_ADD_SUBTRACT(ED)
KMRD_KX1_ADD_SUBTRACT(EF)
KMRD_KX1_ADD_SUBTRACT(F1)
KMRD_KX1_ADD_SUBTRACT(F2)
KMRD_KX1_ADD_SUBTRACT(F3)
KMRD_KX1_ADD_SUBTRACT(F5)
KMRD_KX1_ADD_SUBTRACT(F7)
KMRD_KX1_ADD_SUBTRACT(F9)
KMRD_KX1_ADD_SUBTRACT(FD)
KMRD_KX1_ADD_SUBTRACT(FF)

#undef KMRD_KX1_ADD_SUBTRACT

}  // namespace KMRD
