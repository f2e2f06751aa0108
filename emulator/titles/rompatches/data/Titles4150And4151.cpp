// Titles 4150 and 4151: a 32-byte palette block whose replacement is a built-in table of 16 colours at
// half intensity, for the flash filters only. 4151 also gets a 16-byte block whatever -fp holds.
// Placeholder bytes of ours.
#include <array>

#include "emulator/titles/rompatches/ColourRules.h"
#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4150And4151 {

// White with bit 15 set first, then (1, 0, 31): their halves are (16, 16, 16) with bit 15 and (1, 0, 16).
constexpr std::array<uint16_t, 16> kBuiltInPalette = {0xFFFF, 0x7C01, 0x0421, 0x1CE7, 0x2D6B, 0x3DEF, 0x4E73, 0x5EF7,
                                                       0x03E0, 0x001F, 0x7C00, 0x56B5, 0x6318, 0x294A, 0x14A5, 0x0000};

constexpr Bytes<32> halfPalette() {
    Bytes<32> table{};
    for (size_t i = 0; i < kBuiltInPalette.size(); ++i) setColour(table, i, halfIntensity(kBuiltInPalette[i]));
    return table;
}

constexpr Bytes<32> kHalfPalette = halfPalette();
constexpr auto kPalette4150 = placeholderColours<16>(0x2912A);
constexpr auto kPalette4151 = placeholderColours<16>(0x290F9);
constexpr auto kBlock4151 = placeholderPair<16>(0x40DB4);

constexpr PatchOperation kFlash4150[] = {patchBlock(0x2912A, kPalette4150.bytes, kHalfPalette.bytes)};
constexpr PatchOperation kOther4151[] = {block(0x40DB4, kBlock4151)};
constexpr PatchOperation kFlash4151[] = {patchBlock(0x290F9, kPalette4151.bytes, kHalfPalette.bytes)};

constexpr PatchStep kSteps4150[] = {{kTarzicSet, kFlash4150}};
constexpr PatchStep kSteps4151[] = {{kOtherSet, kOther4151}, {kTarzicSet, kFlash4151}};

constexpr TitlePatches kTitles[] = {{4150, kSteps4150}, {4151, kSteps4151}};

}  // namespace rows4150And4151

std::span<const TitlePatches> titles4150And4151() {
    return rows4150And4151::kTitles;
}

}  // namespace KMRD::titledata
