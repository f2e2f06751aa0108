#pragma once
// The load and frame steps of the emulator object that other units of the shell fill: ROM patches,
// the first QuickSave, the battery-save writer (BatteryRamWriter.h), LqPhoto, the frame start of the
// title's patches. Until a unit lands its step does nothing.

#include <cstdint>

class KMRDEmu;

namespace loadhooks {

int32_t applyRomPatches(KMRDEmu& emu);       // 0, or 80 when a patch met unexpected bytes
// Tests only: CreateOnly makes applyRomPatches create the title's patch object and apply none, so a
// blank image of a patched title loads.
enum class RomPatchApplication { Apply, CreateOnly };
void setRomPatchApplication(RomPatchApplication application);
void takeFirstQuickSave(KMRDEmu& emu);
void releaseQuickSave(KMRDEmu& emu);
int32_t startSramBackup(KMRDEmu& emu);       // 0, or -3 for a bad battery-save file
void stopSramBackup(KMRDEmu& emu);
void setUpLqPhoto(KMRDEmu& emu);
void releaseLqPhoto(KMRDEmu& emu);         // before the record is freed: the hook reads none of it
void onFrameStart(KMRDEmu& emu);

} // namespace loadhooks
