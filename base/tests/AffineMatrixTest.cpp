/*
 * Tests the 2x3 affine and 3x3 matrix helpers. Multiplication is checked to apply the right
 * operand first and to match a plain evaluation within rounding. Inversion must undo a matrix and
 * give non-finite values for a singular one. makeRotationScale must rewrite only the linear part,
 * and affineScale must recover the two scale factors from it.
 */
#include "base/AffineMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zund {
namespace {

// Plain evaluation as a reference; the fused order may differ from it only by rounding.
Affine2x3 referenceMultiply(const Affine2x3& a, const Affine2x3& b) {
    const float* x = a.m;
    const float* y = b.m;
    // Rows are stored as m[0..2] and m[3..5] with the translation in m[2] and m[5], and an implied
    // third row 0 0 1.
    return {{x[0] * y[0] + x[1] * y[3], x[0] * y[1] + x[1] * y[4], x[0] * y[2] + x[1] * y[5] + x[2],
             x[3] * y[0] + x[4] * y[3], x[3] * y[1] + x[4] * y[4], x[3] * y[2] + x[4] * y[5] + x[5]}};
}

TEST(AffineMatrix, MultiplyAppliesTheRightOperandFirst) {
    const Affine2x3 translate = {{1, 0, 10, 0, 1, 20}};
    const Affine2x3 scale = {{2, 0, 0, 0, 3, 0}};
    const Affine2x3 product = multiplyAffine(translate, scale);
    // Scaling applies first and the translation is added after it, so the translation stays 10,
    // 20; the other order would scale it to 20, 60.
    const float expected[6] = {2, 0, 10, 0, 3, 20};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(product.m[i], expected[i]) << i;
    }
    const Affine2x3 a = {{0.3f, -1.7f, 5.5f, 2.25f, 0.9f, -3.0f}};
    const Affine2x3 b = {{-0.6f, 0.4f, 1.0f, 1.1f, 2.0f, 7.0f}};
    const Affine2x3 fused = multiplyAffine(a, b);
    const Affine2x3 plain = referenceMultiply(a, b);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(fused.m[i], plain.m[i], 1e-5f) << i;
    }
}

TEST(AffineMatrix, InverseUndoesTheMatrix) {
    const Affine2x3 m = {{0.3f, -1.7f, 5.5f, 2.25f, 0.9f, -3.0f}};
    const Affine2x3 identity = multiplyAffine(invertAffine(m), m);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(identity.m[i], kIdentityAffine.m[i], 1e-5f) << i;
    }
    // The linear part has determinant 1*4 - 2*2 = 0, so the inverse divides by zero and its
    // entries are not finite.
    const Affine2x3 singular = invertAffine({{1, 2, 0, 2, 4, 0}});
    EXPECT_FALSE(std::isfinite(singular.m[0]));
}

TEST(AffineMatrix, ScaleAndRotationScale) {
    Affine2x3 m = {{9, 9, 4, 9, 9, -2}};
    // Only the linear part is rewritten; the translation 4 and -2 from the starting matrix must
    // survive.
    makeRotationScale(&m, 2.0f, 3.0f, 0.5f);
    EXPECT_EQ(m.m[0], 2.0f * std::cos(0.5f));
    EXPECT_EQ(m.m[1], -(std::sin(0.5f) * 3.0f));
    EXPECT_EQ(m.m[2], 4.0f);
    EXPECT_EQ(m.m[5], -2.0f);
    float sx = 0;
    float sy = 0;
    affineScale(m, &sx, &sy);
    EXPECT_NEAR(sx, 2.0f, 1e-6f);
    EXPECT_NEAR(sy, 3.0f, 1e-6f);
}

TEST(AffineMatrix, Matrix3InverseTimesMatrixIsIdentity) {
    const Matrix3 m = {{2, 0.5f, -1, 1, 3, 0.25f, 0, -2, 4}};
    const Matrix3 inverse = invertMatrix3(m);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            float sum = 0;
            for (int k = 0; k < 3; ++k) {
                // Row-major product of the inverse and m, compared entry by entry with the
                // identity.
                sum += inverse.m[row * 3 + k] * m.m[k * 3 + column];
            }
            EXPECT_NEAR(sum, row == column ? 1.0f : 0.0f, 1e-5f) << row << "," << column;
        }
    }
}

} // namespace
} // namespace zund
