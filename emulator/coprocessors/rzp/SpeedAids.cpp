// The coprocessor's per-title speed aids: the start and cache boosts of the budget and the
// recognition of the main CPU's polling loops. Only the end of a start boost is built; the tests
// keyed on titles and program addresses do nothing yet.

#include "emulator/coprocessors/rzp/RZP.h"

namespace KMRD {

// After a start write has set the running bit.
void RZP::startBoostTest() {}

// At a stop: the budget a start boost raised goes back.
void RZP::startBoostEnd() {
    if (!startBoostActive) return;
    startBoostActive = 0;
    budget = startBoostSaved;
}

// In the cache-base instruction, before the cache base is set (R15 = X + 1).
void RZP::cacheBoostTest() {}

// In every slice that runs, before its steps are computed.
void RZP::cacheBoostCountdownStep() {}

// In the $3030 read, before the status byte is returned.
void RZP::recogniseWaitLoop() {}

}  // namespace KMRD
