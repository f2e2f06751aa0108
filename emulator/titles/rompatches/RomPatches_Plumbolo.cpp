#include <algorithm>

#include "emulator/shell/KMRDEmu.h"
#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/rompatches/RomPatches.h"
#include "emulator/video/flash/FlashFilterSet.h"

namespace KMRD {

namespace {

// The screen whose lower part the filters leave alone: mode 1, its last line range drawn from line 54.
constexpr uint8_t kBandedMode = 1;
constexpr uint16_t kBandStart = 54;
constexpr int32_t kBandedRowLimit = 170;

}  // namespace

void RomPatches_Plumbolo::OnFrameStart() {
    const System& sys = *KMRDEmuCore::s_system;
    const bool banded = titles::lastRegisterValues(sys).bgMode == kBandedMode && sys.ppu.rangeSample == kBandStart;
    rowLimit.store(banded ? kBandedRowLimit : defaultRowLimit.load(std::memory_order_relaxed),
                   std::memory_order_relaxed);
}

bool RomPatches_Plumbolo::ConfigureFlashFilter(FlashFilterSet& set, const int32_t rect[4], uint32_t mode) {
    if (!RomPatches::ConfigureFlashFilter(set, rect, mode)) return false;
    set.selector = 2;
    set.forEachFilter([](auto& filter) {
        filter.snapshotPeriodFactor = 1.0f;
        filter.redThreshold = 27.0f;
        filter.ratioAlways = 0;
    });
    defaultRowLimit.store(rect[3], std::memory_order_relaxed);
    rowLimit.store(rect[3], std::memory_order_relaxed);
    return true;
}

// The stored limit is clamped on both sides before the filters use it.
bool RomPatches_Plumbolo::IsFlashFilterActive(FlashFilterSet& set) {
    const int32_t rows = std::max(0, std::min(rowLimit.load(std::memory_order_relaxed), set.large->activeRows));
    set.forEachFilter([rows](auto& filter) { filter.fixRows = rows; });
    return RomPatches::IsFlashFilterActive(set);
}

}  // namespace KMRD
