// The frame runner's pass over a polling loop that the graphics coprocessor's status read has
// recognised. Until the next event nothing the loop reads can change (the coprocessor runs only in
// the line events, no interrupt is pending), so its instructions are taken by their charges alone:
// the counter ends where stepping them would have left it, the sound CPU is caught up before the
// last one as the passes would have caught it up, and PC names the loop instruction reached.

#include "emulator/coprocessors/rzp/WaitLoops.h"
#include "emulator/cpu/RunLoops.h"

namespace KMRD {

bool System::skipWaitLoop() {
    const WaitLoopDescriptor* loop = knownWaitLoop(s_load.titleNumber, waitLoopDescriptor, waitLoopBase);
    const uint32_t pc = programCounter & 0xFFFFFF;
    uint32_t i = 0;
    if (loop != nullptr)
        while (i < loop->count && pc != waitLoopBase + loop->offsets[i]) ++i;
    if (interruptFlags != 0 || loop == nullptr || i == loop->count) {
        waitLoopFlag = 0;
        return false;
    }
    // Whole iterations that end before the event target, then single instructions; the one that
    // reaches the target (at least one instruction in every pass) comes last.
    const int64_t stop = runloop::quietPassesStop(*this);
    const int64_t room = stop - cycles - 1;
    if (room >= loop->total) cycles += int32_t(room / loop->total * loop->total);
    while (int64_t(cycles) + loop->charges[i] < stop) {
        cycles += loop->charges[i];
        i = i + 1 == loop->count ? 0 : i + 1;
    }
    runloop::catchUpSound(*this);
    cycles += loop->charges[i];
    i = i + 1 == loop->count ? 0 : i + 1;
    programCounter = waitLoopBase + loop->offsets[i];
    return true;
}

}  // namespace KMRD
