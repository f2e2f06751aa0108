// Register transfers, XBA and the index increments and decrements.
// An 8-bit destination keeps its high byte; TCS, TSC, TCD and TDC always move 16 bits.

#include "emulator/cpu/FlagsResult.h"
#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

using Cpu = CPU65816<System>;

// Copies into X or Y at index width.
inline void transferIndex(Cpu& cpu, uint16_t& destination, uint16_t source) {
    if (cpu.indexIs8()) {
        destination = uint16_t((destination & 0xFF00) | (source & 0xFF));
        setResultFlags8(cpu, uint8_t(source));
    } else {
        destination = source;
        setResultFlags16(cpu, source);
    }
    cpu.cycles += Cpu::internalCycle;
}

// Copies into A at accumulator width.
inline void transferToA(Cpu& cpu, uint16_t source) {
    if (cpu.accumulatorIs8()) {
        cpu.a = uint16_t((cpu.a & 0xFF00) | (source & 0xFF));
        setResultFlags8(cpu, uint8_t(source));
    } else {
        cpu.a = source;
        setResultFlags16(cpu, source);
    }
    cpu.cycles += Cpu::internalCycle;
}

// Adds +1 or -1 to X or Y, wrapping within the index width.
inline void stepIndex(Cpu& cpu, uint16_t& reg, int delta) {
    if (cpu.indexIs8()) {
        const uint8_t value = uint8_t(reg + delta);
        reg = uint16_t((reg & 0xFF00) | value);
        setResultFlags8(cpu, value);
    } else {
        reg = uint16_t(reg + delta);
        setResultFlags16(cpu, reg);
    }
    cpu.cycles += Cpu::internalCycle;
}

}  // namespace

void CPU65816<System>::doAA() { transferIndex(*this, x, a); }  // TAX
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

void CPU65816<System>::do7B() {  // TDC
    a = d;
    setResultFlags16(*this, a);
    cycles += internalCycle;
}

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

void CPU65816<System>::incX() { stepIndex(*this, x, 1); }

void CPU65816<System>::doE8() { incX(); }                      // INX
void CPU65816<System>::doC8() { stepIndex(*this, y, 1); }      // INY
void CPU65816<System>::doCA() { stepIndex(*this, x, -1); }     // DEX
void CPU65816<System>::do88() { stepIndex(*this, y, -1); }     // DEY

}  // namespace KMRD
