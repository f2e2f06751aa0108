#pragma once
// Arithmetic of the native routines as the coprocessor's own programs do it: 24-bit values, signed
// 24 x 24-bit products, sines from the data ROM's quarter waves and reciprocals refined from its seed
// table. Shared by the routine files; nothing here touches the window.

#include <cstdint>

#include "emulator/coprocessors/Coprocessor7F40.h"

namespace KMRD::c7f40 {

constexpr uint32_t kValueMask = 0xFFFFFF;

// Cost units of n = 0-13 program instructions, floor(278.528 x n); one runner step is 1,024.
constexpr int32_t kInstructionCost[14] = {0,    278,  557,  835,  1114, 1392, 1671,
                                          1949, 2228, 2506, 2785, 3063, 3342, 3620};

constexpr int32_t toSigned24(int64_t value) {
    return int32_t(uint32_t(value) << 8) >> 8;
}

constexpr int32_t toSigned16(int32_t value) {
    return int16_t(uint16_t(value));
}

// Forms products as the multiply instruction does (both factors taken as signed 24-bit values, a
// 48-bit result) and remembers the last one, which the routine leaves in the product registers.
struct Multiplier {
    int64_t last = 0;
    int64_t operator()(int64_t a, int64_t b) { return last = int64_t(toSigned24(a)) * toSigned24(b); }
};

// Data-ROM regions.
constexpr unsigned kSine16 = 0x000;     // quarter wave, full scale 0x8000
constexpr unsigned kSine12 = 0x100;     // quarter wave, full scale 0x1000
constexpr unsigned kReciprocal = 0x200; // 2^23 / (256 + i)

// The sine of a 9-bit angle (512 steps per turn) from a quarter wave of 129 entries: bits 0-6 index
// the quarter, bit 7 mirrors it, bit 8 negates. `entry` is the data-ROM word that was read.
inline int32_t sineOf(unsigned region, unsigned angle, int32_t& entry) {
    const unsigned step = angle & 0x7F;
    entry = Coprocessor7F40::s_dataRom[region + ((angle & 0x80) ? 128 - step : step)];
    return (angle & 0x100) ? -entry : entry;
}

inline int32_t sineOf(unsigned region, unsigned angle) {
    int32_t entry;
    return sineOf(region, angle, entry);
}

inline int32_t cosineOf(unsigned region, unsigned angle) {
    return sineOf(region, angle + 128);
}

// A 6-bit angle (64 steps per turn) is every eighth step of the 9-bit one.
constexpr unsigned angleOf6Bits(uint32_t field) {
    return (field & 0x3F) << 3;
}

// y with z x y close to 2^44 for 2^22 <= z < 2^23: the data ROM's seed for the top 8 bits after the
// leading one, then two Newton steps y = y (2 - z y / 2^44), each from two products.
inline int32_t reciprocalOfNormalised(int32_t z, Multiplier& multiply) {
    int64_t y = int64_t(Coprocessor7F40::s_dataRom[kReciprocal + ((z >> 14) & 0xFF)]) << 7;
    for (int step = 0; step < 2; ++step) {
        const int64_t correction = ((int64_t(1) << 45) - multiply(z, y)) >> 22;
        y = multiply(y, correction) >> 22;
    }
    return int32_t(y);
}

// A rotation as a 3 x 3 matrix of 15-bit fractions (0x8000 = 1), from three 6-bit angles: about x,
// then about y, then about z. Entries with three factors take two rounded products.
struct Rotation {
    int32_t m[3][3];
};

inline int32_t fraction15(int64_t product) {
    return int32_t((product + 0x4000) >> 15);
}

inline Rotation rotationOf(uint32_t angleX, uint32_t angleY, uint32_t angleZ, Multiplier& multiply) {
    const unsigned ax = angleOf6Bits(angleX), ay = angleOf6Bits(angleY), az = angleOf6Bits(angleZ);
    const int32_t sx = sineOf(kSine16, ax), cx = cosineOf(kSine16, ax);
    const int32_t sy = sineOf(kSine16, ay), cy = cosineOf(kSine16, ay);
    const int32_t sz = sineOf(kSine16, az), cz = cosineOf(kSine16, az);
    const int32_t czsy = fraction15(multiply(cz, sy)), szsy = fraction15(multiply(sz, sy));
    Rotation r;
    r.m[0][0] = fraction15(multiply(cz, cy));
    r.m[0][1] = fraction15(multiply(czsy, sx) - multiply(sz, cx));
    r.m[0][2] = fraction15(multiply(czsy, cx) + multiply(sz, sx));
    r.m[1][0] = fraction15(multiply(sz, cy));
    r.m[1][1] = fraction15(multiply(szsy, sx) + multiply(cz, cx));
    r.m[1][2] = fraction15(multiply(szsy, cx) - multiply(cz, sx));
    r.m[2][0] = -sy;
    r.m[2][1] = fraction15(multiply(cy, sx));
    r.m[2][2] = fraction15(multiply(cy, cx));
    return r;
}

// A point in units with 6 fraction bits.
struct Point6 {
    int32_t x, y, z;
};

// The rotated point of 16-bit coordinates: sums of three products rounded to 6 fraction bits (a
// rotated 16-bit coordinate stays within 24 bits).
inline Point6 rotate(const Rotation& r, int32_t x, int32_t y, int32_t z, Multiplier& multiply) {
    int32_t out[3];
    for (int row = 0; row < 3; ++row) {
        const int64_t sum = multiply(r.m[row][0], x) + multiply(r.m[row][1], y) + multiply(r.m[row][2], z);
        out[row] = toSigned24((sum + 0x100) >> 9);
    }
    return {out[0], out[1], out[2]};
}

// Perspective: a coordinate with 6 fraction bits times `focal` over the depth (6 fraction bits, below
// 1 taken as 1), rounded to whole units: the ratio to 12 fraction bits through the reciprocal, then
// one product with the focal length. Results are 24-bit values, as registers hold them.
struct Perspective {
    int32_t reciprocal; // z' x reciprocal = 2^44 with z' = depth << shift
    int shift;

    Perspective(int32_t depth6, Multiplier& multiply) : shift(0) {
        int32_t z = depth6 < 64 ? 64 : depth6;
        while (z < (1 << 22)) {
            z <<= 1;
            ++shift;
        }
        reciprocal = reciprocalOfNormalised(z, multiply);
    }

    int32_t project(int32_t coordinate6, int32_t focal, Multiplier& multiply) const {
        const int32_t ratio12 = toSigned24(multiply(coordinate6, reciprocal) >> (32 - shift));
        return toSigned24((multiply(ratio12, focal) + 0x800) >> 12);
    }
};

} // namespace KMRD::c7f40
