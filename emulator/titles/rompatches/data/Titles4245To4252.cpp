// Titles 4245-4248 and 4252: one block each (4245-4247 share theirs) and seven bytes written without a
// comparison. Placeholder bytes of ours.
#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4245To4252 {

constexpr auto kBlock4245 = placeholderPair<16>(0xFFC3);
constexpr PatchOperation k4245[] = {block(0xFFC3, kBlock4245)};

// 56 verified bytes at 0x3CC08-0x3CC3F, one run.
constexpr auto kRun4248 = placeholderPair<56>(0x3CC08);
constexpr PatchOperation k4248[] = {block(0x3CC08, kRun4248)};
static_assert(extentOf(k4248) == Extent{1, 56, 0x3CC08, 0x3CC3F});

constexpr auto kBytes4252 = placeholderBytes<7>(0x226D16);
constexpr PatchOperation k4252[] = {unverified(0x226D16, kBytes4252)};
static_assert(extentOf(k4252) == Extent{1, 7, 0x226D16, 0x226D1C});

constexpr PatchStep kSteps4245[] = {{kOtherSet, k4245}};
constexpr PatchStep kSteps4248[] = {{kOtherSet, k4248}};
constexpr PatchStep kSteps4252[] = {{kOtherSet, k4252}};

constexpr TitlePatches kTitles[] = {
    {4245, kSteps4245}, {4246, kSteps4245}, {4247, kSteps4245}, {4248, kSteps4248}, {4252, kSteps4252}};

}  // namespace rows4245To4252

std::span<const TitlePatches> titles4245To4252() {
    return rows4245To4252::kTitles;
}

}  // namespace KMRD::titledata
