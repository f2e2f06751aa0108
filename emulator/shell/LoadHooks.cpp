#include "emulator/shell/LoadHooks.h"

#include "emulator/cpu/System.h"
#include "emulator/shell/BatteryRamWriter.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/ShellUtilities.h"
#include "emulator/shell/state/QuickSaveFields.h"
#include "emulator/titles/RomPatches.h"
#include "emulator/video/SdlDisplay.h"
#include "emulator/video/flash/lqphoto/LoadSetUp.h"

namespace loadhooks {

int32_t applyRomPatches(KMRDEmu& emu) {
    KMRD::RomPatches& patches = KMRD::createRomPatches(emu.titleNumber, g_gamescreen.flashFilterMode);
    KMRD::System& sys = *KMRDEmuCore::s_system;
    if (sys.romImage == nullptr) return 0;
    return patches.ApplyGuarded(sys.romImage, sys.romSize);
}
// The QuickSave's field tables against its rows, once per process (the writer sizes its buffer
// from the loaded machine, so no first QuickSave is needed for that).
void takeFirstQuickSave(KMRDEmu&) {
    static const bool checked = [] {
        for (const std::string& problem : quicksave::checkFieldTables())
            logMessage("QuickSave table: %s\n", problem.c_str());
        return true;
    }();
    (void)checked;
}
void releaseQuickSave(KMRDEmu&) {}
int32_t startSramBackup(KMRDEmu& emu) {
    const SramBackupOptions options{g_settings.sramFile, g_settings.exitOnSramFileLoadError,
                                    g_settings.enableSramFileHash};
    return ::startSramBackup(*KMRDEmuCore::s_system, emu.titleNumber, options);
}
void stopSramBackup(KMRDEmu&) {
    ::stopSramBackup();
}
void setUpLqPhoto(KMRDEmu& emu) {
    lqphoto::setUpForTitle(emu.titleNumber, KMRDEmuCore::s_system != nullptr ? KMRDEmuCore::s_system->workRam : nullptr);
}
void onFrameStart(KMRDEmu&) {
    if (KMRD::g_romPatches != nullptr) KMRD::g_romPatches->OnFrameStart();
}
bool rollbackReplaying() {
    return false;
}

} // namespace loadhooks

