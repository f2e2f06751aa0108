// The graphics coprocessor: reset and run slices do nothing.
#include "emulator/coprocessors/RZP.h"

namespace KMRD {

void RZP::reset() {}
void RZP::runSlice() {}

}  // namespace KMRD
