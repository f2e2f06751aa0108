// Fakes of the shell's port-2 reads; tests give the emulator object a controller of their own
// through KMRDEmuCore::s_instance (ScriptedController.h is a ready one).

#include <string>

#include "emulator/shell/KMRDEmu.h"
#include "emulator/stubs/FakeLog.h"

// Port 2 through the controller's port-2 operations, as the shell does for a controller of
// another class.
uint8_t readPort2Low() {
    KMRDEmuCore* emu = KMRDEmuCore::s_instance;
    return emu && emu->controller ? emu->controller->readAutoPortLow(1) : 0;
}

uint8_t readPort2High() {
    KMRDEmuCore* emu = KMRDEmuCore::s_instance;
    return emu && emu->controller ? emu->controller->readAutoPortHigh(1) : 0;
}
