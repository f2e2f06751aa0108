#pragma once
// The CPU colour transform of the decorative frame: the tint as a 3 x 3 matrix on 6-bit pixels, applied
// in proportion to each pixel's mask.

#include <cstdint>

// D = floor(256 (M - I) + 0.5), rows output red, green, blue; M = luminosity x YUV->RGB x hue rotation x
// saturation x RGB->YUV.
void frameTintCoefficients(float hue, float saturation, float luminosity, int16_t coefficients[9]);

// One pixel: input bytes 6-bit red, green, blue, mask; output bytes blue, green, red, 0.
void transformFramePixel(const int16_t coefficients[9], const uint8_t* in, uint8_t* out);

// `count` pixels in a row, as transformFramePixel does each.
void transformFrameRow(const int16_t coefficients[9], const uint8_t* in, uint8_t* out, int32_t count);
