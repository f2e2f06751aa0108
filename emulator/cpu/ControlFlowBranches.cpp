// Conditional branches, BRA and BRL. The target stays in the bank of the program word after the
// operand, wrapping at the bank's ends; a taken branch costs one internal operation and nothing
// more for a page crossing.

#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

using Cpu = CPU65816<System>;

// Reads the displacement byte (charged, not latched) and advances the program word past it.
inline uint32_t fetchDisplacement(Cpu& cpu, int8_t& displacement) {
    System& sys = cpu.system();
    const uint32_t word = cpu.programCounter;
    cpu.cycles += sys.accessTime(word);
    const uintptr_t entry = sys.pages.read[pageIndex(word)];
    displacement = int8_t(isHostEntry(entry) ? hostBlock(entry)[word & 0xFFF]
                                             : sys.readSpecial(entry, uint8_t(word >> 16), uint16_t(word)));
    const uint32_t advanced = word + 1;
    cpu.programCounter = advanced;
    return advanced;
}

// Sets PC and PBR (bank and a zero carry byte) from the advanced word and the displacement.
inline void takeBranch(Cpu& cpu, uint32_t advanced, uint16_t target) {
    cpu.programCounter = (advanced & 0x00FF0000u) | target;
    cpu.cycles += Cpu::internalCycle;
}

// A restored state may carry the branch-skip flag: the first conditional branch after it falls
// through once when it goes backwards (or to itself) or when its operand fetch ran past bank $FF.
inline void conditionalBranch(Cpu& cpu, bool condition) {
    int8_t displacement;
    const uint32_t advanced = fetchDisplacement(cpu, displacement);
    const uint16_t next = uint16_t(advanced);
    const uint16_t target = uint16_t(next + displacement);
    System& sys = cpu.system();
    if (sys.branchSkip) [[unlikely]] {
        sys.branchSkip = 0;
        if ((advanced >> 24) != 0 || target < next) return;
    }
    if (condition) takeBranch(cpu, advanced, target);
}

}  // namespace

void CPU65816<System>::do10() { conditionalBranch(*this, flagN == 0); }  // BPL
void CPU65816<System>::do30() { conditionalBranch(*this, flagN != 0); }  // BMI
void CPU65816<System>::do50() { conditionalBranch(*this, flagV == 0); }  // BVC
void CPU65816<System>::do70() { conditionalBranch(*this, flagV != 0); }  // BVS
void CPU65816<System>::do90() { conditionalBranch(*this, flagC == 0); }  // BCC
void CPU65816<System>::doB0() { conditionalBranch(*this, flagC != 0); }  // BCS
void CPU65816<System>::doD0() { conditionalBranch(*this, flagZ == 0); }  // BNE
void CPU65816<System>::doF0() { conditionalBranch(*this, flagZ != 0); }  // BEQ

void CPU65816<System>::do80() {  // BRA: never consults the branch-skip flag
    int8_t displacement;
    const uint32_t advanced = fetchDisplacement(*this, displacement);
    takeBranch(*this, advanced, uint16_t(uint16_t(advanced) + displacement));
}

void CPU65816<System>::do82() {  // BRL: the internal operation is charged before the operand
    cycles += internalCycle;
    const uint16_t displacement = fetch16();
    const uint32_t advanced = programCounter;
    programCounter = (advanced & 0x00FF0000u) | uint16_t(advanced + displacement);
}

}  // namespace KMRD
