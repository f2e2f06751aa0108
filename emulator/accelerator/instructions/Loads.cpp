// Loads: LDA, LDX and LDY in every addressing mode. Each opcode is one row of the member table (its
// addressing mode, whether the mode's latching form is used, and the register loaded); one template
// runs a row in a width-mode row, which alone decides the register's width.

#include <iterator>

#include "emulator/accelerator/KX1Instructions.h"
#include "emulator/accelerator/KX1Operands.h"

namespace KMRD {

namespace {

using kx1operands::Latch;
using kx1operands::Mode;

enum class LoadedRegister : uint8_t { A, X, Y };

struct LoadMember {
    uint8_t opcode;
    Mode mode;
    Latch latch;  // the latching form of the mode; immediates never latch
    LoadedRegister loaded;
};

// clang-format off
constexpr LoadMember kLoadMembers[] = {
    {0xA9, Mode::Immediate,              Latch::No,  LoadedRegister::A},
    {0xA5, Mode::Direct,                 Latch::Yes, LoadedRegister::A},
    {0xB5, Mode::DirectX,                Latch::Yes, LoadedRegister::A},
    {0xA1, Mode::DirectIndexedIndirect,  Latch::Yes, LoadedRegister::A},
    {0xB2, Mode::DirectIndirect,         Latch::No,  LoadedRegister::A},  // leaves d latched
    {0xB1, Mode::DirectIndirectY,        Latch::Yes, LoadedRegister::A},
    {0xA7, Mode::DirectIndirectLong,     Latch::Yes, LoadedRegister::A},
    {0xB7, Mode::DirectIndirectLongY,    Latch::Yes, LoadedRegister::A},
    {0xAD, Mode::Absolute,               Latch::Yes, LoadedRegister::A},
    {0xBD, Mode::AbsoluteX,              Latch::Yes, LoadedRegister::A},
    {0xB9, Mode::AbsoluteY,              Latch::Yes, LoadedRegister::A},
    {0xAF, Mode::Long,                   Latch::Yes, LoadedRegister::A},
    {0xBF, Mode::LongX,                  Latch::Yes, LoadedRegister::A},
    {0xA3, Mode::StackRelative,          Latch::Yes, LoadedRegister::A},
    {0xB3, Mode::StackRelativeIndirectY, Latch::Yes, LoadedRegister::A},
    {0xA2, Mode::Immediate,              Latch::No,  LoadedRegister::X},
    {0xA6, Mode::Direct,                 Latch::Yes, LoadedRegister::X},
    {0xB6, Mode::DirectY,                Latch::Yes, LoadedRegister::X},
    {0xAE, Mode::Absolute,               Latch::Yes, LoadedRegister::X},
    {0xBE, Mode::AbsoluteY,              Latch::Yes, LoadedRegister::X},
    {0xA0, Mode::Immediate,              Latch::No,  LoadedRegister::Y},
    {0xA4, Mode::Direct,                 Latch::Yes, LoadedRegister::Y},
    {0xB4, Mode::DirectX,                Latch::Yes, LoadedRegister::Y},
    {0xAC, Mode::Absolute,               Latch::Yes, LoadedRegister::Y},
    {0xBC, Mode::AbsoluteX,              Latch::Yes, LoadedRegister::Y},
};
// clang-format on
static_assert(std::size(kLoadMembers) == 25);

uint16_t& loadedRegister(KX1& k, LoadedRegister r) {
    return r == LoadedRegister::A ? k.a : r == LoadedRegister::X ? k.x : k.y;
}

// The value, then the register (an 8-bit load keeps the high byte), N and Z from the loaded width.
template <LoadMember M, unsigned Row>
[[gnu::always_inline]] inline void runLoad(KX1& k) {
    constexpr bool wide =
        M.loaded == LoadedRegister::A ? kx1operands::kWideA<Row> : kx1operands::kWideIndex<Row>;
    const uint16_t value = kx1operands::readOperand<M.mode, M.latch, wide>(k);
    uint16_t& target = loadedRegister(k, M.loaded);
    target = wide ? value : uint16_t((target & 0xFF00) | value);
    kx1operands::setResultFlags<wide>(k, value);
}

}  // namespace

#define KMRD_KX1_LOAD(op)                                  \
    template <unsigned Row>                                \
    void KX1_CPU65816<KX1Core>::do##op(KX1& kx1) {         \
        runLoad<familyMember(kLoadMembers, 0x##op), Row>(kx1);             \
    }                                                      \
    KMRD_KX1_ROWS(op)

KMRD_KX1_LOAD(A0)
KMRD_KX1_LOAD(A1)
KMRD_KX1_LOAD(A2)
KMRD_KX1_LOAD(A3)
KMRD_KX1_LOAD(A4)
KMRD_KX1_LOAD(A5)
KMRD_KX1_LOAD(A6)
KMRD_KX1_LOAD(A7)
KMRD_KX1_LOAD(A9)
KMRD_KX1_LOAD(AC)
KMRD_KX1_LOAD(AD)
KMRD_KX1_LOAD(AE)
KMRD_KX1_LOAD(AF)
KMRD_KX1_LOAD(B1)
KMRD_KX1_LOAD(B2)
KMRD_KX1_LOAD(B3)
KMRD_KX1_LOAD(B4)
KMRD_KX1_LOAD(B5)
KMRD_KX1_LOAD(B6)
KMRD_KX1_LOAD(B7)
KMRD_KX1_LOAD(B9)
KMRD_KX1_LOAD(BC)
KMRD_KX1_LOAD(BD)
KMRD_KX1_LOAD(BE)
KMRD_KX1_LOAD(BF)

#undef KMRD_KX1_LOAD

}  // namespace KMRD
