// Recording fakes of the shell's pad functions; tests give the emulator object a controller of
// their own through KMRDEmu::s_instance.

#include <string>

#include "emulator/shell/KMRDEmu.h"
#include "emulator/stubs/FakeLog.h"

void RavikInput::ReadPad(int pad) { KMRD::fakes::FakeLog::call("RavikInput::ReadPad(" + std::to_string(pad) + ")"); }

uint8_t readPort2Low() {
    KMRD::fakes::FakeLog::call("readPort2Low()");
    return uint8_t(KMRD::fakes::FakeLog::callResult);
}

uint8_t readPort2High() {
    KMRD::fakes::FakeLog::call("readPort2High()");
    return uint8_t(KMRD::fakes::FakeLog::callResult);
}
