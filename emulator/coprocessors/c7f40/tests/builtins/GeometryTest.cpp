// Rotation and projection: 0x500's point list and 0x800's wire frame against double precision
// (within 1 unit), 0x800's vertices from bank $28 for group A titles and $08 for group B, the reuse of
// an end point, the top-down order and the elements that append nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "emulator/coprocessors/c7f40/tests/builtins/BuiltinConsole.h"

namespace KMRD::c7f40test {
namespace {

using C7f40Builtins = BuiltinConsole;

struct Vec {
    double x, y, z;
};

// About x, then y, then z, by 6-bit angles (64 steps a turn).
Vec rotated(Vec p, uint32_t ax, uint32_t ay, uint32_t az) {
    // The mask keeps only the low six bits, so 0xABCD49 turns by 73 & 63 = 9 steps, 2π x 9 / 64
    // radians, and the upper bits change nothing.
    const auto turn = [](uint32_t a) { return 2 * std::numbers::pi * (a & 63) / 64; };
    const double a = turn(ax), b = turn(ay), c = turn(az);
    p = {p.x, p.y * std::cos(a) - p.z * std::sin(a), p.y * std::sin(a) + p.z * std::cos(a)};
    p = {p.x * std::cos(b) + p.z * std::sin(b), p.y, -p.x * std::sin(b) + p.z * std::cos(b)};
    return {p.x * std::cos(c) - p.y * std::sin(c), p.x * std::sin(c) + p.y * std::cos(c), p.z};
}

struct Screen {
    double x, y, depth;
};

// Dividing by z needs z > 0. The longest point in kPoints, (-1500, -1500, 1500), has length about
// 2,598. That is below the 3,000 added as centre depth, so every projected z stays positive.
Screen projected(Vec p, double focal) {
    return {focal * p.x / p.z, focal * p.y / p.z, p.z};
}

struct AngleCase {
    uint32_t x, y, z; // register values: the angle in bits 0-5, the rest ignored
};

// The first four cases turn about one axis at a time. 0xABCD49, 0x123417 and 0xFFFFF3 reduce to
// angles 9, 23 and 51, which checks that the routine ignores bits above bit 5.
const AngleCase kAngleCases[] = {
    {0, 0, 0}, {5, 0, 0}, {0, 17, 0}, {0, 0, 40}, {0xABCD49, 0x123417, 0xFFFFF3}, {63, 32, 16},
};

const Vec kPoints[] = {
    {0, 0, 0},         {1000, 0, 0},         {0, -1000, 0}, {0, 0, 1500},       {1500, 1500, -1500},
    {-1234, 567, 890}, {-1500, -1500, 1500}, {1, -1, 1},    {777, -333, -1111}, {-42, 1300, 5},
};

TEST_F(C7f40Builtins, PointListAgainstDoublePrecision) {
    constexpr uint32_t kEntries = sizeof kPoints / sizeof kPoints[0];
    constexpr int32_t kCentreDepth = 3000, kFocal = 256;
    for (const AngleCase& a : kAngleCases) {
        SCOPED_TRACE(::testing::Message()
                     << "angles " << (a.x & 63) << ", " << (a.y & 63) << ", " << (a.z & 63));
        // Reloading for each case is needed because 0x500 writes its results over the point list
        // it reads.
        load(kGroupA);
        // Coordinates as the upper 16 bits of 24-bit values with a fraction byte; a spare byte between.
        for (uint32_t i = 0; i < kEntries; ++i) {
            const Vec& p = kPoints[i];
            for (int axis = 0; axis < 3; ++axis) {
                const int32_t c = int32_t(axis == 0 ? p.x : axis == 1 ? p.y : p.z);
                // Entry i, axis a sits at 12i + 4a. For example, point 1's x = 1000 = 0x03E8
                // becomes 0x5A, 0xE8, 0x03, 0xC3 at offset 12.
                setRam(12 * i + 4 * axis, {0x5A, uint8_t(c), uint8_t(c >> 8), 0xC3});
            }
        }
        fillRam(12 * kEntries, 12 * kEntries + 12, 0x77);
        setReg(0, 0x123400 | kEntries);
        setReg(1, a.x);
        setReg(2, a.y);
        setReg(3, a.z);
        setReg(4, kCentreDepth);
        setReg(5, kFocal);
        perform(0x500);
        for (uint32_t i = 0; i < kEntries; ++i) {
            Vec r = rotated(kPoints[i], a.x, a.y, a.z);
            r.z += kCentreDepth;
            const Screen s = projected(r, kFocal);
            // Results replace the input in place as 24-bit values: x at 12i, y at 12i + 4, depth
            // at 12i + 8.
            EXPECT_LE(std::abs(ram24(12 * i) - s.x), 1.0)
                << "entry " << i << " x " << ram24(12 * i) << " for " << s.x;
            EXPECT_LE(std::abs(ram24(12 * i + 4) - s.y), 1.0)
                << "entry " << i << " y " << ram24(12 * i + 4) << " for " << s.y;
            EXPECT_LE(std::abs(ram24(12 * i + 8) - s.depth), 1.0) << "entry " << i << " depth";
        }
        EXPECT_EQ(ram(12 * kEntries), 0x77) << "past the list";
        EXPECT_EQ(reg(0), 0x123400u | kEntries) << "the registers stay";
    }
}

// Four vertices each at $08:8000 (ROM offset 0x40000) and $28:8000 (0x140000) of a 2 MiB cartridge.
constexpr uint32_t kRomSize2M = 2 << 20;
const Vec kVerticesGroupB[] = {{0, 0, 0}, {300, 0, 0}, {0, 300, 100}, {-200, -100, -300}};
const Vec kVerticesGroupA[] = {{50, 50, 50}, {-300, 200, 0}, {100, -250, 200}, {0, 0, -400}};

// Each element takes 5 bytes in the list: both end points little-endian, then the flags. End
// points 0x8000, 0x8006, 0x800C and 0x8012 address vertices 0 to 3, at 6 bytes each.
struct Element {
    uint16_t first, second;
    uint8_t flags;
};

// Element 1 reuses element 0's second end point; elements 1 and 3 are ordered top down; element 2
// appends nothing.
const Element kElements[] = {
    {0x8000, 0x8006, 1}, {0xFFFF, 0x800C, 3}, {0x8012, 0x8000, 0}, {0x800C, 0x8012, 3}};
// These are the vertex pairs of the three lines expected: element 0 gives 0-1, element 1 gives 1-2
// through the reused end point, and element 3 gives 2-3.
const int kLineVertices[][2] = {{0, 1}, {1, 2}, {2, 3}};

struct GroupCase {
    uint16_t title;
    const Vec* vertices;
};

// The first three titles must read bank $28 and the last three bank $08.
const GroupCase kGroupCases[] = {{4370, kVerticesGroupA}, {4375, kVerticesGroupA}, {4376, kVerticesGroupA},
                                 {4412, kVerticesGroupB}, {4413, kVerticesGroupB}, {4414, kVerticesGroupB}};

TEST_F(C7f40Builtins, WireFrameAgainstDoublePrecision) {
    // The packed angles are 0xC5 & 63 = 5, 0x4A & 63 = 10 and 0xBC & 63 = 60. The list is at
    // offset 0x3000 of bank $7E.
    constexpr uint32_t kList = 0x7E3000, kAngles = 0xBC4AC5; // fields 5, 10 and 60
    constexpr int32_t kFocal = 200, kTranslation[3] = {30, -20, 2500};
    for (const GroupCase& g : kGroupCases) {
        SCOPED_TRACE(::testing::Message() << "title " << g.title);
        load(g.title, {0x80, 0xFE}, kRomSize2M);
        const auto putVertices = [&](uint32_t offset, const Vec* vertices) {
            for (int v = 0; v < 4; ++v) {
                const int32_t c[3] = {int32_t(vertices[v].x), int32_t(vertices[v].y), int32_t(vertices[v].z)};
                for (int axis = 0; axis < 3; ++axis) {
                    sys().romImage[offset + 6 * v + 2 * axis] = uint8_t(c[axis]);
                    sys().romImage[offset + 6 * v + 2 * axis + 1] = uint8_t(c[axis] >> 8);
                }
            }
        };
        // Both tables are written for every title. A routine that reads the wrong bank then sees
        // the other group's vertices and fails.
        putVertices(0x40000, kVerticesGroupB);
        putVertices(0x140000, kVerticesGroupA);
        std::vector<uint8_t> list;
        for (const Element& e : kElements)
            list.insert(list.end(), {uint8_t(e.first), uint8_t(e.first >> 8), uint8_t(e.second),
                                     uint8_t(e.second >> 8), e.flags});
        setWorkRam(kList & 0xFFFF, list);
        // The work area starts zeroed, with 4 elements left at 0x295. The output offset at 0x292
        // starts at 0.
        fillRam(0x280, 0x296, 0);
        setRam(0x295, {4});
        fillRam(0x300, 0x340, 0xEE);
        setReg(0, kList);
        setReg(1, kFocal);
        setReg(2, kAngles);
        for (int axis = 0; axis < 3; ++axis)
            setReg(3 + axis, uint32_t(kTranslation[axis]));
        perform(0x800);

        Screen s[4];
        for (int v = 0; v < 4; ++v) {
            Vec r = rotated(g.vertices[v], kAngles, kAngles >> 8, kAngles >> 16);
            r = {r.x + kTranslation[0], r.y + kTranslation[1], r.z + kTranslation[2]};
            s[v] = projected(r, kFocal);
        }
        for (int line = 0; line < 3; ++line) {
            SCOPED_TRACE(::testing::Message() << "line " << line);
            Screen from = s[kLineVertices[line][0]], to = s[kLineVertices[line][1]];
            if (line > 0 && to.y < from.y) std::swap(from, to); // the top-down elements
            // Each line takes 8 bytes: from x, from y, to x, to y, all 16-bit.
            const uint32_t at = 0x300 + 8 * line;
            EXPECT_LE(std::abs(ram16(at) - from.x), 1.0) << ram16(at) << " for " << from.x;
            EXPECT_LE(std::abs(ram16(at + 2) - from.y), 1.0) << ram16(at + 2) << " for " << from.y;
            EXPECT_LE(std::abs(ram16(at + 4) - to.x), 1.0) << ram16(at + 4) << " for " << to.x;
            EXPECT_LE(std::abs(ram16(at + 6) - to.y), 1.0) << ram16(at + 6) << " for " << to.y;
        }
        EXPECT_EQ(ram(0x318), 0xEE) << "three lines only";
        // 24 is three lines of 8 bytes; element 2 advanced nothing.
        EXPECT_EQ(ram16(0x292), 24) << "output offset";
        EXPECT_EQ(ram(0x295), 0) << "elements left";
        // The reused end point is the same bytes, and the work area ends with element 3's end points.
        const bool swapped = s[2].y < s[1].y;
        EXPECT_EQ(ram16(0x300 + 8 + (swapped ? 4 : 0)), ram16(0x304));
        EXPECT_EQ(ram16(0x300 + 8 + (swapped ? 6 : 2)), ram16(0x306));
        // The work area holds 24-bit values at 3-byte steps. After the loop they belong to element
        // 3: vertex 2's x and y, vertex 3's x and y, and vertex 3's depth at 0x28F.
        EXPECT_LE(std::abs(ram24(0x280) - s[2].x), 1.0);
        EXPECT_LE(std::abs(ram24(0x283) - s[2].y), 1.0);
        EXPECT_LE(std::abs(ram24(0x286) - s[3].x), 1.0);
        EXPECT_LE(std::abs(ram24(0x289) - s[3].y), 1.0);
        EXPECT_LE(std::abs(ram24(0x28F) - s[3].depth), 1.0);
        // The bus address ends 5 x 4 = 20 bytes past the list start, so all four elements were
        // read.
        EXPECT_EQ(uint32_t(cop().busAddress), kList + 5 * 4) << "past the list";
    }
}

} // namespace
} // namespace KMRD::c7f40test
