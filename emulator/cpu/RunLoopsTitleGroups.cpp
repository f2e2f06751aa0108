// The three title groups' accelerator loops: the plain accelerator loop with the group's hook table
// looked up before each accelerator instruction (emulator/accelerator/hooks).

#include "emulator/accelerator/hooks/AcceleratorHooks.h"
#include "emulator/cpu/RunLoops.h"

namespace KMRD {

namespace {

void runHookedLoop(System& system, const HookTable& table) {
    const int32_t limit = System::s_load.acceleratorStepLimit;
    runloop::runPasses(system, [limit, &table](System& sys) { runloop::interleaveWithHooks(sys, limit, table); });
}

}  // namespace

void System::runLoopTitles4252() { runHookedLoop(*this, g_hooks4252); }

void System::runLoopTitles4255() { runHookedLoop(*this, g_hooks4255); }

void System::runLoopTitles4258() { runHookedLoop(*this, g_hooks4258); }

}  // namespace KMRD
