// Conversion of 15-bit frame-buffer lines to 32-bit pixels (memory order R, G, B, A) with the
// brightness of a line run applied through a table.
#pragma once

#include <array>
#include <cstdint>

namespace KMRD {

// [brightness 0-15][channel 0-31] = round(c x b x 255 / 465).
extern const std::array<std::array<uint8_t, 32>, 16> g_brightnessTable;

// Converts `lines` lines of `width` pixels (a multiple of 16). After each line `source` moves by
// `sourceStride` pixels (negative strides walk upward) and `out` by the width, or twice the
// width when `doubled` writes every source pixel twice. Bit 15 of a pixel is ignored.
void ConvertLineToArgb(uint32_t* out, const uint16_t* source, int sourceStride, int width, int lines,
                       int brightness, bool doubled);
// The per-pixel reference of ConvertLineToArgb.
void ConvertLineToArgbScalar(uint32_t* out, const uint16_t* source, int sourceStride, int width, int lines,
                             int brightness, bool doubled);

} // namespace KMRD
