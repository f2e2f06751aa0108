#pragma once
// The computed colour patches: code steps read colour words (little-endian) of a region the step's
// rows verified, transform them with a colour rule (ColourRules.h) and write them back. A region
// outside the image, or longer than kMostColours, ends the application with 80.

#include <cstdint>
#include <span>

namespace KMRD {

class RomPatches;

inline constexpr uint32_t kMostColours = 64;

// count colours from offset, each replaced by rule(colour).
void transformColours(RomPatches& patches, uint32_t offset, uint32_t count, uint16_t (*rule)(uint16_t));
// levels.size() colours from offset, colour i retinted to levels[i].
void retintColours(RomPatches& patches, uint32_t offset, std::span<const uint8_t> levels);
// count colours from `into`, colour i the halfway blend of colour i of the rows at `first` and `second`.
void blendColourRows(RomPatches& patches, uint32_t first, uint32_t second, uint32_t into, uint32_t count);

}  // namespace KMRD
