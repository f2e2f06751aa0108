// Titles 4230-4233: the same four blocks, the 7-byte one at a place of each title (4230 and 4233
// share theirs). Placeholder bytes of ours.
#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4230To4233 {

constexpr auto kFirst = placeholderPair<30>(0x94BE);
constexpr auto kSecond = placeholderPair<30>(0x937E);
constexpr auto kSeven = placeholderPair<7>(4230);
constexpr auto kLong = placeholderPair<112>(0x87E3);

constexpr PatchOperation k4230[] = {block(0x94BE, kFirst), block(0x937E, kSecond), block(0x44A0, kSeven), block(0x87E3, kLong)};
constexpr PatchOperation k4231[] = {block(0x94BE, kFirst), block(0x937E, kSecond), block(0x476B, kSeven), block(0x87E3, kLong)};
constexpr PatchOperation k4232[] = {block(0x94BE, kFirst), block(0x937E, kSecond), block(0x4504, kSeven), block(0x87E3, kLong)};

constexpr PatchStep kSteps4230[] = {{kOtherSet, k4230}};
constexpr PatchStep kSteps4231[] = {{kOtherSet, k4231}};
constexpr PatchStep kSteps4232[] = {{kOtherSet, k4232}};

constexpr TitlePatches kTitles[] = {{4230, kSteps4230}, {4231, kSteps4231}, {4232, kSteps4232}, {4233, kSteps4230}};

}  // namespace rows4230To4233

std::span<const TitlePatches> titles4230To4233() {
    return rows4230To4233::kTitles;
}

}  // namespace KMRD::titledata
