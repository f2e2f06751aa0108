// STA, STX, STY and STZ: the 24 default store handlers and storeA. The write is always the last
// thing a handler does and goes through the in-line bus write of System.h (host pages stored
// directly; special pages, the DMA-active rule and the battery-RAM write record as the bus makes
// them). No store reads its target or changes a flag. The stores with a per-title variant are their
// default bodies (DefaultBodies.h).

#include "emulator/cpu/DefaultBodies.h"

namespace KMRD {

namespace {

using addressing::Latch;
using addressing::PenaltyOrder;
using stores::Source;
using stores::store;

}  // namespace

void CPU65816<System>::storeA(uint32_t address24) { store<Source::A>(*this, address24); }

// Direct and direct indexed: no latch. STY d,x charges its penalty with the operand fetch.
void CPU65816<System>::do85() { defaultBody<0x85>(*this); }
void CPU65816<System>::do86() { store<Source::X>(*this, addressing::direct(*this, Latch::No)); }
void CPU65816<System>::do84() { store<Source::Y>(*this, addressing::direct(*this, Latch::No)); }
void CPU65816<System>::do64() { defaultBody<0x64>(*this); }
void CPU65816<System>::do95() {
    store<Source::A>(*this, addressing::directIndexed(*this, x, Latch::No, PenaltyOrder::AfterOperand));
}
void CPU65816<System>::do96() {
    store<Source::X>(*this, addressing::directIndexed(*this, y, Latch::No, PenaltyOrder::AfterOperand));
}
void CPU65816<System>::do74() {
    store<Source::Zero>(*this, addressing::directIndexed(*this, x, Latch::No, PenaltyOrder::AfterOperand));
}
void CPU65816<System>::do94() {
    store<Source::Y>(*this, addressing::directIndexed(*this, x, Latch::No, PenaltyOrder::BeforeOperand));
}

// Absolute: STA, STX and STY latch the operand's high byte, STZ does not.
void CPU65816<System>::do8D() { defaultBody<0x8D>(*this); }
void CPU65816<System>::do8E() { defaultBody<0x8E>(*this); }
void CPU65816<System>::do8C() { defaultBody<0x8C>(*this); }
void CPU65816<System>::do9C() { defaultBody<0x9C>(*this); }

// Absolute indexed and long: no latch.
void CPU65816<System>::do9D() { defaultBody<0x9D>(*this); }
void CPU65816<System>::do99() { defaultBody<0x99>(*this); }
void CPU65816<System>::do9E() { store<Source::Zero>(*this, addressing::absoluteIndexed(*this, x, Latch::No)); }
void CPU65816<System>::do8F() { defaultBody<0x8F>(*this); }
void CPU65816<System>::do9F() { defaultBody<0x9F>(*this); }

// Indirect: d stays in the open-bus byte (the pointer is not latched), except STA [d],y, which
// latches the pointer's bank byte. STA (d) and STA [d] charge the direct-page penalty last.
void CPU65816<System>::do92() { defaultBody<0x92>(*this); }
void CPU65816<System>::do81() {
    storeA(addressing::directIndexedIndirect(*this, Latch::Yes, Latch::No));
}
void CPU65816<System>::do91() {
    store<Source::A>(*this, addressing::directIndirectIndexed(*this, Latch::Yes, Latch::No));
}
void CPU65816<System>::do87() {
    store<Source::A>(*this, addressing::directIndirectLongPenaltyLast(*this, Latch::Yes, Latch::No));
}
void CPU65816<System>::do97() { defaultBody<0x97>(*this); }

// Stack relative.
void CPU65816<System>::do83() { defaultBody<0x83>(*this); }
void CPU65816<System>::do93() { storeA(addressing::stackRelativeIndirectIndexed(*this, Latch::No)); }

}  // namespace KMRD
