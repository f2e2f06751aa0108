// The software interrupts BRK and COP (the operation is in ControlFlowInterrupts.h). BRK is its
// default body (DefaultBodies.h).

#include "emulator/cpu/DefaultBodies.h"

namespace KMRD {

void CPU65816<System>::do00() { defaultBody<0x00>(*this); }  // BRK
void CPU65816<System>::do02() {                              // COP
    interrupts::softwareInterrupt(*this, interrupts::kVectorCopNative, interrupts::kVectorCopEmulation);
}

}  // namespace KMRD
