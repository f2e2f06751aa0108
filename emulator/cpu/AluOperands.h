#pragma once
// Operand reads and the read-modify-write sequence shared by the arithmetic, compare, logical,
// bit-test, shift, rotate, increment and decrement handlers. Host pages are handled in line, so the
// handlers make no call there; the bus paths of Addressing.h and System.h take the rest out of line.

#include <cstdint>

#include "emulator/cpu/Addressing.h"

namespace KMRD::alu {

// ---- immediates whose length follows a register width: w x the first byte's page, only the
// 16-bit PC advances (PBR stays), nothing is latched.

inline uint8_t immediate8(CPU& cpu) {
    const uint32_t pc = cpu.programCounter;
    const uint8_t value = cpu.programByte(pc);
    cpu.programCounter = (pc & 0xFFFF0000u) | uint16_t(pc + 1);
    return value;
}

// The high byte comes from the 24-bit successor, so an operand at $xx:FFFF reads $xx+1:0000.
inline uint16_t immediate16(CPU& cpu) {
    const uint32_t pc = cpu.programCounter;
    const uint16_t value = cpu.programWord(pc);
    cpu.programCounter = (pc & 0xFFFF0000u) | uint16_t(pc + 2);
    return value;
}

// ---- accumulator-width operands handed to an operation's 8- or 16-bit form (apply8, apply16)

template <auto apply8, auto apply16>
inline void accumulatorImmediate(CPU& cpu) {
    if (cpu.accumulatorIs8())
        apply8(cpu, immediate8(cpu));
    else
        apply16(cpu, immediate16(cpu));
}

// The data bytes of a byte or (wide) word access when its page is host memory for `entry` and the
// access stays inside the page; null otherwise (the bus paths then take it).
inline uint8_t* hostData(uintptr_t entry, uint32_t address24, bool wide) {
    if (!isHostEntry(entry) || (wide && (address24 & 0xFFF) == 0xFFF)) return nullptr;
    return hostBlock(entry) + (address24 & 0xFFF);
}

template <auto apply8, auto apply16>
[[gnu::noinline]] void accumulatorFromBus(CPU& cpu, uint32_t address24) {
    if (cpu.accumulatorIs8())
        apply8(cpu, addressing::readData8(cpu, address24));
    else
        apply16(cpu, addressing::readData16(cpu, address24));
}

// Host pages are read in line, charged as the bus read charges them; every other page kind and a
// word across a page end go through the bus paths, out of line.
template <auto apply8, auto apply16>
[[gnu::always_inline]] inline void accumulatorFromMemory(CPU& cpu, uint32_t address24) {
    System& sys = cpu.system();
    const uint32_t index = pageIndex(address24);
    const bool wide = !cpu.accumulatorIs8();
    const uint8_t* p = hostData(sys.pages.read[index], address24, wide);
    if (!p) [[unlikely]] {
        accumulatorFromBus<apply8, apply16>(cpu, address24);
        return;
    }
    const int32_t time = sys.pages.accessTime[index];
    if (!wide) {
        cpu.cycles += time;
        apply8(cpu, p[0]);
    } else {
        cpu.cycles += 2 * time;
        apply16(cpu, uint16_t(p[0] | p[1] << 8));
    }
}

// ---- direct page with the read-modify-write's internal operation folded into the penalty:
// the operand (latched), then the direct-page indexed penalty, both before the data read.
inline uint32_t directWithInternal(CPU& cpu) {
    const uint8_t d = cpu.fetch8Latch();
    cpu.cycles += cpu.directIndexedPenalty;
    return uint16_t(cpu.d + d);
}

// ---- read-modify-write

// Where a memory form charges its own internal operation.
enum class Internal : uint8_t { None, BeforeRead, AfterWrite };

// One read and one write of every data byte, low byte first, no dummy access in any mode. The
// read is charged before it is made; the write charges itself (nothing while DMA runs). Op gives
// the new value and sets the flags:
//     static uint8_t apply8(CPU&, uint8_t old);  static uint16_t apply16(CPU&, uint16_t old);
template <class Op>
[[gnu::noinline]] void readModifyWriteBus(CPU& cpu, uint32_t address24) {
    if (cpu.accumulatorIs8()) {
        const uint8_t result = Op::apply8(cpu, addressing::readData8(cpu, address24));
        addressing::writeData8(cpu, address24, result);
    } else {
        const uint16_t result = Op::apply16(cpu, addressing::readData16(cpu, address24));
        addressing::writeData16(cpu, address24, result);
    }
}

// Host pages for both the read and the write are done in line, charged as the bus paths charge
// them; anything else goes through the bus paths, out of line.
template <class Op>
[[gnu::always_inline]] inline void readModifyWrite(CPU& cpu, uint32_t address24, Internal internal) {
    if (internal == Internal::BeforeRead) cpu.cycles += CPU::internalCycle;
    System& sys = cpu.system();
    const uint32_t index = pageIndex(address24);
    const bool wide = !cpu.accumulatorIs8();
    const uint8_t* in = hostData(sys.pages.read[index], address24, wide);
    uint8_t* out = hostData(sys.pages.write[index], address24, wide);
    if (!in || !out) [[unlikely]] {
        readModifyWriteBus<Op>(cpu, address24);
    } else {
        const int32_t time = sys.pages.accessTime[index] * (wide ? 2 : 1);
        cpu.cycles += time;
        if (!wide) {
            const uint8_t result = Op::apply8(cpu, in[0]);
            if (!sys.dmaActive) cpu.cycles += time;
            out[0] = result;
        } else {
            const uint16_t result = Op::apply16(cpu, uint16_t(in[0] | in[1] << 8));
            if (!sys.dmaActive) cpu.cycles += time;
            out[0] = uint8_t(result);
            out[1] = uint8_t(result >> 8);
        }
    }
    if (internal == Internal::AfterWrite) cpu.cycles += CPU::internalCycle;
}

// The accumulator form of the same operation: one internal operation, then A (its low byte at
// 8 bits; B keeps its value).
template <class Op>
inline void accumulatorModify(CPU& cpu) {
    cpu.cycles += CPU::internalCycle;
    if (cpu.accumulatorIs8())
        cpu.a = uint16_t((cpu.a & 0xFF00) | Op::apply8(cpu, uint8_t(cpu.a)));
    else
        cpu.a = Op::apply16(cpu, cpu.a);
}

}  // namespace KMRD::alu
