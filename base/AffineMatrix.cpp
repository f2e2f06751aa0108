/*
 * Small float helpers for 2x3 affine transforms and 3x3 matrices: composition, inversion, scale
 * extraction and building a rotation-scale 2x2 part. Each function reads its operands through the
 * flat row-major m arrays and returns or writes a result. None keeps state, and none checks for a
 * singular matrix.
 */
#include "base/AffineMatrix.h"

#include <cmath>

namespace zund {

Affine2x3 multiplyAffine(const Affine2x3& a, const Affine2x3& b) {
    Affine2x3 c;
    for (int row = 0; row < 2; ++row) {
        const float* ar = &a.m[row * 3];
        float* cr = &c.m[row * 3];
        // Each entry is a row of a times a column of b's 2x2 part, with each product fused.
        // Example: a = scale 2 (2,0,0 / 0,2,0) and b = translate (1,0,5 / 0,1,3) give row 0 = 2,
        // 0, 10.
        cr[0] = std::fma(ar[1], b.m[3], std::fma(ar[0], b.m[0], 0.0f));
        cr[1] = std::fma(ar[1], b.m[4], std::fma(ar[0], b.m[1], 0.0f));
        // a's own m2 is added after b's translation is mapped, because b's implicit third row is
        // (0, 0, 1).
        cr[2] = ar[2] + std::fma(ar[1], b.m[5], std::fma(ar[0], b.m[2], 0.0f));
    }
    return c;
}

Affine2x3 invertAffine(const Affine2x3& matrix) {
    const float* m = matrix.m;
    // Determinant of the 2x2 part, m0 m4 - m3 m1, with the subtraction folded into one fma.
    const float det = std::fma(m[0], m[4], -(m[3] * m[1]));
    const float g = 1.0f / det;
    // The inverse 2x2 is the adjugate divided by det, and the new translation is the inverse 2x2
    // times the old translation, negated. Example: translate (1,0,5 / 0,1,3) has det 1 and gives
    // translation (-5, -3).
    return {{g * m[4], -(m[1] * g), std::fma(m[1], m[5], -(m[4] * m[2])) * g, -(m[3] * g), g * m[0],
             std::fma(m[2], m[3], -(m[5] * m[0])) * g}};
}

// Column 0 is the image of the x unit vector, so its length is the x scale and a rotation leaves
// it unchanged. Example: m0 = 0 and m3 = 2 give scaleX 2.
void affineScale(const Affine2x3& matrix, float* scaleX, float* scaleY) {
    const float* m = matrix.m;
    *scaleX = std::sqrt(std::fma(m[0], m[0], m[3] * m[3]));
    *scaleY = std::sqrt(std::fma(m[1], m[1], m[4] * m[4]));
}

// The columns are (c, s) times scaleX and (-s, c) times scaleY, so affineScale gives back the
// absolute values of the two scales.
void makeRotationScale(Affine2x3* matrix, float scaleX, float scaleY, float angle) {
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    matrix->m[0] = scaleX * c;
    matrix->m[1] = -(s * scaleY);
    matrix->m[3] = scaleX * s;
    matrix->m[4] = scaleY * c;
}

Matrix3 invertMatrix3(const Matrix3& matrix) {
    const float* m = matrix.m;
    // Cofactors of the first row, then the rest; the inverse is the transposed cofactor matrix / det.
    const float c00 = m[4] * m[8] - m[5] * m[7];
    const float c01 = m[5] * m[6] - m[3] * m[8];
    const float c02 = m[3] * m[7] - m[4] * m[6];
    const float c10 = m[2] * m[7] - m[1] * m[8];
    const float c11 = m[0] * m[8] - m[2] * m[6];
    const float c12 = m[1] * m[6] - m[0] * m[7];
    const float c20 = m[1] * m[5] - m[2] * m[4];
    const float c21 = m[2] * m[3] - m[0] * m[5];
    const float c22 = m[0] * m[4] - m[1] * m[3];
    // det expands along the first row, reusing the cofactors already computed.
    const float det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    const float g = 1.0f / det;
    // The result is transposed: entry (i, j) is cofactor (j, i) times 1/det.
    return {{c00 * g, c10 * g, c20 * g, c01 * g, c11 * g, c21 * g, c02 * g, c12 * g, c22 * g}};
}

} // namespace zund
