#pragma once
// The software interrupts BRK and COP, shared by their default handlers (ControlFlowInterrupts.cpp)
// and the per-title bodies (DefaultBodies.h). Their vectors are fixed bank-0 addresses; the
// System's vector-address table serves only the NMI and IRQ entries.

#include <cstdint>

#include "emulator/cpu/InterruptEntry.h"
#include "emulator/cpu/System.h"

namespace KMRD::interrupts {

inline constexpr uint16_t kVectorBrkNative = 0xFFE6;
inline constexpr uint16_t kVectorCopNative = 0xFFE4;
inline constexpr uint16_t kVectorBrkEmulation = 0xFFFE;
inline constexpr uint16_t kVectorCopEmulation = 0xFFF4;
// The bank-0 page that holds the vectors; both bytes are charged at its access time.
inline constexpr uint16_t kVectorPage = 0xF000;

inline void softwareInterrupt(CPU& cpu, uint16_t nativeVector, uint16_t emulationVector) {
    System& sys = cpu.system();
    // The signature byte is skipped, neither read nor charged; PBR does not change.
    const uint32_t word = (cpu.programCounter & 0xFFFF0000u) | uint16_t(cpu.programCounter + 1);
    const bool emulation = pushInterruptState(cpu, word);
    cpu.cycles += 2 * sys.accessTime(kVectorPage);
    cpu.programCounter = sys.read16(emulation ? emulationVector : nativeVector);
    cpu.cycles += (emulation ? 1 : 2) * CPU::internalCycle;
}

}  // namespace KMRD::interrupts
