#include "emulator/video/cpu/FrameColourTransform.h"

#include <algorithm>
#include <cmath>

namespace {

using Matrix = float[3][3];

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
    multiply(toRgb, rotation, a);
    multiply(a, scale, b);
    multiply(b, toYuv, m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const float value = luminosity * m[i][j] - (i == j ? 1.0f : 0.0f);
            coefficients[i * 3 + j] = int16_t(std::floor(256.0f * value + 0.5f));
        }
}

void transformFramePixel(const int16_t d[9], const uint8_t* in, uint8_t* out) {
    const int32_t mask = in[3];
    for (int32_t k = 0; k < 3; ++k) {
        const int16_t e = int16_t(d[k * 3] * in[0] + d[k * 3 + 1] * in[1] + d[k * 3 + 2] * in[2]);
        const int16_t rounded = int16_t((e >> 6) + ((e >> 5) & 1));
        const int16_t f = int16_t(rounded * mask);
        const int32_t shifted = (f >> 6) + ((f >> 5) & 1);
        out[2 - k] = uint8_t(std::clamp(4 * int32_t(in[k]) + shifted, 0, 255));
    }
    out[3] = 0;
}
