#pragma once
// Conditional branches and BRA, shared by their default handlers (ControlFlowBranches.cpp) and the
// per-title bodies (DefaultBodies.h). The target stays in the bank of the program word after the
// operand, wrapping at the bank's ends; a taken branch costs one internal operation and nothing
// more for a page crossing.

#include <cstdint>

#include "emulator/cpu/System.h"

namespace KMRD::branches {

// Reads the displacement byte (not latched) and advances the program word past it. On a host page
// the access charge is left in `charge` for the caller to add with its own; a special page is
// charged before its read, as the bus does.
inline uint32_t fetchDisplacement(CPU& cpu, int8_t& displacement, int32_t& charge) {
    System& sys = cpu.system();
    const uint32_t word = cpu.programCounter;
    const uint32_t index = pageIndex(word);
    const uintptr_t entry = sys.pages.read[index];
    charge = sys.pages.accessTime[index];
    if (isHostEntry(entry)) [[likely]] {
        displacement = int8_t(hostBlock(entry)[word & 0xFFF]);
    } else {
        cpu.cycles += charge;
        charge = 0;
        displacement = int8_t(sys.readSpecial(entry, uint8_t(word >> 16), uint16_t(word)));
    }
    return word + 1;
}

// PC and PBR (bank and a zero carry byte) from the advanced word and the target.
inline uint32_t branchTarget(uint32_t advanced, uint16_t target) { return (advanced & 0x00FF0000u) | target; }

// A restored state may carry the branch-skip flag: the first conditional branch after it falls
// through once when it goes backwards (or to itself) or when its operand fetch ran past bank $FF.
[[gnu::noinline]] inline void conditionalBranchGeneral(CPU& cpu, bool condition) {
    int8_t displacement;
    int32_t charge;
    const uint32_t advanced = fetchDisplacement(cpu, displacement, charge);
    const uint16_t next = uint16_t(advanced);
    const uint16_t target = uint16_t(next + displacement);
    System& sys = cpu.system();
    if (sys.branchSkip) [[unlikely]] {
        sys.branchSkip = 0;
        if ((advanced >> 24) != 0 || target < next) condition = false;
    }
    if (condition) {
        cpu.programCounter = branchTarget(advanced, target);
        cpu.cycles += charge + CPU::internalCycle;
    } else {
        cpu.programCounter = advanced;
        cpu.cycles += charge;
    }
}

// The common case in line: displacement on a host page, no carry byte in the program word and no
// branch-skip flag pending. It must give the same program word and charge as
// conditionalBranchGeneral. The page index needs no mask and the target no bank merge unless the
// branch leaves the advanced word's bank (a displacement at $xx:FFFF moves that bank on; at $FF:FFFF
// the carry byte, which the target drops), which keeps the taken branch's chain from the program
// word to the next one short.
inline void conditionalBranch(CPU& cpu, bool condition) {
    System& sys = cpu.system();
    const uint32_t word = cpu.programCounter;
    const uint32_t index = word >> 12;
    if ((word >> 24) != 0) [[unlikely]] {
        conditionalBranchGeneral(cpu, condition);
        return;
    }
    const uintptr_t entry = sys.pages.read[index];
    if (!isHostEntry(entry) || sys.branchSkip) [[unlikely]] {
        conditionalBranchGeneral(cpu, condition);
        return;
    }
    const int8_t displacement = int8_t(hostBlock(entry)[word & 0xFFF]);
    const uint32_t advanced = word + 1;
    const int32_t charge = sys.pages.accessTime[index];
    if (condition) {
        uint32_t target = advanced + uint32_t(int32_t(displacement));
        if ((target >> 16) != (advanced >> 16 & 0xFF)) [[unlikely]]
            target = branchTarget(advanced, uint16_t(target));
        cpu.programCounter = target;
        cpu.cycles += charge + CPU::internalCycle;
    } else {
        cpu.programCounter = advanced;
        cpu.cycles += charge;
    }
}

// BRA: never consults the branch-skip flag.
inline void branchAlways(CPU& cpu) {
    int8_t displacement;
    int32_t charge;
    const uint32_t advanced = fetchDisplacement(cpu, displacement, charge);
    cpu.programCounter = branchTarget(advanced, uint16_t(uint16_t(advanced) + displacement));
    cpu.cycles += charge + CPU::internalCycle;
}

}  // namespace KMRD::branches
