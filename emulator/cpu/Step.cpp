// The default instruction step, P unpacking and the interrupt entry sequences.

#include "emulator/cpu/Step.h"

#include "emulator/cpu/InterruptEntry.h"
#include "emulator/cpu/System.h"

namespace KMRD {

void CPU65816<System>::setP(uint8_t p) {
    flagC = p & 1;
    flagZ = (p >> 1) & 1;
    flagI = (p >> 2) & 1;
    flagD = (p >> 3) & 1;
    flagX = (p >> 4) & 1;
    flagM = (p >> 5) & 1;
    flagV = (p >> 6) & 1;
    flagN = (p >> 7) & 1;
    pStale = 0;
    pCache = flagE ? uint8_t(p | 0x30) : p;
    if (System::s_load.acceleratorFitted) updateWidthMode();
}

void dispatchFromSpecialPage(CPU65816<System>& cpu, uintptr_t entry, uint32_t pc) {
    const uint8_t opcode = cpu.system().readSpecial(entry, uint8_t(pc >> 16), uint16_t(pc));
    cpu.programCounter = pc + 1;
    runHandler(cpu, CPU65816<System>::s_opcodeDispatch[opcode]);
}

void CPU65816<System>::step() {
    if (halted) return;
    fetchAndDispatch(*this);
}

// Native mode pushes PBR, PC and P; emulation mode PC and P. Both then load the vector from bank 0.
static void enterInterrupt(CPU65816<System>& cpu, InterruptVector nativeVector, InterruptVector emulationVector) {
    System& sys = cpu.system();
    const bool emulation = pushInterruptState(cpu, cpu.programCounter);
    const uint16_t vector = sys.interruptVectors[emulation ? emulationVector : nativeVector];
    cpu.cycles += 2 * sys.accessTime(vector);
    cpu.programCounter = sys.read16(vector);
    cpu.cycles += (emulation ? 1 : 2) * CPU65816<System>::internalCycle;
}

void CPU65816<System>::enterNmi() { enterInterrupt(*this, kVectorNativeNmi, kVectorEmulationNmi); }

void CPU65816<System>::enterIrq() { enterInterrupt(*this, kVectorNativeIrq, kVectorEmulationIrq); }

}  // namespace KMRD
