// The software interrupts BRK and COP. Their vectors are fixed bank-0 addresses; the System's
// vector-address table serves only the NMI and IRQ entries.

#include "emulator/cpu/InterruptEntry.h"
#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

using Cpu = CPU65816<System>;

inline constexpr uint16_t kVectorBrkNative = 0xFFE6;
inline constexpr uint16_t kVectorCopNative = 0xFFE4;
inline constexpr uint16_t kVectorBrkEmulation = 0xFFFE;
inline constexpr uint16_t kVectorCopEmulation = 0xFFF4;
// The bank-0 page that holds the vectors; both bytes are charged at its access time.
inline constexpr uint16_t kVectorPage = 0xF000;

inline void softwareInterrupt(Cpu& cpu, uint16_t nativeVector, uint16_t emulationVector) {
    System& sys = cpu.system();
    // The signature byte is skipped, neither read nor charged; PBR does not change.
    const uint32_t word = (cpu.programCounter & 0xFFFF0000u) | uint16_t(cpu.programCounter + 1);
    const bool emulation = pushInterruptState(cpu, word);
    cpu.cycles += 2 * sys.accessTime(kVectorPage);
    cpu.programCounter = sys.read16(emulation ? emulationVector : nativeVector);
    cpu.cycles += (emulation ? 1 : 2) * Cpu::internalCycle;
}

}  // namespace

void CPU65816<System>::do00() { softwareInterrupt(*this, kVectorBrkNative, kVectorBrkEmulation); }  // BRK
void CPU65816<System>::do02() { softwareInterrupt(*this, kVectorCopNative, kVectorCopEmulation); }  // COP

}  // namespace KMRD
