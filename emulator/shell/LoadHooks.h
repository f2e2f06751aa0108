#pragma once
// The load and frame steps that later units of the shell fill: ROM patches, the first QuickSave,
// the battery-save writer, LqPhoto, the frame start of the title's patches, the rollback mode and
// the frame export. Until then each does nothing (or, for the export, delivers black).

#include <cstdint>

class KMRDEmu;

namespace loadhooks {

int32_t applyRomPatches(KMRDEmu& emu);       // 0, or 80 when a patch met unexpected bytes
void takeFirstQuickSave(KMRDEmu& emu);
void releaseQuickSave(KMRDEmu& emu);
int32_t startSramBackup(KMRDEmu& emu);       // 0, or -3 for a bad battery-save file
void stopSramBackup(KMRDEmu& emu);
void setUpLqPhoto(KMRDEmu& emu);
void onFrameStart(KMRDEmu& emu);
bool rollbackReplaying();

} // namespace loadhooks
