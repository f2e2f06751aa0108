// Compares and bit tests: CMP, CPX, CPY and BIT. Each opcode is one row of the member table (the
// instruction, its addressing mode and whether the mode's latching form is used); the width-mode row
// gives the width of the compared or tested register. Only flags change, and D plays no part.

#include <iterator>

#include "emulator/accelerator/KX1Instructions.h"
#include "emulator/accelerator/KX1Operands.h"

namespace KMRD {

namespace {

using kx1operands::Latch;
using kx1operands::Mode;

enum class CompareKind : uint8_t { CompareA, CompareX, CompareY, BitTest };

struct CompareMember {
    uint8_t opcode;
    CompareKind kind;
    Mode mode;
    Latch latch;  // the latching form of the mode; immediates never latch
};

using enum CompareKind;

// CMP dp,X and CMP long use the plain fetch where ADC, SBC and BIT latch.
// clang-format off
constexpr CompareMember kCompareMembers[] = {
    {0xC1, CompareA, Mode::DirectIndexedIndirect,  Latch::Yes},
    {0xC3, CompareA, Mode::StackRelative,          Latch::Yes},
    {0xC5, CompareA, Mode::Direct,                 Latch::Yes},
    {0xC7, CompareA, Mode::DirectIndirectLong,     Latch::Yes},
    {0xC9, CompareA, Mode::Immediate,              Latch::No},
    {0xCD, CompareA, Mode::Absolute,               Latch::Yes},
    {0xCF, CompareA, Mode::Long,                   Latch::No},
    {0xD1, CompareA, Mode::DirectIndirectY,        Latch::Yes},
    {0xD2, CompareA, Mode::DirectIndirect,         Latch::Yes},
    {0xD3, CompareA, Mode::StackRelativeIndirectY, Latch::Yes},
    {0xD5, CompareA, Mode::DirectX,                Latch::No},
    {0xD7, CompareA, Mode::DirectIndirectLongY,    Latch::Yes},
    {0xD9, CompareA, Mode::AbsoluteY,              Latch::Yes},
    {0xDD, CompareA, Mode::AbsoluteX,              Latch::Yes},
    {0xDF, CompareA, Mode::LongX,                  Latch::Yes},
    {0xE0, CompareX, Mode::Immediate,              Latch::No},
    {0xE4, CompareX, Mode::Direct,                 Latch::Yes},
    {0xEC, CompareX, Mode::Absolute,               Latch::Yes},
    {0xC0, CompareY, Mode::Immediate,              Latch::No},
    {0xC4, CompareY, Mode::Direct,                 Latch::Yes},
    {0xCC, CompareY, Mode::Absolute,               Latch::Yes},
    {0x89, BitTest,  Mode::Immediate,              Latch::No},
    {0x24, BitTest,  Mode::Direct,                 Latch::Yes},
    {0x2C, BitTest,  Mode::Absolute,               Latch::Yes},
    {0x34, BitTest,  Mode::DirectX,                Latch::Yes},
    {0x3C, BitTest,  Mode::AbsoluteX,              Latch::Yes},
};
// clang-format on
static_assert(std::size(kCompareMembers) == 26);

// Binary r - m at the width: C no borrow, Z equal, N the difference's top bit; V stays.
template <bool Wide>
[[gnu::always_inline]] inline void compare(KX1& k, uint16_t r, uint16_t m) {
    if constexpr (!Wide) {
        r &= 0xFF;
    }
    k.flagC = r >= m;
    kx1operands::setResultFlags<Wide>(k, uint16_t(r - m));
}

// Z from A AND m; from memory also N and V from the operand's top two bits. BIT # changes Z alone.
template <bool Wide, bool FromMemory>
[[gnu::always_inline]] inline void bitTest(KX1& k, uint16_t m) {
    constexpr int top = Wide ? 15 : 7;
    k.flagZ = (Wide ? (k.a & m) : (k.a & m & 0xFF)) == 0;
    if constexpr (FromMemory) {
        k.flagN = uint8_t(m >> top & 1);
        k.flagV = uint8_t(m >> (top - 1) & 1);
    }
    k.pDirty = 1;
}

template <CompareMember M, unsigned Row>
[[gnu::always_inline]] inline void runCompare(KX1& k) {
    constexpr bool onIndex = M.kind == CompareX || M.kind == CompareY;
    constexpr bool wide = onIndex ? kx1operands::kWideIndex<Row> : kx1operands::kWideA<Row>;
    const uint16_t m = kx1operands::readOperand<M.mode, M.latch, wide>(k);
    if constexpr (M.kind == BitTest)
        bitTest<wide, M.mode != Mode::Immediate>(k, m);
    else
        compare<wide>(k, M.kind == CompareA ? k.a : M.kind == CompareX ? k.x : k.y, m);
}

}  // namespace

#define KMRD_KX1_COMPARE(op)                                         \
    template <unsigned Row>                                          \
    void KX1_CPU65816<KX1Core>::do##op(KX1& kx1) {                   \
        runCompare<familyMember(kCompareMembers, 0x##op), Row>(kx1); \
    }                                                                \
    KMRD_KX1_ROWS(op)

KMRD_KX1_COMPARE(C1)
KMRD_KX1_COMPARE(C3)
KMRD_KX1_COMPARE(C5)
KMRD_KX1_COMPARE(C7)
KMRD_KX1_COMPARE(C9)
KMRD_KX1_COMPARE(CD)
KMRD_KX1_COMPARE(CF)
KMRD_KX1_COMPARE(D1)
KMRD_KX1_COMPARE(D2)
KMRD_KX1_COMPARE(D3)
KMRD_KX1_COMPARE(D5)
KMRD_KX1_COMPARE(D7)
KMRD_KX1_COMPARE(D9)
KMRD_KX1_COMPARE(DD)
KMRD_KX1_COMPARE(DF)
KMRD_KX1_COMPARE(E0)
KMRD_KX1_COMPARE(E4)
KMRD_KX1_COMPARE(EC)
KMRD_KX1_COMPARE(C0)
KMRD_KX1_COMPARE(C4)
KMRD_KX1_COMPARE(CC)
KMRD_KX1_COMPARE(24)
KMRD_KX1_COMPARE(2C)
KMRD_KX1_COMPARE(34)
KMRD_KX1_COMPARE(3C)
KMRD_KX1_COMPARE(89)

#undef KMRD_KX1_COMPARE

}  // namespace KMRD
