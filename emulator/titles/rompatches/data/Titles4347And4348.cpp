// Titles 4347 and 4348: after their colours are verified, eight palette colours are retinted to built-in
// brightness levels (luminance retint) and the third of three 16-colour rows becomes the halfway blend of
// the first two; two verified bytes besides. Each title has its own pair of places: the eight colours
// and the three rows. Placeholder colours, levels and places of ours; 4347's first colours are
// (10, 10, 10) at level 5 and black at level 9, its rows start with (3, 31, 10) and (4, 30, 11).
#include <array>

#include "emulator/titles/rompatches/ColourPatches.h"
#include "emulator/titles/rompatches/ColourRules.h"
#include "emulator/titles/rompatches/data/PatchData.h"
#include "emulator/titles/rompatches/data/TitleGroups.h"

namespace KMRD::titledata {

namespace rows4347And4348 {

constexpr uint32_t kRowColours = 16;
constexpr uint32_t kRowBytes = 2 * kRowColours;

struct ColourPlaces {
    uint32_t retinted;  // eight colours
    uint32_t rows;      // three rows: the blend of the first two overwrites the third
    std::array<uint8_t, 8> levels;
};

constexpr ColourPlaces kPlaces4347 = {0xE3A40, 0xE3B00, {5, 9, 12, 16, 20, 24, 28, 31}};
constexpr ColourPlaces kPlaces4348 = {0xE4C10, 0xE4CD0, {8, 10, 14, 18, 22, 25, 27, 30}};

template <const ColourPlaces& places>
void retintAndBlend(RomPatches& patches) {
    retintColours(patches, places.retinted, places.levels);
    blendColourRows(patches, places.rows, places.rows + kRowBytes, places.rows + 2 * kRowBytes, kRowColours);
}

constexpr Bytes<16> retinted4347() {
    Bytes<16> table = placeholderColours<8>(kPlaces4347.retinted);
    setColour(table, 0, colourOf({10, 10, 10}));
    setColour(table, 1, 0x0000);
    return table;
}
constexpr Bytes<3 * kRowBytes> rows4347() {
    Bytes<3 * kRowBytes> table = placeholderColours<3 * kRowColours>(kPlaces4347.rows);
    setColour(table, 0, colourOf({3, 31, 10}));
    setColour(table, kRowColours, colourOf({4, 30, 11}));
    return table;
}

constexpr auto kRetinted4347 = retinted4347();
constexpr auto kRows4347 = rows4347();
constexpr auto kRetinted4348 = placeholderColours<8>(kPlaces4348.retinted);
constexpr auto kRows4348 = placeholderColours<3 * kRowColours>(kPlaces4348.rows);

constexpr PatchOperation k4347[] = {signature(kPlaces4347.retinted, kRetinted4347), signature(kPlaces4347.rows, kRows4347),
                                    patchValue8(0xE39F0, 0x3C, 0x1E), patchValue8(0xE3AF0, 0x88, 0x44)};
constexpr PatchOperation k4348[] = {signature(kPlaces4348.retinted, kRetinted4348), signature(kPlaces4348.rows, kRows4348),
                                    patchValue8(0xE4BC0, 0x3C, 0x1E), patchValue8(0xE4CC0, 0x88, 0x44)};

constexpr PatchStep kSteps4347[] = {{kOtherSet, k4347, retintAndBlend<kPlaces4347>}};
constexpr PatchStep kSteps4348[] = {{kOtherSet, k4348, retintAndBlend<kPlaces4348>}};

constexpr TitlePatches kTitles[] = {{4347, kSteps4347}, {4348, kSteps4348}};

}  // namespace rows4347And4348

std::span<const TitlePatches> titles4347And4348() {
    return rows4347And4348::kTitles;
}

}  // namespace KMRD::titledata
