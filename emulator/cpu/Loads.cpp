// LDA, LDX and LDY: the 25 default load handlers and loadX. Every handler carries its mode and the
// host-page fast path of its reads in line (Addressing.h); special pages go through the page kind's
// read, so a load of an I/O register has exactly the effect of the bus read. The loads with a
// per-title variant are their default bodies (DefaultBodies.h).

#include "emulator/cpu/DefaultBodies.h"

namespace KMRD {

namespace {

using addressing::Latch;
using addressing::PenaltyOrder;
using loads::loadFrom;
using loads::Target;

}  // namespace

void CPU65816<System>::loadX(uint16_t source) {
    if (indexIs8())
        loads::set8<Target::X>(*this, uint8_t(source));
    else
        loads::set16<Target::X>(*this, source);
}

// Immediate
void CPU65816<System>::doA9() { defaultBody<0xA9>(*this); }
void CPU65816<System>::doA2() { defaultBody<0xA2>(*this); }
void CPU65816<System>::doA0() { defaultBody<0xA0>(*this); }

// Direct
void CPU65816<System>::doA5() { defaultBody<0xA5>(*this); }
void CPU65816<System>::doA6() { loadFrom<Target::X>(*this, addressing::direct(*this, Latch::Yes)); }
void CPU65816<System>::doA4() { loadFrom<Target::Y>(*this, addressing::direct(*this, Latch::Yes)); }

// Direct indexed
void CPU65816<System>::doB5() {
    loadFrom<Target::A>(*this, addressing::directIndexed(*this, x, Latch::Yes, PenaltyOrder::BeforeOperand));
}
void CPU65816<System>::doB4() {
    loadFrom<Target::Y>(*this, addressing::directIndexed(*this, x, Latch::Yes, PenaltyOrder::BeforeOperand));
}
void CPU65816<System>::doB6() {
    loadFrom<Target::X>(*this, addressing::directIndexed(*this, y, Latch::Yes, PenaltyOrder::BeforeOperand));
}

// Absolute
void CPU65816<System>::loadAAbsolute() { defaultBody<0xAD>(*this); }
void CPU65816<System>::doAD() { defaultBody<0xAD>(*this); }
void CPU65816<System>::doAE() { loadFrom<Target::X>(*this, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::doAC() { defaultBody<0xAC>(*this); }

// Absolute indexed
void CPU65816<System>::doBD() { defaultBody<0xBD>(*this); }
void CPU65816<System>::doB9() { defaultBody<0xB9>(*this); }
void CPU65816<System>::doBE() { loadFrom<Target::X>(*this, addressing::absoluteIndexed(*this, y, Latch::Yes)); }
void CPU65816<System>::doBC() { loadFrom<Target::Y>(*this, addressing::absoluteIndexed(*this, x, Latch::Yes)); }

// Absolute long
void CPU65816<System>::doAF() { loadFrom<Target::A>(*this, addressing::absoluteLong(*this, Latch::Yes)); }
void CPU65816<System>::doBF() { defaultBody<0xBF>(*this); }

// Indirect. LDA (d) keeps d in the open-bus byte; LDA [d],y latches only the pointer's bank byte.
void CPU65816<System>::doB2() { loadFrom<Target::A>(*this, addressing::directIndirect(*this, Latch::Yes, Latch::No)); }
void CPU65816<System>::doB1() {
    loadFrom<Target::A>(*this, addressing::directIndirectIndexed(*this, Latch::Yes, Latch::Yes));
}
void CPU65816<System>::doA1() {
    loadFrom<Target::A>(*this, addressing::directIndexedIndirect(*this, Latch::Yes, Latch::Yes));
}
void CPU65816<System>::doA7() { defaultBody<0xA7>(*this); }
void CPU65816<System>::doB7() { defaultBody<0xB7>(*this); }

// Stack relative
void CPU65816<System>::doA3() { defaultBody<0xA3>(*this); }
void CPU65816<System>::doB3() {
    loadFrom<Target::A>(*this, addressing::stackRelativeIndirectIndexed(*this, Latch::Yes));
}

}  // namespace KMRD
