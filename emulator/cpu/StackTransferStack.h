#pragma once
// Pushes and pulls of the registers, shared by the default stack handlers (StackTransferStack.cpp)
// and the per-title bodies (DefaultBodies.h). The stack lives in bank 0; in emulation mode S is put
// back into page 1 after the last byte of each instruction only, so a multi-byte access that
// crosses $0100 touches $00FF or $0200 first.

#include <cstdint>

#include "emulator/cpu/FlagsResult.h"
#include "emulator/cpu/System.h"

namespace KMRD::stack {

// A word pulled low byte first with the page-1 rule applied once after both bytes.
inline uint16_t pullWord(CPU& cpu) {
    const uint8_t low = cpu.pull8();
    const uint8_t high = cpu.pull8();
    stackToPageOne(cpu);
    return uint16_t(low | high << 8);
}

inline uint8_t pullByte(CPU& cpu) {
    const uint8_t value = cpu.pull8();
    stackToPageOne(cpu);
    return value;
}

// Pull into X or Y at index width; the high byte stays when 8-bit.
inline void pullIndex(CPU& cpu, uint16_t& reg) {
    if (cpu.indexIs8()) {
        const uint8_t value = pullByte(cpu);
        reg = uint16_t((reg & 0xFF00) | value);
        setResultFlags8(cpu, value);
    } else {
        const uint16_t value = pullWord(cpu);
        reg = value;
        setResultFlags16(cpu, value);
    }
    cpu.cycles += 2 * CPU::internalCycle;
}

inline void pushIndex(CPU& cpu, uint16_t value) {
    if (cpu.indexIs8())
        cpu.push8(uint8_t(value));
    else
        cpu.push16(value);
    cpu.cycles += CPU::internalCycle;
}

// PHA
inline void pushAccumulator(CPU& cpu) {
    if (cpu.accumulatorIs8())
        cpu.push8(uint8_t(cpu.a));
    else
        cpu.push16(cpu.a);
    cpu.cycles += CPU::internalCycle;
}

// PHB, PHK, PHP: one byte and one internal operation.
inline void pushByte(CPU& cpu, uint8_t value) {
    cpu.push8(value);
    cpu.cycles += CPU::internalCycle;
}

// PHD
inline void pushDirect(CPU& cpu) {
    cpu.push16(cpu.d);
    cpu.cycles += CPU::internalCycle;
}

// PLA
inline void pullAccumulator(CPU& cpu) {
    if (cpu.accumulatorIs8()) {
        const uint8_t value = pullByte(cpu);
        cpu.a = uint16_t((cpu.a & 0xFF00) | value);
        cpu.workByte = value;
        setResultFlags8(cpu, value);
    } else {
        const uint16_t value = pullWord(cpu);
        cpu.a = value;
        cpu.workWord = value;
        setResultFlags16(cpu, value);
    }
    cpu.cycles += 2 * CPU::internalCycle;
}

// PLB
inline void pullDataBank(CPU& cpu) {
    const uint8_t value = pullByte(cpu);
    cpu.dbr = value;
    cpu.workByte = value;
    cpu.workWord = value;
    setResultFlags8(cpu, value);
    cpu.cycles += 2 * CPU::internalCycle;
}

}  // namespace KMRD::stack
