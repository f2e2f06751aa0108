// AND, ORA and EOR: the 45 default handlers and the tails andA, oraA and eorA. Every form reads
// its data through the in-line bus path of Addressing.h; the tails are that same path behind a
// call, so the handlers that end in a tail and those that carry it in line cannot differ. AND # and
// EOR # are their default bodies (DefaultBodies.h).

#include "emulator/cpu/DefaultBodies.h"

namespace KMRD {

namespace {

using addressing::Latch;
using addressing::PenaltyOrder;
using logical::fromMemory;
using logical::kAnd;
using logical::kOr;
using logical::kXor;

}  // namespace

void CPU65816<System>::andA(uint32_t address24) { fromMemory<kAnd>(*this, address24); }
void CPU65816<System>::oraA(uint32_t address24) { fromMemory<kOr>(*this, address24); }
void CPU65816<System>::eorA(uint32_t address24) { fromMemory<kXor>(*this, address24); }

// ---- immediate and direct
void CPU65816<System>::do29() { defaultBody<0x29>(*this); }
void CPU65816<System>::do09() { logical::logicalImmediate<kOr>(*this); }
void CPU65816<System>::do49() { defaultBody<0x49>(*this); }
void CPU65816<System>::do25() { fromMemory<kAnd>(*this, addressing::direct(*this, Latch::Yes)); }
void CPU65816<System>::do05() { fromMemory<kOr>(*this, addressing::direct(*this, Latch::Yes)); }
void CPU65816<System>::do45() { fromMemory<kXor>(*this, addressing::direct(*this, Latch::Yes)); }

// ---- direct indexed: the penalty follows the operand; AND d,x leaves the open-bus byte alone.
void CPU65816<System>::do35() {
    fromMemory<kAnd>(*this, addressing::directIndexed(*this, x, Latch::No, PenaltyOrder::AfterOperand));
}
void CPU65816<System>::do15() {
    fromMemory<kOr>(*this, addressing::directIndexed(*this, x, Latch::Yes, PenaltyOrder::AfterOperand));
}
void CPU65816<System>::do55() {
    fromMemory<kXor>(*this, addressing::directIndexed(*this, x, Latch::Yes, PenaltyOrder::AfterOperand));
}

// ---- stack relative
void CPU65816<System>::do23() { andA(addrStackRelative()); }
void CPU65816<System>::do03() { oraA(addrStackRelative()); }
void CPU65816<System>::do43() { eorA(addrStackRelative()); }

// ---- direct indirect. ORA (d) keeps the operand byte in the open-bus byte and charges the
// direct-page penalty after the pointer read.
void CPU65816<System>::do32() { andA(addrDirectIndirect()); }
void CPU65816<System>::do12() {
    fromMemory<kOr>(*this, addressing::directIndirectPenaltyLast(*this, Latch::Yes, Latch::No));
}
void CPU65816<System>::do52() { eorA(addrDirectIndirect()); }

// ---- direct indexed indirect
void CPU65816<System>::do21() { andA(addrDirectXIndirect()); }
void CPU65816<System>::do01() { oraA(addrDirectXIndirect()); }
void CPU65816<System>::do41() { eorA(addrDirectXIndirect()); }

// ---- direct indirect indexed
void CPU65816<System>::do31() { andA(addrDirectIndirectY()); }
void CPU65816<System>::do11() { oraA(addrDirectIndirectY()); }
void CPU65816<System>::do51() { eorA(addrDirectIndirectY()); }

// ---- direct indirect long. ORA [d] charges the direct-page penalty after the pointer read.
void CPU65816<System>::do27() { andA(addrDirectIndirectLong()); }
void CPU65816<System>::do07() {
    fromMemory<kOr>(*this, addressing::directIndirectLongPenaltyLast(*this, Latch::Yes, Latch::Yes));
}
void CPU65816<System>::do47() { eorA(addrDirectIndirectLong()); }

// ---- direct indirect long indexed
void CPU65816<System>::do37() { andA(addrDirectIndirectLongY()); }
void CPU65816<System>::do17() { oraA(addrDirectIndirectLongY()); }
void CPU65816<System>::do57() { eorA(addrDirectIndirectLongY()); }

// ---- stack relative indirect indexed
void CPU65816<System>::do33() { andA(addrStackRelativeIndirectY()); }
void CPU65816<System>::do13() { oraA(addrStackRelativeIndirectY()); }
void CPU65816<System>::do53() { eorA(addrStackRelativeIndirectY()); }

// ---- absolute
void CPU65816<System>::do2D() { fromMemory<kAnd>(*this, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::do0D() { fromMemory<kOr>(*this, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::do4D() { fromMemory<kXor>(*this, addressing::absolute(*this, Latch::Yes)); }

// ---- absolute indexed
void CPU65816<System>::do3D() { fromMemory<kAnd>(*this, addressing::absoluteIndexed(*this, x, Latch::Yes)); }
void CPU65816<System>::do1D() { fromMemory<kOr>(*this, addressing::absoluteIndexed(*this, x, Latch::Yes)); }
void CPU65816<System>::do5D() { fromMemory<kXor>(*this, addressing::absoluteIndexed(*this, x, Latch::Yes)); }
void CPU65816<System>::do39() { andA(addressing::absoluteIndexed(*this, y, Latch::Yes)); }
void CPU65816<System>::do19() { fromMemory<kOr>(*this, addressing::absoluteIndexed(*this, y, Latch::Yes)); }
void CPU65816<System>::do59() { fromMemory<kXor>(*this, addressing::absoluteIndexed(*this, y, Latch::Yes)); }

// ---- absolute long
void CPU65816<System>::do2F() { fromMemory<kAnd>(*this, addressing::absoluteLong(*this, Latch::Yes)); }
void CPU65816<System>::do0F() { fromMemory<kOr>(*this, addressing::absoluteLong(*this, Latch::Yes)); }
void CPU65816<System>::do4F() { fromMemory<kXor>(*this, addressing::absoluteLong(*this, Latch::Yes)); }
void CPU65816<System>::do3F() {
    fromMemory<kAnd>(*this, addressing::absoluteLongIndexed(*this, x, Latch::Yes));
}
void CPU65816<System>::do1F() {
    fromMemory<kOr>(*this, addressing::absoluteLongIndexed(*this, x, Latch::Yes));
}
void CPU65816<System>::do5F() { eorA(addressing::absoluteLongIndexed(*this, x, Latch::Yes)); }

}  // namespace KMRD
