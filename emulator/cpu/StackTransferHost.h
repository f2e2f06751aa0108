#pragma once
// Host-page fast paths of the stack and of two-byte operand fetches, for the hot control-flow
// handlers. Each applies only when every byte it touches lies in one host page; the caller then
// adds the returned charge once instead of once per access, which nothing can observe because no
// I/O register is read or written on the way. Otherwise it does nothing and returns false, and
// the caller takes the general path through the bus operations.

#include "emulator/cpu/FlagsResult.h"
#include "emulator/cpu/System.h"

namespace KMRD {

// Host byte behind a two-byte read at the 24-bit address, or null when the bytes need the bus.
inline const uint8_t* hostWord(const System& sys, uint32_t address24) {
    if ((address24 & 0xFFF) == 0xFFF) return nullptr;
    const uintptr_t entry = sys.pages.read[pageIndex(address24)];
    return isHostEntry(entry) ? hostBlock(entry) + (address24 & 0xFFF) : nullptr;
}

// Pushes a word high byte first, then puts S back into page 1 in emulation mode.
inline bool pushWordHost(CPU65816<System>& cpu, uint16_t value, int32_t& charge) {
    System& sys = cpu.system();
    const uint16_t s = cpu.s;
    if ((s & 0xFFF) == 0) return false;
    const uint32_t index = s >> 12;
    const uintptr_t entry = sys.pages.write[index];
    if (!isHostEntry(entry)) return false;
    uint8_t* top = hostBlock(entry) + (s & 0xFFF);
    top[0] = uint8_t(value >> 8);
    top[-1] = uint8_t(value);
    cpu.s = uint16_t(s - 2);
    stackToPageOne(cpu);
    if (!sys.dmaActive) charge += 2 * sys.pages.accessTime[index];
    return true;
}

// Pulls a word low byte first, then puts S back into page 1 in emulation mode.
inline bool pullWordHost(CPU65816<System>& cpu, uint16_t& value, int32_t& charge) {
    System& sys = cpu.system();
    const uint16_t first = uint16_t(cpu.s + 1);
    if ((first & 0xFFF) == 0xFFF) return false;
    const uint32_t index = first >> 12;
    const uintptr_t entry = sys.pages.read[index];
    if (!isHostEntry(entry)) return false;
    const uint8_t* p = hostBlock(entry) + (first & 0xFFF);
    value = uint16_t(p[0] | p[1] << 8);
    cpu.s = uint16_t(first + 1);
    stackToPageOne(cpu);
    charge += 2 * sys.pages.accessTime[index];
    return true;
}

}  // namespace KMRD
