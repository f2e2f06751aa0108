// Logic operations: AND, ORA and EOR in their fifteen addressing modes. Each opcode is one row of the
// member table (the operation, its addressing mode and whether the mode's latching form is used); the
// width-mode row alone decides the accumulator's width. Only A, N, Z and the latch change.

#include <iterator>

#include "emulator/accelerator/KX1Instructions.h"
#include "emulator/accelerator/KX1Operands.h"

namespace KMRD {

namespace {

using kx1operands::Latch;
using kx1operands::Mode;

enum class LogicOperation : uint8_t { And, Or, ExclusiveOr };

struct LogicMember {
    uint8_t opcode;
    LogicOperation operation;
    Mode mode;
    Latch latch;  // the latching form of the mode; immediates never latch
};

constexpr LogicOperation kAnd = LogicOperation::And;
constexpr LogicOperation kOr = LogicOperation::Or;
constexpr LogicOperation kExclusiveOr = LogicOperation::ExclusiveOr;

// The forms differ only in the byte left latched: AND dp,X fetches plainly, and ORA (dp) leaves d
// latched where AND and EOR (dp) latch the pointer's high byte.
// clang-format off
constexpr LogicMember kLogicMembers[] = {
    {0x21, kAnd,         Mode::DirectIndexedIndirect,  Latch::Yes},
    {0x23, kAnd,         Mode::StackRelative,          Latch::Yes},
    {0x25, kAnd,         Mode::Direct,                 Latch::Yes},
    {0x27, kAnd,         Mode::DirectIndirectLong,     Latch::Yes},
    {0x29, kAnd,         Mode::Immediate,              Latch::No},
    {0x2D, kAnd,         Mode::Absolute,               Latch::Yes},
    {0x2F, kAnd,         Mode::Long,                   Latch::Yes},
    {0x31, kAnd,         Mode::DirectIndirectY,        Latch::Yes},
    {0x32, kAnd,         Mode::DirectIndirect,         Latch::Yes},
    {0x33, kAnd,         Mode::StackRelativeIndirectY, Latch::Yes},
    {0x35, kAnd,         Mode::DirectX,                Latch::No},
    {0x37, kAnd,         Mode::DirectIndirectLongY,    Latch::Yes},
    {0x39, kAnd,         Mode::AbsoluteY,              Latch::Yes},
    {0x3D, kAnd,         Mode::AbsoluteX,              Latch::Yes},
    {0x3F, kAnd,         Mode::LongX,                  Latch::Yes},
    {0x01, kOr,          Mode::DirectIndexedIndirect,  Latch::Yes},
    {0x03, kOr,          Mode::StackRelative,          Latch::Yes},
    {0x05, kOr,          Mode::Direct,                 Latch::Yes},
    {0x07, kOr,          Mode::DirectIndirectLong,     Latch::Yes},
    {0x09, kOr,          Mode::Immediate,              Latch::No},
    {0x0D, kOr,          Mode::Absolute,               Latch::Yes},
    {0x0F, kOr,          Mode::Long,                   Latch::Yes},
    {0x11, kOr,          Mode::DirectIndirectY,        Latch::Yes},
    {0x12, kOr,          Mode::DirectIndirect,         Latch::No},
    {0x13, kOr,          Mode::StackRelativeIndirectY, Latch::Yes},
    {0x15, kOr,          Mode::DirectX,                Latch::Yes},
    {0x17, kOr,          Mode::DirectIndirectLongY,    Latch::Yes},
    {0x19, kOr,          Mode::AbsoluteY,              Latch::Yes},
    {0x1D, kOr,          Mode::AbsoluteX,              Latch::Yes},
    {0x1F, kOr,          Mode::LongX,                  Latch::Yes},
    {0x41, kExclusiveOr, Mode::DirectIndexedIndirect,  Latch::Yes},
    {0x43, kExclusiveOr, Mode::StackRelative,          Latch::Yes},
    {0x45, kExclusiveOr, Mode::Direct,                 Latch::Yes},
    {0x47, kExclusiveOr, Mode::DirectIndirectLong,     Latch::Yes},
    {0x49, kExclusiveOr, Mode::Immediate,              Latch::No},
    {0x4D, kExclusiveOr, Mode::Absolute,               Latch::Yes},
    {0x4F, kExclusiveOr, Mode::Long,                   Latch::Yes},
    {0x51, kExclusiveOr, Mode::DirectIndirectY,        Latch::Yes},
    {0x52, kExclusiveOr, Mode::DirectIndirect,         Latch::Yes},
    {0x53, kExclusiveOr, Mode::StackRelativeIndirectY, Latch::Yes},
    {0x55, kExclusiveOr, Mode::DirectX,                Latch::Yes},
    {0x57, kExclusiveOr, Mode::DirectIndirectLongY,    Latch::Yes},
    {0x59, kExclusiveOr, Mode::AbsoluteY,              Latch::Yes},
    {0x5D, kExclusiveOr, Mode::AbsoluteX,              Latch::Yes},
    {0x5F, kExclusiveOr, Mode::LongX,                  Latch::Yes},
};
// clang-format on
static_assert(std::size(kLogicMembers) == 45);

// The operand at the accumulator's width, then A op m into A (an 8-bit result keeps B), N and Z.
template <LogicMember M, unsigned Row>
[[gnu::always_inline]] inline void runLogic(KX1& k) {
    constexpr bool wide = kx1operands::kWideA<Row>;
    const uint16_t m = kx1operands::readOperand<M.mode, M.latch, wide>(k);
    uint16_t r;
    if constexpr (M.operation == kAnd)
        r = uint16_t(k.a & m);
    else if constexpr (M.operation == kOr)
        r = uint16_t(k.a | m);
    else
        r = uint16_t(k.a ^ m);
    if constexpr (wide)
        k.a = r;
    else
        k.a = uint16_t((k.a & 0xFF00) | (r & 0xFF));
    kx1operands::setResultFlags<wide>(k, r);
}

}  // namespace

#define KMRD_KX1_LOGIC(op)                                         \
    template <unsigned Row>                                        \
    void KX1_CPU65816<KX1Core>::do##op(KX1& kx1) {                 \
        runLogic<familyMember(kLogicMembers, 0x##op), Row>(kx1);   \
    }                                                              \
    KMRD_KX1_ROWS(op)

KMRD_KX1_LOGIC(21)
KMRD_KX1_LOGIC(23)
KMRD_KX1_LOGIC(25)
KMRD_KX1_LOGIC(27)
KMRD_KX1_LOGIC(29)
KMRD_KX1_LOGIC(2D)
KMRD_KX1_LOGIC(2F)
KMRD_KX1_LOGIC(31)
KMRD_KX1_LOGIC(32)
KMRD_KX1_LOGIC(33)
KMRD_KX1_LOGIC(35)
KMRD_KX1_LOGIC(37)
KMRD_KX1_LOGIC(39)
KMRD_KX1_LOGIC(3D)
KMRD_KX1_LOGIC(3F)
KMRD_KX1_LOGIC(01)
KMRD_KX1_LOGIC(03)
KMRD_KX1_LOGIC(05)
KMRD_KX1_LOGIC(07)
KMRD_KX1_LOGIC(09)
KMRD_KX1_LOGIC(0D)
KMRD_KX1_LOGIC(0F)
KMRD_KX1_LOGIC(11)
KMRD_KX1_LOGIC(12)
KMRD_KX1_LOGIC(13)
KMRD_KX1_LOGIC(15)
KMRD_KX1_LOGIC(17)
KMRD_KX1_LOGIC(19)
KMRD_KX1_LOGIC(1D)
KMRD_KX1_LOGIC(1F)
KMRD_KX1_LOGIC(41)
KMRD_KX1_LOGIC(43)
KMRD_KX1_LOGIC(45)
KMRD_KX1_LOGIC(47)
KMRD_KX1_LOGIC(49)
KMRD_KX1_LOGIC(4D)
KMRD_KX1_LOGIC(4F)
KMRD_KX1_LOGIC(51)
KMRD_KX1_LOGIC(52)
KMRD_KX1_LOGIC(53)
KMRD_KX1_LOGIC(55)
KMRD_KX1_LOGIC(57)
KMRD_KX1_LOGIC(59)
KMRD_KX1_LOGIC(5D)
KMRD_KX1_LOGIC(5F)

#undef KMRD_KX1_LOGIC

}  // namespace KMRD
