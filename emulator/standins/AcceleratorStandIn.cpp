// The accelerator: registers read 0 and ignore writes, its CPU's entries do nothing, and every
// instruction costs a fixed time.
#include "emulator/accelerator/KX1.h"
#include "emulator/accelerator/StandInOpcodeTable.h"
#include "emulator/cpu/RunLoops.h"

namespace KMRD {

namespace {
constexpr int32_t kInstructionCost = 1536;
void fixedCostInstruction(KX1& kx1) { kx1.cycles += kInstructionCost; }
}  // namespace

uint8_t KX1::readRegister(uint16_t) { return 0; }
void KX1::writeRegister(uint16_t, uint8_t) {}
uint8_t KX1::readBitmap(uint32_t) { return 0; }
uint8_t KX1::readBwramWindow(uint32_t) { return 0; }

void KX1_CPU65816<KX1Core>::reset(KX1&) {}
void KX1_CPU65816<KX1Core>::enterNmi(KX1&) {}
void KX1_CPU65816<KX1Core>::enterIrq(KX1&) {}

const KX1OpcodeHandler g_kx1OpcodeHandlers[1024] = {KMRD_STANDIN_OPCODE_TABLE(fixedCostInstruction)};

}  // namespace KMRD
