// Recording fakes of the graphics coprocessor.

#include "emulator/coprocessors/RZP.h"
#include "emulator/stubs/FakeLog.h"

namespace KMRD {

void RZP::reset() { fakes::FakeLog::call("RZP::reset()"); }
void RZP::runSlice() { fakes::FakeLog::call("RZP::runSlice()"); }

}  // namespace KMRD
