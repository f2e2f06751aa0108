// Recording fakes of the graphics coprocessor.

#include <string>

#include "emulator/coprocessors/RZP.h"
#include "emulator/stubs/FakeLog.h"

namespace KMRD {

// Each operation only appends its name to FakeLog::calls, so tests can check call order.
void RZP::reset() { fakes::FakeLog::call("RZP::reset()"); }
void RZP::runSlice() { fakes::FakeLog::call("RZP::runSlice()"); }
// Both values appear in decimal, e.g. address 8192 and value 255 give
// "RZP::writeRegister(8192,255)".
void RZP::writeRegister(uint32_t address, uint8_t value) {
    fakes::FakeLog::call("RZP::writeRegister(" + std::to_string(address) + "," + std::to_string(value) + ")");
}
void RZP::recogniseWaitLoop(System&) { fakes::FakeLog::call("RZP::recogniseWaitLoop()"); }

}  // namespace KMRD
