// Stores: STA, STX, STY and STZ in every addressing mode. Each opcode is one row of the member table
// (its addressing mode, whether the mode's latching form is used, and the register stored); one
// template runs a row in a width-mode row, which alone decides the width written. The write itself
// is free; where its bytes go is the bus's business.

#include <iterator>

#include "emulator/accelerator/KX1Instructions.h"
#include "emulator/accelerator/KX1Operands.h"

namespace KMRD {

namespace {

using kx1operands::Latch;
using kx1operands::Mode;

enum class StoredRegister : uint8_t { A, X, Y, Zero };  // Zero: STZ, as wide as A

struct StoreMember {
    uint8_t opcode;
    Mode mode;
    Latch latch;
    StoredRegister stored;
};

// clang-format off
constexpr StoreMember kStoreMembers[] = {
    {0x85, Mode::Direct,                 Latch::No,  StoredRegister::A},
    {0x95, Mode::DirectX,                Latch::No,  StoredRegister::A},
    {0x81, Mode::DirectIndexedIndirect,  Latch::No,  StoredRegister::A},  // leaves d latched
    {0x92, Mode::DirectIndirect,         Latch::No,  StoredRegister::A},  // leaves d latched
    {0x91, Mode::DirectIndirectY,        Latch::No,  StoredRegister::A},  // leaves d latched
    {0x87, Mode::DirectIndirectLong,     Latch::No,  StoredRegister::A},  // leaves d latched
    {0x97, Mode::DirectIndirectLongY,    Latch::Yes, StoredRegister::A},
    {0x8D, Mode::Absolute,               Latch::Yes, StoredRegister::A},
    {0x9D, Mode::AbsoluteX,              Latch::No,  StoredRegister::A},
    {0x99, Mode::AbsoluteY,              Latch::No,  StoredRegister::A},
    {0x8F, Mode::Long,                   Latch::No,  StoredRegister::A},
    {0x9F, Mode::LongX,                  Latch::No,  StoredRegister::A},
    {0x83, Mode::StackRelative,          Latch::No,  StoredRegister::A},
    {0x93, Mode::StackRelativeIndirectY, Latch::No,  StoredRegister::A},  // leaves d latched
    {0x86, Mode::Direct,                 Latch::No,  StoredRegister::X},
    {0x96, Mode::DirectY,                Latch::No,  StoredRegister::X},
    {0x8E, Mode::Absolute,               Latch::Yes, StoredRegister::X},
    {0x84, Mode::Direct,                 Latch::No,  StoredRegister::Y},
    {0x94, Mode::DirectX,                Latch::No,  StoredRegister::Y},
    {0x8C, Mode::Absolute,               Latch::Yes, StoredRegister::Y},
    {0x64, Mode::Direct,                 Latch::No,  StoredRegister::Zero},
    {0x74, Mode::DirectX,                Latch::No,  StoredRegister::Zero},
    {0x9C, Mode::Absolute,               Latch::No,  StoredRegister::Zero},
    {0x9E, Mode::AbsoluteX,              Latch::No,  StoredRegister::Zero},
};
// clang-format on
static_assert(std::size(kStoreMembers) == 24);

uint16_t storedValue(const KX1& k, StoredRegister r) {
    switch (r) {
        case StoredRegister::A: return k.a;
        case StoredRegister::X: return k.x;
        case StoredRegister::Y: return k.y;
        case StoredRegister::Zero: break;
    }
    return 0;
}

template <StoreMember M, unsigned Row>
[[gnu::always_inline]] inline void runStore(KX1& k) {
    constexpr bool indexWidth = M.stored == StoredRegister::X || M.stored == StoredRegister::Y;
    constexpr bool wide = indexWidth ? kx1operands::kWideIndex<Row> : kx1operands::kWideA<Row>;
    const uint32_t address = kx1operands::effectiveAddress<M.mode, M.latch>(k);
    kx1operands::writeData<wide>(k, address, storedValue(k, M.stored));
}

}  // namespace

#define KMRD_KX1_STORE(op)                                 \
    template <unsigned Row>                                \
    void KX1_CPU65816<KX1Core>::do##op(KX1& kx1) {         \
        runStore<familyMember(kStoreMembers, 0x##op), Row>(kx1);           \
    }                                                      \
    KMRD_KX1_ROWS(op)

KMRD_KX1_STORE(64)
KMRD_KX1_STORE(74)
KMRD_KX1_STORE(81)
KMRD_KX1_STORE(83)
KMRD_KX1_STORE(84)
KMRD_KX1_STORE(85)
KMRD_KX1_STORE(86)
KMRD_KX1_STORE(87)
KMRD_KX1_STORE(8C)
KMRD_KX1_STORE(8D)
KMRD_KX1_STORE(8E)
KMRD_KX1_STORE(8F)
KMRD_KX1_STORE(91)
KMRD_KX1_STORE(92)
KMRD_KX1_STORE(93)
KMRD_KX1_STORE(94)
KMRD_KX1_STORE(95)
KMRD_KX1_STORE(96)
KMRD_KX1_STORE(97)
KMRD_KX1_STORE(99)
KMRD_KX1_STORE(9C)
KMRD_KX1_STORE(9D)
KMRD_KX1_STORE(9E)
KMRD_KX1_STORE(9F)

#undef KMRD_KX1_STORE

}  // namespace KMRD
