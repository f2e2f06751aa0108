// The shared address operations, as called by the handlers that do not carry their mode in line.
// Each is the in-line form of Addressing.h with the operand and pointer bytes latched.

#include "emulator/cpu/Addressing.h"

namespace KMRD {

using addressing::Latch;
using addressing::PenaltyOrder;

uint32_t CPU65816<System>::addrDirectX() {
    return addressing::directIndexed(*this, x, Latch::Yes, PenaltyOrder::BeforeOperand);
}

uint32_t CPU65816<System>::addrAbsoluteX() { return addressing::absoluteIndexed(*this, x, Latch::Yes); }

uint32_t CPU65816<System>::addrStackRelative() { return addressing::stackRelative(*this, Latch::Yes); }

uint32_t CPU65816<System>::addrDirectXIndirect() {
    return addressing::directIndexedIndirect(*this, Latch::Yes, Latch::Yes);
}

uint32_t CPU65816<System>::addrDirectIndirect() { return addressing::directIndirect(*this, Latch::Yes, Latch::Yes); }

uint32_t CPU65816<System>::addrDirectIndirectY() {
    return addressing::directIndirectIndexed(*this, Latch::Yes, Latch::Yes);
}

uint32_t CPU65816<System>::addrDirectIndirectLong() {
    return addressing::directIndirectLong(*this, Latch::Yes, Latch::Yes);
}

uint32_t CPU65816<System>::addrDirectIndirectLongY() {
    return addressing::directIndirectLongIndexed(*this, Latch::Yes, Latch::Yes);
}

uint32_t CPU65816<System>::addrStackRelativeIndirectY() {
    return addressing::stackRelativeIndirectIndexed(*this, Latch::Yes);
}

}  // namespace KMRD
