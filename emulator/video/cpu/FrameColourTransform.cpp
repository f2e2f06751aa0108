/*
 * Builds an integer colour-correction matrix from hue, saturation and luminosity, and applies it
 * to frame pixels whose channels are 6-bit values. Each output channel is four times its input
 * plus the matrix correction scaled by the pixel's mask, so mask 0 leaves a pixel plainly expanded
 * and mask 64 applies the full correction. frameTintCoefficients must fill the nine coefficients
 * before either transform runs. transformFrameRow does eight pixels a step with NEON and hands any
 * rest to transformFramePixel.
 */
#include "emulator/video/cpu/FrameColourTransform.h"
#include "emulator/video/cpu/NeonPixels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

using Matrix = float[3][3];

// out must not be a or b, since its entries are written while rows of a are still being read.
void multiply(const Matrix a, const Matrix b, Matrix out) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

} // namespace

void frameTintCoefficients(float hue, float saturation, float luminosity, int16_t coefficients[9]) {
    const float c = std::cos(hue), s = std::sin(hue);
    const Matrix toYuv = {{0.299f, 0.587f, 0.114f}, {-0.14713f, -0.28886f, 0.436f}, {0.615f, -0.51499f, -0.10001f}};
    const Matrix toRgb = {{1.0f, 0.0f, 1.13983f}, {1.0f, -0.39465f, -0.58060f}, {1.0f, 2.03211f, 0.0f}};
    const Matrix rotation = {{1.0f, 0.0f, 0.0f}, {0.0f, c, s}, {0.0f, -s, c}};
    const Matrix scale = {{1.0f, 0.0f, 0.0f}, {0.0f, saturation, 0.0f}, {0.0f, 0.0f, saturation}};
    Matrix a, b, m;
    // The product toRgb x rotation x scale x toYuv acts on a column of red, green and blue: it
    // converts to YUV, scales U and V by saturation, rotates them by hue and converts back to RGB.
    multiply(toRgb, rotation, a);
    multiply(a, scale, b);
    multiply(b, toYuv, m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The identity is removed after luminosity is applied, so D holds only the change;
            // with hue 0 and saturation and luminosity 1, every entry comes out near zero.
            const float value = luminosity * m[i][j] - (i == j ? 1.0f : 0.0f);
            coefficients[i * 3 + j] = int16_t(std::floor(256.0f * value + 0.5f));
        }
}

void transformFramePixel(const int16_t d[9], const uint8_t* in, uint8_t* out) {
    const int32_t mask = in[3];
    for (int32_t k = 0; k < 3; ++k) {
        // Truncation to int16 makes oversized sums wrap, just as the NEON lanes do.
        const int16_t e = int16_t(d[k * 3] * in[0] + d[k * 3 + 1] * in[1] + d[k * 3 + 2] * in[2]);
        // Divides by 64 with halves rounded up: e = 96 gives 1 + 1 = 2.
        const int16_t rounded = int16_t((e >> 6) + ((e >> 5) & 1));
        const int16_t f = int16_t(rounded * mask);
        const int32_t shifted = (f >> 6) + ((f >> 5) & 1);
        // Input channel k lands in output byte 2 - k, so the red input becomes the third output
        // byte.
        out[2 - k] = uint8_t(std::clamp(4 * int32_t(in[k]) + shifted, 0, 255));
    }
    out[3] = 0;
}

// Eight pixels a step in 16-bit lanes: the products and sums wrap as the per-pixel form's int16 values
// do, and the final clamp is the unsigned saturation.
void transformFrameRow(const int16_t d[9], const uint8_t* in, uint8_t* out, int32_t count) {
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const uint8x8x4_t p = neonpixels::load8(in + size_t(i) * 4);
        const int16x8_t channel[3] = {vreinterpretq_s16_u16(vmovl_u8(p.val[0])),
                                      vreinterpretq_s16_u16(vmovl_u8(p.val[1])),
                                      vreinterpretq_s16_u16(vmovl_u8(p.val[2]))};
        const int16x8_t mask = vreinterpretq_s16_u16(vmovl_u8(p.val[3]));
        const int16x8_t one = vdupq_n_s16(1);
        uint8x8x4_t result;
        for (int32_t k = 0; k < 3; ++k) {
            int16x8_t e = vmulq_n_s16(channel[0], d[k * 3]);
            e = vmlaq_n_s16(e, channel[1], d[k * 3 + 1]);
            e = vmlaq_n_s16(e, channel[2], d[k * 3 + 2]);
            const int16x8_t rounded = vaddq_s16(vshrq_n_s16(e, 6), vandq_s16(vshrq_n_s16(e, 5), one));
            const int16x8_t f = vmulq_s16(rounded, mask);
            const int16x8_t shifted = vaddq_s16(vshrq_n_s16(f, 6), vandq_s16(vshrq_n_s16(f, 5), one));
            // The shift left by 2 is the times-four expansion, and vqmovun saturates to 0..255 as
            // the scalar clamp does.
            result.val[2 - k] = vqmovun_s16(vaddq_s16(vshlq_n_s16(channel[k], 2), shifted));
        }
        result.val[3] = vdup_n_u8(0);
        neonpixels::store8(out + size_t(i) * 4, result);
    }
    // Handles the pixels left over when count is not a multiple of eight: count 13 runs one vector
    // step and then five single pixels.
    for (; i < count; ++i) transformFramePixel(d, in + size_t(i) * 4, out + size_t(i) * 4);
}
