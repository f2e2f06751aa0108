#pragma once
// The three whole-picture red reductions of the flash filter's first stage. amount is 1 (reduce) or
// 0; with 0, reduction 1 still passes every pixel through linear light and back.

#include <cstdint>

namespace zund::tarzic {

// Red through linear light: keeps the luminance and brings the B red measure to 0.
void redReduction1(uint8_t* pixels, int32_t count, float amount);
// k = ceil(amount x 0.53252053 x 256): 137 or 0. The reduction itself is in TarzicPixels.h.
uint32_t redReduction2Factor(float amount);
// Green and blue scaled up towards the reduced red.
void redReduction3(uint8_t* pixels, int32_t count, float amount);

} // namespace zund::tarzic
