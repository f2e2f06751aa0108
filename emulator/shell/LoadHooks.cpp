#include "emulator/shell/LoadHooks.h"

#include "emulator/shell/BatteryRamWriter.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"

namespace loadhooks {

int32_t applyRomPatches(KMRDEmu&) {
    return 0;
}
void takeFirstQuickSave(KMRDEmu&) {}
void releaseQuickSave(KMRDEmu&) {}
int32_t startSramBackup(KMRDEmu& emu) {
    const SramBackupOptions options{g_settings.sramFile, g_settings.exitOnSramFileLoadError,
                                    g_settings.enableSramFileHash};
    return ::startSramBackup(*KMRDEmuCore::s_system, emu.titleNumber, options);
}
void stopSramBackup(KMRDEmu&) {
    ::stopSramBackup();
}
void setUpLqPhoto(KMRDEmu&) {}
void onFrameStart(KMRDEmu&) {}
bool rollbackReplaying() {
    return false;
}

} // namespace loadhooks

