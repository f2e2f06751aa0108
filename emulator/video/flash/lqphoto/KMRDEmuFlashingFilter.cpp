// Slot 20 of the emulator interface: the -fp 1 per-title hook.
#include "emulator/shell/Emulator.h"
#include "emulator/video/flash/lqphoto/TitleRules.h"

void KMRDEmu::ApplyFlashingFilter() {
    lqphoto::applyFlashingFilter(titleNumber);
}
