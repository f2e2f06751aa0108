// A fixed-cost accelerator opcode table for the run-loop and frame tests, until every slot of the
// real table is built: every entry costs the same time, counts itself and records its slot (width
// mode x 256 + opcode), so the run loops' interleaving and the step's dispatch can be measured.
// Linked as an object, it takes the real table's place.

#include <cstddef>

#include "emulator/accelerator/KX1Step.h"
#include "emulator/stubs/StandIns.h"

namespace KMRD {

namespace {
template <size_t Slot>
void fixedCostInstruction(KX1& kx1) {
    kx1.cycles += standins::kAcceleratorInstructionCost;
    ++standins::g_acceleratorInstructions;
    standins::g_lastAcceleratorSlot = Slot;
    if (standins::g_acceleratorInstructionHook) standins::g_acceleratorInstructionHook(kx1);
}
}  // namespace

// Entries from slot `s` on.
#define KMRD_FAKE_SLOTS_8(s)                                                                        \
    &fixedCostInstruction<(s) + 0>, &fixedCostInstruction<(s) + 1>, &fixedCostInstruction<(s) + 2>, \
        &fixedCostInstruction<(s) + 3>, &fixedCostInstruction<(s) + 4>, &fixedCostInstruction<(s) + 5>, \
        &fixedCostInstruction<(s) + 6>, &fixedCostInstruction<(s) + 7>,
#define KMRD_FAKE_SLOTS_64(s)                                                                        \
    KMRD_FAKE_SLOTS_8((s) + 0) KMRD_FAKE_SLOTS_8((s) + 8) KMRD_FAKE_SLOTS_8((s) + 16)                \
        KMRD_FAKE_SLOTS_8((s) + 24) KMRD_FAKE_SLOTS_8((s) + 32) KMRD_FAKE_SLOTS_8((s) + 40)          \
            KMRD_FAKE_SLOTS_8((s) + 48) KMRD_FAKE_SLOTS_8((s) + 56)
#define KMRD_FAKE_SLOTS_512(s)                                                                       \
    KMRD_FAKE_SLOTS_64((s) + 0) KMRD_FAKE_SLOTS_64((s) + 64) KMRD_FAKE_SLOTS_64((s) + 128)           \
        KMRD_FAKE_SLOTS_64((s) + 192) KMRD_FAKE_SLOTS_64((s) + 256) KMRD_FAKE_SLOTS_64((s) + 320)    \
            KMRD_FAKE_SLOTS_64((s) + 384) KMRD_FAKE_SLOTS_64((s) + 448)

const KX1OpcodeHandler g_kx1OpcodeHandlers[1024] = {KMRD_FAKE_SLOTS_512(0) KMRD_FAKE_SLOTS_512(512)};

#undef KMRD_FAKE_SLOTS_512
#undef KMRD_FAKE_SLOTS_64
#undef KMRD_FAKE_SLOTS_8

}  // namespace KMRD
