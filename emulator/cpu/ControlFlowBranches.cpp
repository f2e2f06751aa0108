// Conditional branches, BRA and BRL. The target stays in the bank of the program word after the
// operand, wrapping at the bank's ends; a taken branch costs one internal operation and nothing
// more for a page crossing.

#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

using Cpu = CPU65816<System>;

// Reads the displacement byte (not latched) and advances the program word past it. On a host page
// the access charge is left in `charge` for the caller to add with its own; a special page is
// charged before its read, as the bus does.
inline uint32_t fetchDisplacement(Cpu& cpu, int8_t& displacement, int32_t& charge) {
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
[[gnu::noinline]] void conditionalBranchGeneral(Cpu& cpu, bool condition) {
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
        cpu.cycles += charge + Cpu::internalCycle;
    } else {
        cpu.programCounter = advanced;
        cpu.cycles += charge;
    }
}

// The common case in line: displacement on a host page, no carry byte in the program word and no
// branch-skip flag pending. It must give the same program word and charge as
// conditionalBranchGeneral. The page index needs no mask and the target no bank merge unless the
// branch leaves the bank, which keeps the taken branch's chain from the program word to the next
// one short.
inline void conditionalBranch(Cpu& cpu, bool condition) {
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
        if ((target >> 16) != (word >> 16)) [[unlikely]]
            target = branchTarget(advanced, uint16_t(target));
        cpu.programCounter = target;
        cpu.cycles += charge + Cpu::internalCycle;
    } else {
        cpu.programCounter = advanced;
        cpu.cycles += charge;
    }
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
    int32_t charge;
    const uint32_t advanced = fetchDisplacement(*this, displacement, charge);
    programCounter = branchTarget(advanced, uint16_t(uint16_t(advanced) + displacement));
    cycles += charge + internalCycle;
}

void CPU65816<System>::do82() {  // BRL: the internal operation is charged before the operand
    cycles += internalCycle;
    const uint16_t displacement = fetch16();
    const uint32_t advanced = programCounter;
    programCounter = branchTarget(advanced, uint16_t(advanced + displacement));
}

}  // namespace KMRD
