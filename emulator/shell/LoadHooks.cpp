#include "emulator/shell/LoadHooks.h"

#include "emulator/shell/Emulator.h"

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
void setUpLqPhoto(KMRDEmu&) {}
void onFrameStart(KMRDEmu&) {}
bool rollbackReplaying() {
    return false;
}

} // namespace loadhooks

// The battery-save writer's frame notice.
void notifySramWriter() {}
