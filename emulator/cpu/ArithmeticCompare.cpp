// CMP, CPX and CPY: the 21 default compare handlers. A compare is always binary (the D flag is
// ignored), writes C, N and Z and never V; each handler carries it in line.

#include "emulator/cpu/AluOperands.h"

namespace KMRD {

namespace {

using addressing::Latch;
using addressing::PenaltyOrder;

enum class Register : uint8_t { A, X, Y };

template <Register r>
inline bool is8(const CPU& cpu) {
    if constexpr (r == Register::A)
        return cpu.accumulatorIs8();
    else
        return cpu.indexIs8();
}

template <Register r>
inline uint16_t value(const CPU& cpu) {
    if constexpr (r == Register::A)
        return cpu.a;
    else if constexpr (r == Register::X)
        return cpu.x;
    else
        return cpu.y;
}

inline void compare8(CPU& cpu, uint8_t reg, uint8_t m) {
    cpu.flagC = reg >= m;
    cpu.flagZ = reg == m;
    cpu.flagN = uint8_t(reg - m) >> 7;
    cpu.pStale = 1;
}

inline void compare16(CPU& cpu, uint16_t reg, uint16_t m) {
    cpu.flagC = reg >= m;
    cpu.flagZ = reg == m;
    cpu.flagN = uint8_t(uint16_t(reg - m) >> 15);
    cpu.pStale = 1;
}

template <Register r>
inline void compareImmediate(CPU& cpu) {
    if (is8<r>(cpu))
        compare8(cpu, uint8_t(value<r>(cpu)), alu::immediate8(cpu));
    else
        compare16(cpu, value<r>(cpu), alu::immediate16(cpu));
}

// In line in every handler, so the common case is one flat function with one frame at most.
template <Register r>
[[gnu::always_inline]] inline void fromMemory(CPU& cpu, uint32_t address24) {
    if (is8<r>(cpu))
        compare8(cpu, uint8_t(value<r>(cpu)), addressing::readData8(cpu, address24));
    else
        compare16(cpu, value<r>(cpu), addressing::readData16(cpu, address24));
}

constexpr Register kA = Register::A;

}  // namespace

// ---- CMP
void CPU65816<System>::doC9() { compareImmediate<kA>(*this); }
void CPU65816<System>::doC5() { fromMemory<kA>(*this, addressing::direct(*this, Latch::Yes)); }
// CMP d,x leaves the open-bus byte alone and charges its penalty after the operand.
void CPU65816<System>::doD5() {
    fromMemory<kA>(*this, addressing::directIndexed(*this, x, Latch::No, PenaltyOrder::AfterOperand));
}
void CPU65816<System>::doC3() { fromMemory<kA>(*this, addrStackRelative()); }
void CPU65816<System>::doD2() { fromMemory<kA>(*this, addrDirectIndirect()); }
void CPU65816<System>::doC1() { fromMemory<kA>(*this, addrDirectXIndirect()); }
void CPU65816<System>::doD1() { fromMemory<kA>(*this, addrDirectIndirectY()); }
void CPU65816<System>::doC7() { fromMemory<kA>(*this, addrDirectIndirectLong()); }
void CPU65816<System>::doD7() { fromMemory<kA>(*this, addrDirectIndirectLongY()); }
void CPU65816<System>::doD3() { fromMemory<kA>(*this, addrStackRelativeIndirectY()); }
void CPU65816<System>::doCD() { fromMemory<kA>(*this, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::doDD() { fromMemory<kA>(*this, addressing::absoluteIndexed(*this, x, Latch::Yes)); }
void CPU65816<System>::doD9() { fromMemory<kA>(*this, addressing::absoluteIndexed(*this, y, Latch::Yes)); }
// CMP al latches none of its operand bytes.
void CPU65816<System>::doCF() { fromMemory<kA>(*this, addressing::absoluteLong(*this, Latch::No)); }
void CPU65816<System>::doDF() { fromMemory<kA>(*this, addressing::absoluteLongIndexed(*this, x, Latch::Yes)); }

// ---- CPX and CPY
void CPU65816<System>::doE0() { compareImmediate<Register::X>(*this); }
void CPU65816<System>::doE4() { fromMemory<Register::X>(*this, addressing::direct(*this, Latch::Yes)); }
void CPU65816<System>::doEC() { fromMemory<Register::X>(*this, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::doC0() { compareImmediate<Register::Y>(*this); }
void CPU65816<System>::doC4() { fromMemory<Register::Y>(*this, addressing::direct(*this, Latch::Yes)); }
void CPU65816<System>::doCC() { fromMemory<Register::Y>(*this, addressing::absolute(*this, Latch::Yes)); }

}  // namespace KMRD
