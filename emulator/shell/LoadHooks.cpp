#include "emulator/shell/LoadHooks.h"

#include "emulator/cpu/System.h"
#include "emulator/shell/BatteryRamWriter.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/ShellUtilities.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/QuickSaveFields.h"
#include "emulator/titles/rompatches/RomPatches.h"
#include "emulator/video/SdlDisplay.h"
#include "emulator/video/flash/lqphoto/LoadSetUp.h"
#include "emulator/video/flash/lqphoto/LqPhotoState.h"
#include "emulator/video/flash/lqphoto/TitleWatch.h"

namespace loadhooks {

namespace {
RomPatchApplication g_romPatchApplication = RomPatchApplication::Apply;
}  // namespace

void setRomPatchApplication(RomPatchApplication application) {
    g_romPatchApplication = application;
}
// A missing image (a ROM below 64 KiB) is an empty one: a title with patches is refused, one without
// loads.
int32_t applyRomPatches(KMRDEmu& emu) {
    KMRD::RomPatches& patches = KMRD::createRomPatches(emu.titleNumber, g_gamescreen.flashFilterMode);
    if (g_romPatchApplication == RomPatchApplication::CreateOnly) return 0;
    KMRD::System& sys = *KMRDEmuCore::s_system;
    return patches.ApplyGuarded(sys.romImage, sys.romSize);
}
// The QuickSave buffer, sized from the loaded machine's bound, the renderer registry's address
// copy the writer searches, and a first QuickSave for its size. The field tables are checked
// against the rows once per process.
void takeFirstQuickSave(KMRDEmu& emu) {
    static const bool checked = [] {
        for (const std::string& problem : quicksave::checkFieldTables())
            logMessage("QuickSave table: %s\n", problem.c_str());
        return true;
    }();
    (void)checked;
    KMRD::System& sys = *KMRDEmuCore::s_system;
    emu.quickSaveBuffer.assign(quicksave::boundFor(sys), 0);
    KMRD::KPPU::buildRendererRegistryByAddress();
    emu.quickSaveSize =
        quicksave::Write(sys, emu.quickSaveBuffer.data(), uint32_t(emu.quickSaveBuffer.size()));
}
void releaseQuickSave(KMRDEmu& emu) {
    std::vector<uint8_t>().swap(emu.quickSaveBuffer);
    emu.quickSaveSize = 0;
}
int32_t startSramBackup(KMRDEmu& emu) {
    const SramBackupOptions options{g_settings.sramFile, g_settings.exitOnSramFileLoadError,
                                    g_settings.enableSramFileHash};
    return ::startSramBackup(*KMRDEmuCore::s_system, emu.titleNumber, options);
}
void stopSramBackup(KMRDEmu&) {
    ::stopSramBackup();
}
void setUpLqPhoto(KMRDEmu& emu) {
    KMRD::System::s_clearOutputHook = lqphoto::requestClearOutput;
    lqphoto::setUpForTitle(emu.titleNumber, KMRDEmuCore::s_system);
}
void releaseLqPhoto(KMRDEmu&) {
    lqphoto::setWorkRamView(nullptr);
    lqphoto::unbindTitleHookSlots();
}
void onFrameStart(KMRDEmu&) {
    if (KMRD::g_romPatches != nullptr) KMRD::g_romPatches->OnFrameStart();
}

} // namespace loadhooks

