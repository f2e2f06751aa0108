// The accelerator's opcode table until the accelerator unit builds it: every entry costs the same
// fixed time and is counted, so the run loops' interleaving can be measured.

#include <array>

#include "emulator/accelerator/KX1.h"
#include "emulator/accelerator/StandInOpcodeTable.h"
#include "emulator/cpu/RunLoops.h"
#include "emulator/stubs/StandIns.h"

namespace KMRD {

namespace {
void fixedCostInstruction(KX1& kx1) {
    kx1.cycles += standins::kAcceleratorInstructionCost;
    ++standins::g_acceleratorInstructions;
}
}  // namespace

const KX1OpcodeHandler g_kx1OpcodeHandlers[1024] = {KMRD_STANDIN_OPCODE_TABLE(fixedCostInstruction)};

}  // namespace KMRD
