// The run loops without the accelerator: the plain loop and the $7F40 coprocessor's loop.

#include "emulator/cpu/RunLoops.h"

namespace KMRD {

namespace {
constexpr int kCoprocessor7F40CallsPerInstruction = 6;
}

void System::runLoop() {
    runloop::runPasses<true>(*this, [](System&) {});
}

void System::runLoopCoprocessor7F40() {
    // An idle coprocessor's turn does nothing, so a waiting CPU's quiet passes are taken at once, as
    // the plain loop takes them; while a program runs every pass drives it.
    runloop::runPasses(
        *this, [](System& sys) { return sys.coprocessor7F40.busy != Coprocessor7F40::kRunning; },
        [](System& sys) {
            for (int i = 0; i < kCoprocessor7F40CallsPerInstruction; ++i)
                sys.coprocessor7F40.runProgram();
        });
}

}  // namespace KMRD
