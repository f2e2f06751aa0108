// The graphics coprocessor: reset, run slices and register writes do nothing; no wait loop is recognised.
#include "emulator/coprocessors/RZP.h"

namespace KMRD {

void RZP::reset() {}
void RZP::runSlice() {}
void RZP::writeRegister(uint32_t, uint8_t) {}
void RZP::recogniseWaitLoop(System&) {}

}  // namespace KMRD
