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
    runloop::runPasses(*this, [](System& sys) {
        Coprocessor7F40& coprocessor = sys.coprocessor7F40;
        for (int i = 0; i < kCoprocessor7F40CallsPerInstruction; ++i) coprocessor.runProgram();
        // An idle coprocessor's turn does nothing, so a waiting CPU's quiet passes are taken at once,
        // as the plain loop takes them; while a program runs every pass drives it.
        if (coprocessor.busy != Coprocessor7F40::kRunning) runloop::skipWaitingPasses(sys);
    });
}

}  // namespace KMRD
