#include "emulator/shell/LoadHooks.h"

#include "emulator/cpu/System.h"
#include "emulator/shell/Emulator.h"
#include "emulator/video/flash/lqphoto/LoadSetUp.h"

namespace loadhooks {

int32_t applyRomPatches(KMRDEmu&) {
    return 0;
}
void takeFirstQuickSave(KMRDEmu&) {}
void releaseQuickSave(KMRDEmu&) {}
int32_t startSramBackup(KMRDEmu&) {
    return 0;
}
void stopSramBackup(KMRDEmu&) {}
void setUpLqPhoto(KMRDEmu& emu) {
    lqphoto::setUpForTitle(emu.titleNumber, KMRDEmuCore::s_system != nullptr ? KMRDEmuCore::s_system->workRam : nullptr);
}
void onFrameStart(KMRDEmu&) {}
bool rollbackReplaying() {
    return false;
}

} // namespace loadhooks

// The battery-save writer's frame notice.
void notifySramWriter() {}
