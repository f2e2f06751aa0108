// Titles 4181-4183: one 45-byte block at a place of each title and a 28-byte block they share.
// Placeholder bytes of ours.
#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4181To4183 {

constexpr auto kLong = placeholderPair<45>(4181);
constexpr auto kShort = placeholderPair<28>(0x153BE2);

constexpr PatchOperation k4181[] = {block(0x7D3CA, kLong), block(0x153BE2, kShort)};
constexpr PatchOperation k4182[] = {block(0x7D3CB, kLong), block(0x153BE2, kShort)};
constexpr PatchOperation k4183[] = {block(0x7D421, kLong), block(0x153BE2, kShort)};

constexpr PatchStep kSteps4181[] = {{kOtherSet, k4181}};
constexpr PatchStep kSteps4182[] = {{kOtherSet, k4182}};
constexpr PatchStep kSteps4183[] = {{kOtherSet, k4183}};

constexpr TitlePatches kTitles[] = {{4181, kSteps4181}, {4182, kSteps4182}, {4183, kSteps4183}};

}  // namespace rows4181To4183

std::span<const TitlePatches> titles4181To4183() {
    return rows4181To4183::kTitles;
}

}  // namespace KMRD::titledata
