#pragma once
// The command coprocessor's shared fixed-point operations. Words are signed 16-bit, fractions Q15
// (0x7FFF ~ 1.0), angles 16-bit turns. A floating value is (mantissa, exponent) with value mantissa
// x 2^exponent / 0x8000; a normalised mantissa has bit 15 different from bit 14. Intermediate values
// are kept in wider integers and wrapped to 16 or 32 bits explicitly, so nothing overflows.

#include <bit>
#include <cstdint>

#include "emulator/coprocessors/CommandCoprocessor.h"

namespace KMRD::command {

struct Floating {
    int32_t mantissa; // a 16-bit value
    int32_t exponent;
};

struct CosSin {
    int32_t cos;
    int32_t sin;
};

inline int32_t wrap16(int32_t value) {
    return int16_t(uint16_t(uint32_t(value)));
}

inline int32_t wrap32(int64_t value) {
    return int32_t(uint32_t(uint64_t(value)));
}

inline int32_t table(uint32_t index) {
    return CommandCoprocessor::s_dataTable[index & 0x3FF];
}

// The Q15 product (a x b) >> 15, rounded toward minus infinity, taken to 16 bits.
inline int32_t product(int32_t a, int32_t b) {
    return wrap16((a * b) >> 15);
}

// A 16-bit negation in which -0x8000 gives 0x7FFF instead of itself.
inline int32_t negate(int32_t mantissa) {
    return mantissa == -0x8000 ? 0x7FFF : -mantissa;
}

// Bits 15 and 14 of a 16-bit pattern differ.
inline bool topBitsDiffer(uint32_t pattern) {
    return ((pattern >> 15) ^ (pattern >> 14)) & 1;
}

// Shifts that bring bit 14 of a 16-bit value away from its sign bit (0-15 for a non-zero value).
inline int32_t redundantSignBits16(int32_t value) {
    const uint32_t magnitude = uint32_t(value < 0 ? ~value : value) & 0xFFFF;
    return std::countl_zero(magnitude) - 17;
}

inline Floating normalize(int32_t mantissa, int32_t exponent) {
    if (mantissa == 0) return {0, 0};
    const int32_t shift = redundantSignBits16(mantissa);
    return {wrap16(int32_t(uint32_t(mantissa) << shift)), exponent - shift};
}

// A 32-bit value as a floating value: the high word of the normalised value, exponent 31 - shift.
inline Floating normalize32(int32_t value) {
    if (value == 0) return {0, 0};
    const int32_t shift = std::countl_zero(uint32_t(value < 0 ? ~value : value)) - 1;
    return {int32_t(int16_t(uint16_t((uint32_t(value) << shift) >> 16))), 31 - shift};
}

inline Floating multiply(Floating a, Floating b) {
    return {product(a.mantissa, b.mantissa), a.exponent + b.exponent};
}

// (cos, sin) of a 16-bit angle: the table's sine and cosine at the step below, moved on by the
// remaining fraction of the step (in Q15 radians; 25,736 is pi x 8,192) with one term.
inline CosSin sinCos(uint16_t angle) {
    if (angle == 0x8000) return {-0x8000, 0};
    const bool negative = angle & 0x8000;
    if (negative) angle = uint16_t(-angle);
    const int32_t step = angle >> 8;
    const int32_t fraction = ((angle & 0xFF) * 4 * 25736) >> 15;
    const int32_t c0 = table(CommandCoprocessor::kTableCosines + step);
    const int32_t s0 = table(CommandCoprocessor::kTableSines + step);
    int32_t cos = c0 - ((fraction * s0) >> 15);
    if (cos < -0x8000) cos = -0x7FFF;
    int32_t sin = (s0 + ((2 * fraction * c0) >> 16)) & 0xFFFF;
    if (sin & 0x8000) sin = 0x7FFF;
    return {cos, negative ? -sin : sin};
}

// 1 / (mantissa, exponent) by a table seed and two Newton steps.
inline Floating reciprocal(Floating value) {
    if (value.mantissa == 0) return {0x7FFF, 47};
    const bool negative = value.mantissa < 0;
    const int64_t d = negative ? negate(value.mantissa) : value.mantissa;
    const int64_t f = table(uint32_t((d >> 7) - 27));
    const int64_t t = 0x8000 - (((d * f) >> 15) & 0xFFFF);
    const uint32_t x = uint32_t((f * t) >> 15) & 0xFFFF;
    const int64_t m1 = topBitsDiffer(x) ? 0x7FFF : int64_t(int16_t(uint16_t(x))) * 2;
    const int64_t y = (d * m1) >> 15;
    const int64_t k = (0x8000 - y) & 0xFFFF;
    const uint32_t x2 = uint32_t((2 * m1 * k) >> 16) & 0xFFFF;
    const int32_t r = topBitsDiffer(x2) ? 0x7FFF : int32_t(int16_t(uint16_t(x2))) * 2;
    return {negative ? negate(r) : r, 1 - value.exponent};
}

// A floating value as a 16-bit fixed value, through a power-of-two product; saturates when it does
// not fit. An exponent so small that the power's index would leave the table's powers gives 0.
inline int32_t toFixed(Floating value) {
    if (value.mantissa == 0) return 0;
    const Floating n = normalize(value.mantissa, value.exponent);
    if (n.exponent < 15) {
        const int32_t index = n.exponent + CommandCoprocessor::kTablePowersOfTwo;
        return index < 0 ? 0 : product(n.mantissa, table(uint32_t(index)));
    }
    if (n.exponent == 15) return n.mantissa;
    return n.mantissa >= 0 ? 0x7FFF : -0x7FFF;
}

} // namespace KMRD::command
