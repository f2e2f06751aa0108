// Titles 4098, 4100 and 4102: a few verified values and one block. Placeholder bytes of ours.
#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4098To4102 {

constexpr PatchOperation k4098[] = {patchValue16(0x18FDB, 0x8D4A, 0x2C0A)};

constexpr auto kBlock4100 = placeholderPair<8>(0x4F1C2);
constexpr PatchOperation k4100[] = {block(0x4F1C2, kBlock4100)};

// 5 bytes: a word at each of the first two places, a byte at the third.
constexpr PatchOperation k4102[] = {patchValue16(0x5798, 0xE2F0, 0x0480), patchValue16(0x6A3F, 0xA5C9, 0x2093),
                                    patchValue8(0x6A64, 0xD0, 0x80)};
static_assert(extentOf(k4102).bytes == 5);

constexpr PatchStep kSteps4098[] = {{kOtherSet, k4098}};
constexpr PatchStep kSteps4100[] = {{kOtherSet, k4100}};
constexpr PatchStep kSteps4102[] = {{kOtherSet, k4102}};

constexpr TitlePatches kTitles[] = {{4098, kSteps4098}, {4100, kSteps4100}, {4102, kSteps4102}};

}  // namespace rows4098To4102

std::span<const TitlePatches> titles4098To4102() {
    return rows4098To4102::kTitles;
}

}  // namespace KMRD::titledata
