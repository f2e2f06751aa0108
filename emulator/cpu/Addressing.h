#pragma once
// In-line operand access of the main CPU: one definition of every addressing mode, used by the
// load and store handlers directly and by the shared address operations (addrDirectX and friends,
// Addressing.cpp), so an in-line mode and its called form cannot drift apart.
//
// Every function fetches its operand at PBR:PC, advances the program address, charges the operand,
// pointer and internal-operation times in the order the mode makes them and returns the 24-bit
// effective address. The latch arguments choose what goes into the open-bus byte: the shared
// operations latch the operand and pointer bytes, several handlers latch less.

#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::addressing {

// Whether a byte read by the mode is left in the open-bus byte.
enum class Latch : uint8_t { No, Yes };

// Where the direct-page indexed penalty falls relative to the operand fetch.
enum class PenaltyOrder : uint8_t { BeforeOperand, AfterOperand };

inline uint8_t operandByte(CPU& cpu, Latch latch) { return latch == Latch::Yes ? cpu.fetch8Latch() : cpu.fetch8(); }

// A 16-bit pointer in bank 0 (its high byte may come from $01:0000): 2 x its page's time, then the read.
inline uint16_t pointer16(CPU& cpu, uint16_t address, Latch latch) {
    System& sys = cpu.system();
    cpu.cycles += 2 * sys.accessTime(address);
    const uint16_t value = sys.read16(address);
    if (latch == Latch::Yes) cpu.openBus = uint8_t(value >> 8);
    return value;
}

// A 24-bit pointer in bank 0, its three bytes wrapping inside the bank, charged before the read.
inline uint32_t pointer24(CPU& cpu, uint16_t address, Latch latch) {
    if (latch == Latch::Yes) return cpu.load24(address);
    System& sys = cpu.system();
    cpu.cycles += 3 * sys.accessTime(address);
    const uint32_t b0 = sys.read8(0, address);
    const uint32_t b1 = sys.read8(0, uint16_t(address + 1));
    const uint32_t b2 = sys.read8(0, uint16_t(address + 2));
    return b0 | b1 << 8 | b2 << 16;
}

inline uint32_t dataBank(const CPU& cpu) { return uint32_t(cpu.dbr) << 16; }

// d
inline uint32_t direct(CPU& cpu, Latch latch) {
    const uint8_t d = operandByte(cpu, latch);
    cpu.cycles += cpu.directPenalty;
    return uint16_t(cpu.d + d);
}

// d,x / d,y: the whole 16-bit index, wrapping only at $FFFF (emulation mode included).
inline uint32_t directIndexed(CPU& cpu, uint16_t index, Latch latch, PenaltyOrder order) {
    if (order == PenaltyOrder::BeforeOperand) cpu.cycles += cpu.directIndexedPenalty;
    const uint8_t d = operandByte(cpu, latch);
    if (order == PenaltyOrder::AfterOperand) cpu.cycles += cpu.directIndexedPenalty;
    return uint16_t(cpu.d + d + index);
}

// a: the operand's high byte may come from the next bank; the program address carries.
inline uint32_t absolute(CPU& cpu, Latch latch) {
    const uint16_t op = latch == Latch::Yes ? cpu.fetch16Latch() : cpu.fetch16();
    return dataBank(cpu) | op;
}

// a,x / a,y: one internal operation only when the 24-bit sum leaves the data bank.
inline uint32_t absoluteIndexed(CPU& cpu, uint16_t index, Latch latch) {
    const uint16_t op = latch == Latch::Yes ? cpu.fetch16Latch() : cpu.fetch16();
    const uint32_t sum = dataBank(cpu) + op + index;
    if ((sum >> 16) != cpu.dbr) cpu.cycles += CPU::internalCycle;
    return sum & 0xFFFFFF;
}

// al / al,x: the three operand bytes stay in the program bank.
inline uint32_t absoluteLong(CPU& cpu, Latch latch) { return latch == Latch::Yes ? cpu.fetch24Latch() : cpu.fetch24(); }

inline uint32_t absoluteLongIndexed(CPU& cpu, uint16_t index, Latch latch) {
    return (absoluteLong(cpu, latch) + index) & 0xFFFFFF;
}

// d,s
inline uint32_t stackRelative(CPU& cpu, Latch latch) {
    const uint8_t d = operandByte(cpu, latch);
    cpu.cycles += CPU::internalCycle;
    return uint16_t(cpu.s + d);
}

// (d): direct-page penalty first, as the shared operation makes it.
inline uint32_t directIndirect(CPU& cpu, Latch operandLatch, Latch pointerLatch) {
    cpu.cycles += cpu.directPenalty;
    const uint8_t d = operandByte(cpu, operandLatch);
    return dataBank(cpu) | pointer16(cpu, uint16_t(cpu.d + d), pointerLatch);
}

// (d) with the penalty after the pointer read (STA (d)).
inline uint32_t directIndirectPenaltyLast(CPU& cpu, Latch operandLatch, Latch pointerLatch) {
    const uint8_t d = operandByte(cpu, operandLatch);
    const uint16_t pointer = pointer16(cpu, uint16_t(cpu.d + d), pointerLatch);
    cpu.cycles += cpu.directPenalty;
    return dataBank(cpu) | pointer;
}

// (d),y: the index is added in 16 bits inside the data bank; no index penalty.
inline uint32_t directIndirectIndexed(CPU& cpu, Latch operandLatch, Latch pointerLatch) {
    const uint8_t d = operandByte(cpu, operandLatch);
    const uint16_t pointer = pointer16(cpu, uint16_t(cpu.d + d), pointerLatch);
    cpu.cycles += cpu.directPenalty;
    return dataBank(cpu) | uint16_t(pointer + cpu.y);
}

// (d,x): the direct-page penalty is charged on its own and again inside the indexed penalty.
inline uint32_t directIndexedIndirect(CPU& cpu, Latch operandLatch, Latch pointerLatch) {
    cpu.cycles += cpu.directPenalty;
    const uint32_t at = directIndexed(cpu, cpu.x, operandLatch, PenaltyOrder::BeforeOperand);
    return dataBank(cpu) | pointer16(cpu, uint16_t(at), pointerLatch);
}

// [d]
inline uint32_t directIndirectLong(CPU& cpu, Latch operandLatch, Latch pointerLatch) {
    cpu.cycles += cpu.directPenalty;
    const uint8_t d = operandByte(cpu, operandLatch);
    return pointer24(cpu, uint16_t(cpu.d + d), pointerLatch);
}

// [d] with the penalty after the pointer read (STA [d]).
inline uint32_t directIndirectLongPenaltyLast(CPU& cpu, Latch operandLatch, Latch pointerLatch) {
    const uint8_t d = operandByte(cpu, operandLatch);
    const uint32_t pointer = pointer24(cpu, uint16_t(cpu.d + d), pointerLatch);
    cpu.cycles += cpu.directPenalty;
    return pointer;
}

// [d],y: the index is added in 24 bits; no index penalty.
inline uint32_t directIndirectLongIndexed(CPU& cpu, Latch operandLatch, Latch pointerLatch) {
    return (directIndirectLongPenaltyLast(cpu, operandLatch, pointerLatch) + cpu.y) & 0xFFFFFF;
}

// (d,s),y: the pointer is read first; its access times and the two internal operations follow.
inline uint32_t stackRelativeIndirectIndexed(CPU& cpu, Latch pointerLatch) {
    System& sys = cpu.system();
    const uint8_t d = cpu.fetch8Latch();
    const uint16_t at = uint16_t(cpu.s + d);
    const uint16_t pointer = sys.read16(at);
    cpu.cycles += 2 * sys.accessTime(at) + 2 * CPU::internalCycle;
    if (pointerLatch == Latch::Yes) cpu.openBus = uint8_t(pointer >> 8);
    return dataBank(cpu) | uint16_t(pointer + cpu.y);
}

// ---- data access

// A data read, charged at the page of its first byte before it is made; never latched. The CPU I/O
// page is read straight through its register read, as the bus read would reach it.
inline uint8_t readData8(CPU& cpu, uint32_t address24) {
    System& sys = cpu.system();
    const uint32_t index = pageIndex(address24);
    cpu.cycles += sys.pages.accessTime[index];
    const uintptr_t entry = sys.pages.read[index];
    if (isHostEntry(entry)) [[likely]]
        return hostBlock(entry)[address24 & 0xFFF];
    if (entry == kPageCpuIo) return sys.read8CPU(uint16_t(address24));
    return sys.readSpecial(entry, uint8_t(address24 >> 16), uint16_t(address24));
}

inline uint16_t readData16(CPU& cpu, uint32_t address24) {
    System& sys = cpu.system();
    cpu.cycles += 2 * sys.accessTime(address24);
    return sys.read16(address24);
}

// A write through the bus write's own path: it charges the page time itself (nothing while DMA runs).
inline void writeData8(CPU& cpu, uint32_t address24, uint8_t value) {
    cpu.system().write8(uint8_t(address24 >> 16), uint16_t(address24), value);
}

inline void writeData16(CPU& cpu, uint32_t address24, uint16_t value) { cpu.system().write16(address24, value); }

}  // namespace KMRD::addressing
