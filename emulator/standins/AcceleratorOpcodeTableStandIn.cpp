// The accelerator's opcode table until the accelerator unit builds it, for the program and the
// tests alike: every entry costs the same fixed time and is counted, so the run loops' interleaving
// can be measured.

#include <array>

#include "emulator/accelerator/KX1.h"
#include "emulator/cpu/RunLoops.h"
#include "emulator/standins/StandIns.h"

// All 1024 entries hold one handler.
#define KMRD_STANDIN_OPCODES_8(h) h, h, h, h, h, h, h, h,
#define KMRD_STANDIN_OPCODES_64(h)                                                                    \
    KMRD_STANDIN_OPCODES_8(h) KMRD_STANDIN_OPCODES_8(h) KMRD_STANDIN_OPCODES_8(h) KMRD_STANDIN_OPCODES_8(h) \
    KMRD_STANDIN_OPCODES_8(h) KMRD_STANDIN_OPCODES_8(h) KMRD_STANDIN_OPCODES_8(h) KMRD_STANDIN_OPCODES_8(h)
#define KMRD_STANDIN_OPCODES_512(h)                                                                       \
    KMRD_STANDIN_OPCODES_64(h) KMRD_STANDIN_OPCODES_64(h) KMRD_STANDIN_OPCODES_64(h) KMRD_STANDIN_OPCODES_64(h) \
    KMRD_STANDIN_OPCODES_64(h) KMRD_STANDIN_OPCODES_64(h) KMRD_STANDIN_OPCODES_64(h) KMRD_STANDIN_OPCODES_64(h)
#define KMRD_STANDIN_OPCODE_TABLE(h) KMRD_STANDIN_OPCODES_512(h) KMRD_STANDIN_OPCODES_512(h)

namespace KMRD {

namespace {
void fixedCostInstruction(KX1& kx1) {
    kx1.cycles += standins::kAcceleratorInstructionCost;
    ++standins::g_acceleratorInstructions;
}
}  // namespace

const KX1OpcodeHandler g_kx1OpcodeHandlers[1024] = {KMRD_STANDIN_OPCODE_TABLE(fixedCostInstruction)};

#undef KMRD_STANDIN_OPCODE_TABLE
#undef KMRD_STANDIN_OPCODES_512
#undef KMRD_STANDIN_OPCODES_64
#undef KMRD_STANDIN_OPCODES_8

}  // namespace KMRD
