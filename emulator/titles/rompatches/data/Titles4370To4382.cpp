// Titles 4370, 4375, 4376 (one case) and 4382: blocks and verified runs. Placeholder bytes of ours.
#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4370To4382 {

// Three blocks of 12, 12 and 32 bytes and then three 14-byte runs together make the single step of
// title 4370.
constexpr auto kBlockA = placeholderPair<12>(0x2D362);
constexpr auto kBlockB = placeholderPair<12>(0x2B1E2);
constexpr auto kBlockC = placeholderPair<32>(0x2C380);
constexpr auto kRun1 = placeholderPair<14>(0x2C642);
constexpr auto kRun2 = placeholderPair<14>(0x2D0E2);
constexpr auto kRun3 = placeholderPair<14>(0x2E282);
// The blocks are not in address order: 0x2D362 comes before 0x2B1E2 and 0x2C380.
constexpr PatchOperation k4370[] = {block(0x2D362, kBlockA), block(0x2B1E2, kBlockB), block(0x2C380, kBlockC),
                                    block(0x2C642, kRun1),   block(0x2D0E2, kRun2),   block(0x2E282, kRun3)};

// Title 4382 has a 46-byte block and a 16-byte block far apart.
constexpr auto kBlock46 = placeholderPair<46>(0x7813);
constexpr auto kBlock16 = placeholderPair<16>(0x2865F1);
constexpr PatchOperation k4382[] = {block(0x7813, kBlock46), block(0x2865F1, kBlock16)};

constexpr PatchStep kSteps4370[] = {{kOtherSet, k4370}};
constexpr PatchStep kSteps4382[] = {{kOtherSet, k4382}};

// Titles 4375 and 4376 reuse 4370's step array, so all three get the same six blocks; 4371 to 4374
// and 4377 to 4381 have no row.
constexpr TitlePatches kTitles[] = {{4370, kSteps4370}, {4375, kSteps4370}, {4376, kSteps4370}, {4382, kSteps4382}};

}  // namespace rows4370To4382

std::span<const TitlePatches> titles4370To4382() {
    return rows4370To4382::kTitles;
}

}  // namespace KMRD::titledata
