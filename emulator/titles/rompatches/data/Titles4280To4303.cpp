// Titles 4280-4303: short verified runs. Placeholder bytes and run layouts of ours.
#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4280To4303 {

// 13 bytes in four runs: 4, 3, 3 and 3 bytes.
constexpr auto kRun1 = placeholderPair<4>(0xD308);
// Runs 2 to 4 are three bytes each, so 4 + 3 + 3 + 3 gives the 13 bytes checked below.
constexpr auto kRun2 = placeholderPair<3>(0x89765);
constexpr auto kRun3 = placeholderPair<3>(0x8A3A4);
constexpr auto kRun4 = placeholderPair<3>(0x8EBF9);
constexpr PatchOperation k4280[] = {block(0xD308, kRun1), block(0x89765, kRun2), block(0x8A3A4, kRun3),
                                    block(0x8EBF9, kRun4)};
// Fails the build if a run length changes without this total being updated.
static_assert(extentOf(k4280).bytes == 13);

constexpr auto kRun4282 = placeholderPair<4>(0xB446);
// One 4-byte block, shared below by titles 4282, 4283 and 4284.
constexpr PatchOperation k4282[] = {block(0xB446, kRun4282)};

constexpr auto kRun4301 = placeholderPair<8>(0x124E6);
// One 8-byte block, shared by titles 4301, 4302 and 4303.
constexpr PatchOperation k4301[] = {block(0x124E6, kRun4301)};

constexpr PatchStep kSteps4280[] = {{kOtherSet, k4280}};
constexpr PatchStep kSteps4282[] = {{kOtherSet, k4282}};
constexpr PatchStep kSteps4301[] = {{kOtherSet, k4301}};

// Several titles point at one step array, so they get identical patches; titles 4281 and 4285 to
// 4300 have no row here.
constexpr TitlePatches kTitles[] = {{4280, kSteps4280}, {4282, kSteps4282}, {4283, kSteps4282}, {4284, kSteps4282},
                                    {4301, kSteps4301}, {4302, kSteps4301}, {4303, kSteps4301}};

}  // namespace rows4280To4303

std::span<const TitlePatches> titles4280To4303() {
    return rows4280To4303::kTitles;
}

}  // namespace KMRD::titledata
