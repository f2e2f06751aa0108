// Title 4496: for the flash filters only, two colour words; whatever -fp holds, a 74-byte block of
// game text and seven blocks of 8 or 9 bytes. Placeholder bytes of ours.
#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4496 {

constexpr PatchOperation kColours[] = {patchValue16(0x2E737, 0x7BFF, 0x4FBE), patchValue16(0x2E739, 0x6BFF, 0x53BE)};

constexpr auto kText = placeholderPair<74>(0x125AB);
constexpr auto kT1 = placeholderPair<9>(0x3BE65);
constexpr auto kT2 = placeholderPair<8>(0x3C285);
constexpr auto kT3 = placeholderPair<9>(0x3BCBD);
constexpr auto kT4 = placeholderPair<8>(0x3B86C);
constexpr auto kT5 = placeholderPair<9>(0x3B9BD);
constexpr auto kT6 = placeholderPair<8>(0x3B9AC);
constexpr auto kT7 = placeholderPair<8>(0x3BBC5);
constexpr PatchOperation kTexts[] = {block(0x125AB, kText), block(0x3BE65, kT1), block(0x3C285, kT2),
                                     block(0x3BCBD, kT3),   block(0x3B86C, kT4), block(0x3B9BD, kT5),
                                     block(0x3B9AC, kT6),   block(0x3BBC5, kT7)};

constexpr PatchStep kSteps[] = {{kTarzicSet, kColours}, {kOtherSet, kTexts}};

constexpr TitlePatches kTitles[] = {{4496, kSteps}};

}  // namespace rows4496

std::span<const TitlePatches> titles4496() {
    return rows4496::kTitles;
}

}  // namespace KMRD::titledata
