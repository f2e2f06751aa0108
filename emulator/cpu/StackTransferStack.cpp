// Stack instructions: pushes and pulls of the registers and P, and PEA, PEI and PER. The operations
// are in StackTransferStack.h; the forms with a per-title variant are their default bodies
// (DefaultBodies.h).

#include "emulator/cpu/DefaultBodies.h"

namespace KMRD {

// ---- pushes

void CPU65816<System>::do48() { defaultBody<0x48>(*this); }  // PHA
void CPU65816<System>::doDA() { defaultBody<0xDA>(*this); }  // PHX
void CPU65816<System>::do5A() { defaultBody<0x5A>(*this); }  // PHY
void CPU65816<System>::do8B() { defaultBody<0x8B>(*this); }  // PHB
void CPU65816<System>::do4B() { stack::pushByte(*this, uint8_t(programCounter >> 16)); }  // PHK
void CPU65816<System>::do08() { defaultBody<0x08>(*this); }  // PHP
void CPU65816<System>::do0B() { defaultBody<0x0B>(*this); }  // PHD

// ---- pulls

void CPU65816<System>::do68() { defaultBody<0x68>(*this); }  // PLA
void CPU65816<System>::doFA() { defaultBody<0xFA>(*this); }  // PLX
void CPU65816<System>::do7A() { defaultBody<0x7A>(*this); }  // PLY
void CPU65816<System>::doAB() { defaultBody<0xAB>(*this); }  // PLB

void CPU65816<System>::do2B() {  // PLD
    const uint16_t value = stack::pullWord(*this);
    d = value;
    workWord = value;
    recomputeDirectPenalties();
    setResultFlags16(*this, value);
    cycles += 2 * internalCycle;
}

void CPU65816<System>::do28() {  // PLP
    const uint8_t p = stack::pullByte(*this);
    setP(p);
    if (flagE || (p & 0x10)) {
        x &= 0xFF;
        y &= 0xFF;
    }
    cycles += 2 * internalCycle;
}

// ---- pushes without a register source

void CPU65816<System>::doF4() {  // PEA
    push16(fetch16());
}

void CPU65816<System>::doD4() {  // PEI: the pointer is read in bank 0 and not latched
    System& sys = system();
    const uint8_t offset = fetch8Latch();
    const uint16_t pointer = uint16_t(d + offset);
    cycles += 2 * sys.accessTime(pointer);
    push16(sys.read16(pointer));
    cycles += directPenalty;
}

void CPU65816<System>::do62() {  // PER: the internal operation comes before the operand
    cycles += internalCycle;
    const uint16_t offset = fetch16();
    push16(uint16_t(programCounter + offset));
}

}  // namespace KMRD
