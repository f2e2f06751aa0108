// The accelerator's registers and execution: registers read 0 and ignore writes, its CPU's entries
// do nothing. Its opcode table is AcceleratorOpcodeTableStandIn.cpp.
#include "emulator/accelerator/KX1.h"

namespace KMRD {

uint8_t KX1::readRegister(uint16_t) { return 0; }
void KX1::writeRegister(uint16_t, uint8_t) {}

void KX1_CPU65816<KX1Core>::reset(KX1&) {}
void KX1_CPU65816<KX1Core>::enterNmi(KX1&) {}
void KX1_CPU65816<KX1Core>::enterIrq(KX1&) {}

}  // namespace KMRD
