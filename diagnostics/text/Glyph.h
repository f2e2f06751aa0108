#pragma once
#include <cstdint>

namespace zund::diag {

// One code of the built-in font: its cell in the atlas and its size; w is also the advance. A w of 0 means
// the code has no glyph, -1 marks a control code.
struct Glyph {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

} // namespace zund::diag
