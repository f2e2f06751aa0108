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

// Opaque black of the visible size until the picture unit's frame export exists.
void exportFrame(KMRDEmu& emu, uint32_t* pixels) {
    int32_t width = 0;
    int32_t height = 0;
    emu.GetScreenSize(&width, &height);
    const uint8_t black[4] = {0, 0, 0, 255};
    uint32_t pixel;
    __builtin_memcpy(&pixel, black, 4);
    for (int32_t i = 0; i < width * height; ++i) pixels[i] = pixel;
}

} // namespace loadhooks

// The battery-save writer's frame notice.
void notifySramWriter() {}
