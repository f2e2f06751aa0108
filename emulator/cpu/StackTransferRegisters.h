#pragma once
// Register transfers and the index increments and decrements, shared by their default handlers
// (StackTransferRegisters.cpp) and the per-title bodies (DefaultBodies.h). An 8-bit destination
// keeps its high byte; TCS, TSC, TCD and TDC always move 16 bits.

#include <cstdint>

#include "emulator/cpu/FlagsResult.h"
#include "emulator/cpu/System.h"

namespace KMRD::transfers {

// Copies into X or Y at index width.
inline void transferIndex(CPU& cpu, uint16_t& destination, uint16_t source) {
    if (cpu.indexIs8()) {
        destination = uint16_t((destination & 0xFF00) | (source & 0xFF));
        setResultFlags8(cpu, uint8_t(source));
    } else {
        destination = source;
        setResultFlags16(cpu, source);
    }
    cpu.cycles += CPU::internalCycle;
}

// Copies into A at accumulator width.
inline void transferToA(CPU& cpu, uint16_t source) {
    if (cpu.accumulatorIs8()) {
        cpu.a = uint16_t((cpu.a & 0xFF00) | (source & 0xFF));
        setResultFlags8(cpu, uint8_t(source));
    } else {
        cpu.a = source;
        setResultFlags16(cpu, source);
    }
    cpu.cycles += CPU::internalCycle;
}

// Adds +1 or -1 to X or Y, wrapping within the index width.
inline void stepIndex(CPU& cpu, uint16_t& reg, int delta) {
    if (cpu.indexIs8()) {
        const uint8_t value = uint8_t(reg + delta);
        reg = uint16_t((reg & 0xFF00) | value);
        setResultFlags8(cpu, value);
    } else {
        reg = uint16_t(reg + delta);
        setResultFlags16(cpu, reg);
    }
    cpu.cycles += CPU::internalCycle;
}

// TDC
inline void transferDirectToA(CPU& cpu) {
    cpu.a = cpu.d;
    setResultFlags16(cpu, cpu.a);
    cpu.cycles += CPU::internalCycle;
}

}  // namespace KMRD::transfers
