// Titles 4323-4325: the blue shift on 180 colours in six runs of 30 colours, 128 bytes apart, after the
// 768 bytes from the first run are verified. Placeholder colours of ours; the first two are (10, 20, 15)
// and (31, 31, 0).
#include "emulator/titles/rompatches/ColourPatches.h"
#include "emulator/titles/rompatches/ColourRules.h"
#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4323To4325 {

constexpr uint32_t kRegion = 0x36CA4;
constexpr uint32_t kRuns = 6;
constexpr uint32_t kRunStride = 0x80;
constexpr uint32_t kColoursPerRun = 30;

constexpr Bytes<768> regionColours() {
    Bytes<768> table = placeholderColours<384>(kRegion);
    setColour(table, 0, colourOf({10, 20, 15}));
    setColour(table, 1, colourOf({31, 31, 0}));
    return table;
}

constexpr auto kRegionColours = regionColours();
constexpr PatchOperation kVerify[] = {signature(kRegion, kRegionColours)};

void shiftRunsToBlue(RomPatches& patches) {
    for (uint32_t run = 0; run < kRuns; ++run)
        transformColours(patches, kRegion + run * kRunStride, kColoursPerRun, blueShift);
}

constexpr PatchStep kSteps[] = {{kOtherSet, kVerify, shiftRunsToBlue}};

constexpr TitlePatches kTitles[] = {{4323, kSteps}, {4324, kSteps}, {4325, kSteps}};

}  // namespace rows4323To4325

std::span<const TitlePatches> titles4323To4325() {
    return rows4323To4325::kTitles;
}

}  // namespace KMRD::titledata
