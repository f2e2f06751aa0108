#pragma once

namespace zund {

// A 2x3 affine matrix in row order m0 m1 m2 / m3 m4 m5: (x, y) -> (m0 x + m1 y + m2, m3 x + m4 y + m5).
struct Affine2x3 {
    float m[6];
};

// A 3x3 matrix in row order.
struct Matrix3 {
    float m[9];
};

inline constexpr Affine2x3 kIdentityAffine = {{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}};

// a applied after b; the result is a separate matrix, so neither operand can alias it. Products are
// evaluated with fused multiply-adds in a fixed order so results match bit for bit everywhere.
Affine2x3 multiplyAffine(const Affine2x3& a, const Affine2x3& b);
// No check for a zero determinant: the result then holds infinities or NaNs.
Affine2x3 invertAffine(const Affine2x3& matrix);
// Lengths of the first two columns.
void affineScale(const Affine2x3& matrix, float* scaleX, float* scaleY);
// Overwrites the 2x2 part with rotation x scale; the translation is kept.
void makeRotationScale(Affine2x3* matrix, float scaleX, float scaleY, float angle);
// Adjugate times one reciprocal of the determinant; no check for a zero determinant.
Matrix3 invertMatrix3(const Matrix3& matrix);

} // namespace zund
