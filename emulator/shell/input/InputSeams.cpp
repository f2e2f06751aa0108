#include "emulator/shell/input/InputSeams.h"

#include "emulator/cpu/System.h"
#include "emulator/shell/KMRDEmu.h"
#include "emulator/shell/MainLoopHooks.h"
#include "emulator/shell/rollback/RollbackSession.h"
#include "emulator/shell/state/SaveFile.h"

namespace inputseams {

namespace {

// The stored $4016, $4200 and $4201 values written again through the bus (direct = 0), with their side effects.
void restoreStoredPadRegisters() {
    if (KMRD::System* system = KMRDEmuCore::s_system) system->restorePadRegisters(0);
}

bool writeStateFile(const std::string& path) {
    return savefile::writeSaveFile(path) == 0;
}

} // namespace

void (*restorePadRegisters)() = restoreStoredPadRegisters;
bool (*writeSaveFile)(const std::string& path) = writeStateFile;
int32_t (*loadStateFile)(const std::string& path) = mainloophooks::loadStateFile;
void (*restartRollbackRing)() = ::restartRollbackRing;

} // namespace inputseams
