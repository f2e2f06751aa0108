// BIT, TSB and TRB: the 9 default bit-test handlers. A is never changed. BIT in memory modes sets
// N and V from the value and Z from A AND value; BIT # sets Z only. TSB and TRB set Z from the
// test and write back once (one read, one write per byte, no dummy access in any mode). BIT #,
// TSB d and TSB a are their default bodies (DefaultBodies.h).

#include "emulator/cpu/DefaultBodies.h"

namespace KMRD {

namespace {

using addressing::Latch;
using addressing::PenaltyOrder;
using bittest::bitMemory;

}  // namespace

void CPU65816<System>::do89() { defaultBody<0x89>(*this); }

void CPU65816<System>::do24() { bitMemory(*this, addressing::direct(*this, Latch::Yes)); }
void CPU65816<System>::do34() {
    bitMemory(*this, addressing::directIndexed(*this, x, Latch::Yes, PenaltyOrder::BeforeOperand));
}
void CPU65816<System>::do2C() { bitMemory(*this, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::do3C() { bitMemory(*this, addrAbsoluteX()); }

// TSB d and TRB d: the direct-page indexed penalty holds the internal operation, before the read.
void CPU65816<System>::do04() { defaultBody<0x04>(*this); }
void CPU65816<System>::do14() {
    alu::readModifyWrite<bittest::Trb>(*this, alu::directWithInternal(*this), alu::Internal::None);
}

// TSB a charges its internal operation after the write, TRB a before the read: same sum, but a
// timing-sensitive register sees them one internal operation apart.
void CPU65816<System>::do0C() { defaultBody<0x0C>(*this); }
void CPU65816<System>::do1C() {
    alu::readModifyWrite<bittest::Trb>(*this, addressing::absolute(*this, Latch::Yes), alu::Internal::BeforeRead);
}

}  // namespace KMRD
