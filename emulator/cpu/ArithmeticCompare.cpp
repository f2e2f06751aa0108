// CMP, CPX and CPY: the 21 default compare handlers. A compare is always binary (the D flag is
// ignored), writes C, N and Z and never V; each handler carries it in line. CMP # and CPY # are
// their default bodies (DefaultBodies.h).

#include "emulator/cpu/DefaultBodies.h"

namespace KMRD {

namespace {

using addressing::Latch;
using addressing::PenaltyOrder;
using compare::Register;

constexpr Register kA = Register::A;

}  // namespace

// ---- CMP
void CPU65816<System>::doC9() { defaultBody<0xC9>(*this); }
void CPU65816<System>::doC5() { compare::fromMemory<kA>(*this, addressing::direct(*this, Latch::Yes)); }
// CMP d,x leaves the open-bus byte alone and charges its penalty after the operand.
void CPU65816<System>::doD5() {
    compare::fromMemory<kA>(*this, addressing::directIndexed(*this, x, Latch::No, PenaltyOrder::AfterOperand));
}
void CPU65816<System>::doC3() { compare::fromMemory<kA>(*this, addrStackRelative()); }
void CPU65816<System>::doD2() { compare::fromMemory<kA>(*this, addrDirectIndirect()); }
void CPU65816<System>::doC1() { compare::fromMemory<kA>(*this, addrDirectXIndirect()); }
void CPU65816<System>::doD1() { compare::fromMemory<kA>(*this, addrDirectIndirectY()); }
void CPU65816<System>::doC7() { compare::fromMemory<kA>(*this, addrDirectIndirectLong()); }
void CPU65816<System>::doD7() { compare::fromMemory<kA>(*this, addrDirectIndirectLongY()); }
void CPU65816<System>::doD3() { compare::fromMemory<kA>(*this, addrStackRelativeIndirectY()); }
void CPU65816<System>::doCD() { compare::fromMemory<kA>(*this, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::doDD() { compare::fromMemory<kA>(*this, addressing::absoluteIndexed(*this, x, Latch::Yes)); }
void CPU65816<System>::doD9() { compare::fromMemory<kA>(*this, addressing::absoluteIndexed(*this, y, Latch::Yes)); }
// CMP al latches none of its operand bytes.
void CPU65816<System>::doCF() { compare::fromMemory<kA>(*this, addressing::absoluteLong(*this, Latch::No)); }
void CPU65816<System>::doDF() { compare::fromMemory<kA>(*this, addressing::absoluteLongIndexed(*this, x, Latch::Yes)); }

// ---- CPX and CPY
void CPU65816<System>::doE0() { compare::compareImmediate<Register::X>(*this); }
void CPU65816<System>::doE4() { compare::fromMemory<Register::X>(*this, addressing::direct(*this, Latch::Yes)); }
void CPU65816<System>::doEC() { compare::fromMemory<Register::X>(*this, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::doC0() { defaultBody<0xC0>(*this); }
void CPU65816<System>::doC4() { compare::fromMemory<Register::Y>(*this, addressing::direct(*this, Latch::Yes)); }
void CPU65816<System>::doCC() { compare::fromMemory<Register::Y>(*this, addressing::absolute(*this, Latch::Yes)); }

}  // namespace KMRD
