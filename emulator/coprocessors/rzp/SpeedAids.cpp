// The coprocessor's per-title speed aids: the start and cache boosts of the budget and the
// recognition of the main CPU's polling loops, each keyed on titles and program addresses.

#include <algorithm>
#include <cstdint>

#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/coprocessors/rzp/WaitLoops.h"
#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

constexpr uint16_t kStartBoostAddress = 0xEE88;  // R15 of the boosted start
constexpr uint8_t kStartBoostBank = 7;
constexpr double kStartBoostFactor = 1.28;
// Matching starts without a stop multiply again; the budget stops at this multiple of the attached one.
constexpr int64_t kStartBoostCapFactor = 16;

constexpr uint16_t kCacheBoostAddress = 0xD059;  // R15 in the cache-base instruction at $D058
constexpr int64_t kCacheBoostPercent = 145;
constexpr int32_t kCacheBoostSlices = 47160;

constexpr uint8_t kWaitRunning = 0x20;  // $3030 bit 5
constexpr uint8_t kWaitGranted = 0x18;  // $303A bits 3 and 4: RAM and ROM granted

}  // namespace

// After a start write has set the running bit.
void RZP::startBoostTest() {
    if (!startBoostEnabled) return;
    const uint16_t start = uint16_t(regs[0x1E] | regs[0x1F] << 8);
    if (start != kStartBoostAddress || regs[0x34] != kStartBoostBank) return;
    startBoostSaved = budget;
    startBoostActive = 1;
    const int64_t cap = std::max<int64_t>(budget, kStartBoostCapFactor * attachedBudget);
    budget = int32_t(std::min<int64_t>(int64_t(double(budget) * kStartBoostFactor), cap));
}

// At a stop: the budget a start boost raised goes back.
void RZP::startBoostEnd() {
    if (!startBoostActive) return;
    startBoostActive = 0;
    budget = startBoostSaved;
}

// In the cache-base instruction, before the cache base is set (R15 = X + 1). A further matching
// instruction while the boost runs only restarts its countdown.
void RZP::cacheBoostTest() {
    if (!cacheBoostEnabled || r[15] != kCacheBoostAddress) return;
    if (cacheBoostCountdown == 0) {
        cacheBoostSaved = budget;
        budget = int32_t(int64_t(budget) * kCacheBoostPercent / 100);
    }
    cacheBoostCountdown = kCacheBoostSlices;
}

// In every slice that runs, before its steps are computed.
void RZP::cacheBoostCountdownStep() {
    if (!cacheBoostEnabled || cacheBoostCountdown == 0) return;
    if (--cacheBoostCountdown == 0) budget = cacheBoostSaved;
}

// In the $3030 read, before the status byte is returned. The program counter is the main CPU's
// during the access, past the instruction's operand.
void RZP::recogniseWaitLoop(System& system) {
    if (system.waitLoopFlag) return;
    const uint32_t programCounter = system.programCounter & 0xFFFFFF;
    const uint32_t descriptor = findWaitLoopSite(System::s_load.titleNumber, programCounter);
    if (descriptor == kWaitLoopNone) return;
    system.waitLoopDescriptor = descriptor;
    system.waitLoopBase = uint32_t(int64_t(programCounter) + kWaitLoopDescriptors[descriptor - 1].baseOffset);
    if ((regs[0x30] & kWaitRunning) && (regs[0x3A] & kWaitGranted) == kWaitGranted && system.interruptFlags == 0)
        system.waitLoopFlag = 1;
}

}  // namespace KMRD
