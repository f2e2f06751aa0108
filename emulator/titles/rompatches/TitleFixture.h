#pragma once
// Images our tests load as a patched title (mktitlefixture): an assembled ROM given, at every place the
// title's rows compare, the bytes the comparison expects, so the title's patches apply to it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "emulator/titles/rompatches/PatchOperation.h"

namespace KMRD {

// The largest ROM image a load reads.
inline constexpr uint32_t kLargestRomImage = 8 * 1024 * 1024;

// Writes the expected bytes of every comparison of the steps into `rom`. The rows are walked in order
// and their writes followed, so a row that compares bytes an earlier row wrote must expect what that
// row wrote; rows that disagree are an error. The image grows (with 0xFF, as the assembler pads) to
// cover every byte a row touches. Code steps do not run: their computeReads rows place what they read.
// Empty on success, else a message naming the offset.
std::string prepareTitleFixture(std::vector<uint8_t>& rom, std::span<const PatchStep> steps);

// Pads an image that grew past `originalSize` with 0xFF to whole 8 KiB units: a load takes what lies
// beyond whole units for a copier's header and would read the image shifted.
void padGrownFixture(std::vector<uint8_t>& rom, size_t originalSize);

// Inverts the byte at `offset`, growing the image when it lies past the end; a message for an offset
// past kLargestRomImage.
std::string flipFixtureByte(std::vector<uint8_t>& rom, uint64_t offset);

}  // namespace KMRD
