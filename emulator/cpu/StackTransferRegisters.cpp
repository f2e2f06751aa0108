// Register transfers, XBA and the index increments and decrements.
// An 8-bit destination keeps its high byte; TCS, TSC, TCD and TDC always move 16 bits. TAX, TDC,
// INX and INY are their default bodies (DefaultBodies.h).

#include "emulator/cpu/DefaultBodies.h"

namespace KMRD {

namespace {

using transfers::stepIndex;
using transfers::transferIndex;
using transfers::transferToA;

}  // namespace

void CPU65816<System>::doAA() { defaultBody<0xAA>(*this); }  // TAX
void CPU65816<System>::doA8() { transferIndex(*this, y, a); }  // TAY
void CPU65816<System>::doBB() { transferIndex(*this, x, y); }  // TYX
void CPU65816<System>::do9B() { transferIndex(*this, y, x); }  // TXY
void CPU65816<System>::do8A() { transferToA(*this, x); }       // TXA
void CPU65816<System>::do98() { transferToA(*this, y); }       // TYA

void CPU65816<System>::doBA() {  // TSX
    loadX(s);
    cycles += internalCycle;
}

void CPU65816<System>::do1B() {  // TCS: all 16 bits, also in emulation mode
    s = a;
    cycles += internalCycle;
}

void CPU65816<System>::do9A() {  // TXS
    if (indexIs8())
        s = uint16_t((s & 0xFF00) | (x & 0xFF));
    else
        s = x;
    cycles += internalCycle;
}

void CPU65816<System>::do3B() {  // TSC
    a = s;
    setResultFlags16(*this, a);
    cycles += internalCycle;
}

void CPU65816<System>::do7B() { defaultBody<0x7B>(*this); }  // TDC

void CPU65816<System>::do5B() {  // TCD
    d = a;
    recomputeDirectPenalties();
    setResultFlags16(*this, d);
    cycles += internalCycle;
}

void CPU65816<System>::doEB() {  // XBA: flags from the new low byte
    a = uint16_t(a << 8 | a >> 8);
    const uint8_t low = uint8_t(a);
    workByte = low;
    workWord = low;
    setResultFlags8(*this, low);
    cycles += 2 * internalCycle;
}

void CPU65816<System>::incX() { defaultBody<0xE8>(*this); }

void CPU65816<System>::doE8() { defaultBody<0xE8>(*this); }   // INX
void CPU65816<System>::doC8() { defaultBody<0xC8>(*this); }   // INY
void CPU65816<System>::doCA() { stepIndex(*this, x, -1); }     // DEX
void CPU65816<System>::do88() { stepIndex(*this, y, -1); }     // DEY

}  // namespace KMRD
