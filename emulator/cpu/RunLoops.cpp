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
        for (int i = 0; i < kCoprocessor7F40CallsPerInstruction; ++i) sys.coprocessor7F40.runProgram();
    });
}

}  // namespace KMRD
