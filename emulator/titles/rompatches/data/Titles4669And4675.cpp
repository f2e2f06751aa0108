// Titles 4669 and 4675: three blocks for the flash filters only, four whatever -fp holds (the 12-byte
// one at a place of each title). Placeholder bytes of ours.
#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4669And4675 {

constexpr auto kFlash15 = placeholderPair<15>(0x14BD1);
constexpr auto kFlash6 = placeholderPair<6>(0x17FD7);
constexpr auto kFlash10 = placeholderPair<10>(0x14D47);
constexpr PatchOperation kFlash[] = {block(0x14BD1, kFlash15), block(0x17FD7, kFlash6), block(0x14D47, kFlash10)};

constexpr auto kSeven = placeholderPair<7>(0x27F34);
constexpr auto kFour = placeholderPair<4>(0x27795);
constexpr auto kTwelve = placeholderPair<12>(4669);
constexpr auto kThree = placeholderPair<3>(0xB94C9);
constexpr PatchOperation k4669[] = {block(0x27F34, kSeven), block(0x27795, kFour), block(0xBF414, kTwelve),
                                    block(0xB94C9, kThree)};
constexpr PatchOperation k4675[] = {block(0x27F34, kSeven), block(0x27795, kFour), block(0xBF3D8, kTwelve),
                                    block(0xB94C9, kThree)};

constexpr PatchStep kSteps4669[] = {{kTarzicSet, kFlash}, {kOtherSet, k4669}};
constexpr PatchStep kSteps4675[] = {{kTarzicSet, kFlash}, {kOtherSet, k4675}};

constexpr TitlePatches kTitles[] = {{4669, kSteps4669}, {4675, kSteps4675}};

}  // namespace rows4669And4675

std::span<const TitlePatches> titles4669And4675() {
    return rows4669And4675::kTitles;
}

}  // namespace KMRD::titledata
