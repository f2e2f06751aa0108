#include "emulator/shell/input/InputSeams.h"

#include "emulator/cpu/System.h"
#include "emulator/shell/KMRDEmu.h"
#include "emulator/shell/MainLoopHooks.h"
#include "emulator/shell/ShellUtilities.h"
#include "emulator/shell/rollback/RollbackSession.h"

namespace inputseams {

namespace {

void writeStoredPadRegisters() {
    KMRD::System* system = KMRDEmuCore::s_system;
    KMRDEmuCore* emu = KMRDEmuCore::s_instance;
    if (system == nullptr || emu == nullptr || emu->controller == nullptr) return;
    emu->controller->write4016(system->last4016);
    emu->controller->write4200(system->last4200);
    emu->controller->write4201(system->last4201);
}

bool saveFileUnavailable(const std::string& path) {
    logMessage("Couldn't write %s: state files are not available\n", path.c_str());
    return false;
}


} // namespace

void (*restorePadRegisters)() = writeStoredPadRegisters;
bool (*writeSaveFile)(const std::string& path) = saveFileUnavailable;
int32_t (*loadStateFile)(const std::string& path) = mainloophooks::loadStateFile;
void (*restartRollbackRing)() = ::restartRollbackRing;

} // namespace inputseams
