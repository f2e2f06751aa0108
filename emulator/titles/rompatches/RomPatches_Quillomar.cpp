#include "emulator/shell/KMRDEmu.h"
#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/rompatches/RomPatches.h"
#include "emulator/video/flash/FlashFilterSet.h"

namespace KMRD {

namespace {

// The flash screen: BG mode 0 with BG1 scrolled to (0, 7).
bool onFlashScreen(const titles::LastRegisterValues& registers) {
    return registers.bgMode == 0 && registers.bg1ScrollX == 0 && registers.bg1ScrollY == 7;
}

// Frames the filters stay off after a frame away from the flash screen.
constexpr int32_t kHeldFrames = 2;
constexpr int32_t kFilteredRows = 128;

}  // namespace

void RomPatches_Quillomar::OnFrameStart() {
    if (!onFlashScreen(titles::lastRegisterValues(*KMRDEmuCore::s_system))) SetFlashFilterCountdown(kHeldFrames);
}

// Only the top 128 rows are filtered.
bool RomPatches_Quillomar::ConfigureFlashFilter(FlashFilterSet& set, const int32_t rect[4], uint32_t mode) {
    const int32_t top[4] = {rect[0], rect[1], rect[2], kFilteredRows};
    if (!RomPatches::ConfigureFlashFilter(set, top, mode)) return false;
    set.selector = 2;
    set.forEachFilter([](auto& filter) { filter.gainMin = 0.25f; });
    return true;
}

}  // namespace KMRD
