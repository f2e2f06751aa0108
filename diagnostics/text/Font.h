#pragma once
// The built-in font of the test programs, made at build time by tools/fontatlas: one glyph per code
// 0-127 and an atlas of one-byte intensities (0 is background).
#include <cstdint>

#include "diagnostics/text/Glyph.h"

namespace zund::diag {

inline constexpr int kFontGlyphCount = 128;
inline constexpr int kFontAtlasWidth = 256;
inline constexpr int kFontAtlasHeight = 256;

extern const Glyph kFontGlyphs[kFontGlyphCount];
extern const uint8_t kFontAtlas[kFontAtlasWidth * kFontAtlasHeight];

} // namespace zund::diag
