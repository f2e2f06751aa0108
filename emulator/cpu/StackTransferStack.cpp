// Stack instructions: pushes and pulls of the registers and P, and PEA, PEI and PER.
// The stack lives in bank 0; in emulation mode S is put back into page 1 after the last byte of
// each instruction only, so a multi-byte access that crosses $0100 touches $00FF or $0200 first.

#include "emulator/cpu/FlagsResult.h"
#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

using Cpu = CPU65816<System>;

// A word pulled low byte first with the page-1 rule applied once after both bytes.
inline uint16_t pullWord(Cpu& cpu) {
    const uint8_t low = cpu.pull8();
    const uint8_t high = cpu.pull8();
    stackToPageOne(cpu);
    return uint16_t(low | high << 8);
}

inline uint8_t pullByte(Cpu& cpu) {
    const uint8_t value = cpu.pull8();
    stackToPageOne(cpu);
    return value;
}

// Pull into X or Y at index width; the high byte stays when 8-bit.
inline void pullIndex(Cpu& cpu, uint16_t& reg) {
    if (cpu.indexIs8()) {
        const uint8_t value = pullByte(cpu);
        reg = uint16_t((reg & 0xFF00) | value);
        setResultFlags8(cpu, value);
    } else {
        const uint16_t value = pullWord(cpu);
        reg = value;
        setResultFlags16(cpu, value);
    }
    cpu.cycles += 2 * Cpu::internalCycle;
}

inline void pushIndex(Cpu& cpu, uint16_t value) {
    if (cpu.indexIs8())
        cpu.push8(uint8_t(value));
    else
        cpu.push16(value);
    cpu.cycles += Cpu::internalCycle;
}

}  // namespace

// ---- pushes

void CPU65816<System>::do48() {  // PHA
    if (accumulatorIs8())
        push8(uint8_t(a));
    else
        push16(a);
    cycles += internalCycle;
}

void CPU65816<System>::doDA() { pushIndex(*this, x); }  // PHX
void CPU65816<System>::do5A() { pushIndex(*this, y); }  // PHY

void CPU65816<System>::do8B() {  // PHB
    push8(dbr);
    cycles += internalCycle;
}

void CPU65816<System>::do4B() {  // PHK
    push8(uint8_t(programCounter >> 16));
    cycles += internalCycle;
}

void CPU65816<System>::do08() {  // PHP
    push8(getP());
    cycles += internalCycle;
}

void CPU65816<System>::do0B() {  // PHD
    push16(d);
    cycles += internalCycle;
}

// ---- pulls

void CPU65816<System>::do68() {  // PLA
    if (accumulatorIs8()) {
        const uint8_t value = pullByte(*this);
        a = uint16_t((a & 0xFF00) | value);
        workByte = value;
        setResultFlags8(*this, value);
    } else {
        const uint16_t value = pullWord(*this);
        a = value;
        workWord = value;
        setResultFlags16(*this, value);
    }
    cycles += 2 * internalCycle;
}

void CPU65816<System>::doFA() { pullIndex(*this, x); }  // PLX
void CPU65816<System>::do7A() { pullIndex(*this, y); }  // PLY

void CPU65816<System>::doAB() {  // PLB
    const uint8_t value = pullByte(*this);
    dbr = value;
    workByte = value;
    workWord = value;
    setResultFlags8(*this, value);
    cycles += 2 * internalCycle;
}

void CPU65816<System>::do2B() {  // PLD
    const uint16_t value = pullWord(*this);
    d = value;
    workWord = value;
    recomputeDirectPenalties();
    setResultFlags16(*this, value);
    cycles += 2 * internalCycle;
}

void CPU65816<System>::do28() {  // PLP
    const uint8_t p = pullByte(*this);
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
