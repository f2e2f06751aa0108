// The command coprocessor's arithmetic: hand-worked results of the commands, the shared operations
// swept against the true functions, and the data table against its formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "emulator/coprocessors/CommandCoprocessor.h"
#include "emulator/coprocessors/command/CommandArithmetic.h"
#include "emulator/coprocessors/command/tests/CommandTestSupport.h"

namespace cmdcop_test {
namespace {

using KMRD::CommandCoprocessor;
namespace command = KMRD::command;

struct HandWorked {
    const char* what;
    uint8_t command;
    std::vector<int16_t> params;
    std::vector<int16_t> results;
};

constexpr int16_t w(uint16_t pattern) {
    return int16_t(pattern);
}

// Each value worked out by hand from the operations' definitions (Q15 products round toward minus
// infinity; the table's cosine of 0 is 0x7FFF, its sine of a quarter turn 0x7FFF).
TEST(CmdCopArithmetic, HandWorkedResults) {
    const HandWorked cases[] = {
        {"0.5 x 0.5", 0x00, {0x4000, 0x4000}, {0x2000}},
        {"-1 x -1 wraps", 0x00, {w(0x8000), w(0x8000)}, {w(0x8000)}},
        {"largest x largest", 0x00, {0x7FFF, 0x7FFF}, {0x7FFE}},
        {"0x1234 x 0xEDCC", 0x00, {0x1234, w(0xEDCC)}, {w(0xFD69)}},
        {"0x20 sets bit 0", 0x20, {0x4000, 0x4000}, {0x2001}},
        {"1 / 0.5", 0x10, {0x4000, 0}, {0x7FFE, 1}},
        {"1 / 0.75", 0x10, {0x6000, 0}, {0x5556, 1}},
        {"1 / 0", 0x30, {0, 5}, {0x7FFF, 47}},
        {"1 / -4", 0x10, {w(0xC000), 3}, {w(0xC000), -1}},
        {"polar, angle 0", 0x04, {0, 0x7FFF}, {0, 0x7FFE}},
        {"polar, a quarter turn", 0x04, {0x4000, 0x7FFF}, {0x7FFE, 0}},
        {"polar, a half turn", 0x24, {w(0x8000), 0x7FFF}, {0, w(0x8001)}},
        {"polar, three quarters", 0x04, {w(0xC000), 0x7FFF}, {w(0x8001), 0}},
        {"rotation, angle 0", 0x0C, {0, 1000, -1000}, {999, -1000}},
        {"rotation, a quarter turn", 0x0C, {0x4000, 1000, -1000}, {-1000, -999}},
        {"rotation, a half turn", 0x2C, {w(0x8000), 1000, -1000}, {-1000, 1000}},
        {"rotation, three quarters", 0x0C, {w(0xC000), 1000, -1000}, {999, 1000}},
        {"squared length of (3, 4, 12)", 0x08, {3, 4, 12}, {338, 0}},
        {"squared length of three halves", 0x08, {0x4000, 0x4000, 0x4000}, {0, 0x6000}},
        {"minus the squared radius", 0x18, {0x4000, 0, 0, 0x2000}, {0x1800}},
        {"minus the squared radius, plus one", 0x38, {0x4000, 0, 0, 0x2000}, {0x1801}},
        {"on the sphere", 0x18, {0x1234, 0, 0, 0x1234}, {0}},
        {"on the sphere, plus one", 0x38, {0x1234, 0, 0, 0x1234}, {1}},
        {"length of (3, 4, 12), truncated", 0x28, {3, 4, 12}, {12}},
        {"length of nothing", 0x28, {0, 0, 0}, {0}},
        {"length of 32,768 or more saturates", 0x28, {w(0x8000), 0, 0}, {0x7FFF}},
        {"three angles 0", 0x1C, {0, 0, 0, 1000, -1000, 500}, {998, -1000, 498}},
        {"a quarter turn about z", 0x3C, {0x4000, 0, 0, 1000, -1000, 500}, {-1000, -999, 498}},
        {"constant 0", 0x07, {0x1234}, {0}},
        {"constant 0", 0x0F, {0x1234}, {0}},
        {"constant 0x0100", 0x27, {0x1234}, {0x0100}},
        {"constant 0x0100", 0x2F, {0x1234}, {0x0100}},
    };
    for (const HandWorked& c : cases) {
        SCOPED_TRACE(c.what);
        CommandCoprocessor unit = poweredUnit();
        send(unit, c.command, c.params.data(), int(c.params.size()));
        EXPECT_EQ(unit.resultsRemaining, 2 * c.results.size());
        EXPECT_EQ(receive(unit, int(c.results.size())), c.results);
        EXPECT_EQ(unit.read(kDataPort), 0xFF);
    }
}

// Scale 0x7FFF (halved: 0x3FFF) and a quarter turn about z: every rotation step truncates, giving
// M = [[0, -16381, 0], [16381, 0, 0], [0, 0, 16381]]; then the three products of (1000, 2000, 3000).
TEST(CmdCopArithmetic, SetMatrixAndItsProducts) {
    for (uint8_t n : {0x00, 0x10, 0x20}) {
        SCOPED_TRACE(int(n));
        CommandCoprocessor unit = poweredUnit();
        EXPECT_TRUE(run(unit, uint8_t(n | 0x05), {0x7FFF, 0x4000, 0, 0}, 0).empty());
        EXPECT_EQ(unit.resultsRemaining, 0);
        EXPECT_EQ(run(unit, uint8_t(n | 0x09), {1000, 2000, 3000}, 3),
                  (std::vector<int16_t>{-1000, 499, 1499}));
        EXPECT_EQ(run(unit, uint8_t(n | 0x03), {1000, 2000, 3000}, 3),
                  (std::vector<int16_t>{999, -500, 1499}));
        EXPECT_EQ(run(unit, uint8_t(n | 0x0B), {1000, 2000, 3000}, 1), (std::vector<int16_t>{-1000}));
        // The other matrices are untouched.
        for (uint8_t other : {0x00, 0x10, 0x20}) {
            if (other == n) continue;
            EXPECT_EQ(run(unit, uint8_t(other | 0x0D), {1000, 2000, 3000}, 3),
                      (std::vector<int16_t>{0, 0, 0}));
        }
    }
}

// With all three angles 0 the matrix is diagonal: the product and the transposed product agree.
// Bits 4-5 = 3 name no matrix: the set stores nothing and the products are zeros.
TEST(CmdCopArithmetic, DiagonalMatrixAndTheMissingFourth) {
    std::mt19937 random(13);
    CommandCoprocessor unit = poweredUnit();
    for (uint8_t n : {0x00, 0x10, 0x20}) {
        run(unit, uint8_t(n | 0x01), {int16_t(random()), 0, 0, 0}, 0);
        for (int i = 0; i < 20; ++i) {
            const int16_t x = int16_t(random()), y = int16_t(random()), z = int16_t(random());
            EXPECT_EQ(run(unit, uint8_t(n | 0x03), {x, y, z}, 3), run(unit, uint8_t(n | 0x09), {x, y, z}, 3));
        }
    }
    const std::vector<int16_t> before(unit.memory + 0x10, unit.memory + 0x40); // the three matrices
    run(unit, 0x31, {0x7FFF, 0x1000, 0x2000, 0x3000}, 0);
    run(unit, 0x35, {0x7FFF, 0x1000, 0x2000, 0x3000}, 0);
    EXPECT_EQ(std::vector<int16_t>(unit.memory + 0x10, unit.memory + 0x40), before);
    for (uint8_t command : {0x33, 0x39, 0x3D})
        EXPECT_EQ(run(unit, command, {1000, 2000, 3000}, 3), (std::vector<int16_t>{0, 0, 0})) << int(command);
    EXPECT_EQ(run(unit, 0x3B, {1000, 2000, 3000}, 1), (std::vector<int16_t>{0}));
}

// The one-term interpolation between table steps stays within 12 of 32767 x (cos, sin).
TEST(CmdCopArithmetic, SinCosSweep) {
    int worst = 0, worstAngle = 0;
    for (int angle = 0; angle < 0x10000; ++angle) {
        const command::CosSin a = command::sinCos(uint16_t(angle));
        const double radians = angle * 2 * std::numbers::pi / 65536;
        const int error = int(std::ceil(std::max(std::abs(a.cos - 32767 * std::cos(radians)),
                                                 std::abs(a.sin - 32767 * std::sin(radians)))));
        if (error > worst) worst = error, worstAngle = angle;
    }
    EXPECT_LE(worst, 12) << "at angle " << worstAngle;
}

// Every mantissa times its reciprocal is within 2^-13 of 1.
TEST(CmdCopArithmetic, ReciprocalSweep) {
    double worst = 0;
    int worstInput = 0;
    for (int m = -0x8000; m < 0x8000; ++m) {
        if (m == 0) continue;
        const command::Floating r = command::reciprocal(command::normalize(m, 0));
        const double value = (m / 32768.0) * std::ldexp(r.mantissa / 32768.0, r.exponent);
        if (std::abs(value - 1) > worst) worst = std::abs(value - 1), worstInput = m;
    }
    EXPECT_LE(worst, std::ldexp(1.0, -13)) << "for " << worstInput;
}

// The vector length within 1/4096 of the true length plus 1, over random vectors of every size;
// 32,768 and longer saturate.
TEST(CmdCopArithmetic, VectorLengthSweep) {
    std::mt19937 random(28);
    CommandCoprocessor unit = poweredUnit();
    int outside = 0;
    std::string first;
    for (int i = 0; i < 100000; ++i) {
        const int shift = int(random() % 16);
        int16_t p[3];
        for (int16_t& v : p)
            v = int16_t(int16_t(random()) >> shift);
        const double length = std::sqrt(double(p[0]) * p[0] + double(p[1]) * p[1] + double(p[2]) * p[2]);
        send(unit, 0x28, p, 3);
        const int16_t result = receive(unit, 1)[0];
        const bool right =
            length >= 32768 ? result == 0x7FFF : std::abs(result - length) <= length / 4096 + 1;
        if (!right && outside++ == 0)
            first = std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
                    " gave " + std::to_string(result);
    }
    EXPECT_EQ(outside, 0) << first;
}

TEST(CmdCopArithmetic, ToFixed) {
    struct Case {
        command::Floating value;
        int32_t fixed;
    } cases[] = {
        {{0x4000, 14}, 0x2000},                // 0.5 x 2^14 / 2^15 through the power 2^14
        {{0x4000, 15}, 0x4000},                // exactly in range: the mantissa
        {{0x2000, 16}, 0x4000},                // normalised first
        {{0x4000, 16}, 0x7FFF},                // too large: saturated
        {{-0x4001, 16}, -0x7FFF}, {{1, 0}, 0}, // below one: the table's zeros under its powers
        {{0x4000, -34}, 0},                    // the power's index at 0
        {{0x4000, -35}, 0},                    // the index would wrap into the table's other regions
        {{0x4000, -1000}, 0},     {{0, 100}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(command::toFixed(c.value), c.fixed) << c.value.mantissa << " " << c.value.exponent;
}

// The table against the formulas of its regions; every other word 0.
TEST(CmdCopArithmetic, DataTableRegions) {
    std::vector<int32_t> expected(1024, 0);
    for (int j = 0; j < 15; ++j)
        expected[size_t(34 + j)] = 1 << j;
    for (int j = 0; j < 128; ++j)
        expected[size_t(101 + j)] =
            std::min<long>(0x7FFF, std::lround(std::ldexp(1.0, 29) / ((128.5 + j) * 128)));
    for (int t = 16; t <= 64; ++t)
        expected[size_t(229 + t - 16)] = std::min<long>(0x7FFF, std::lround(4096 * std::sqrt(t)));
    for (int i = 0; i < 128; ++i) {
        expected[size_t(280 + i)] = int32_t(std::lround(32767 * std::sin(i * std::numbers::pi / 128)));
        expected[size_t(408 + i)] = int32_t(std::lround(32767 * std::cos(i * std::numbers::pi / 128)));
    }
    const int32_t setupConstants[] = {1323, 25736, 1299, 10106, 4608, -11};
    for (size_t n = 0; n < std::size(setupConstants); ++n)
        expected[802 + n] = setupConstants[n];
    expected[812] = 0x10; // the matrices' internal-memory addresses
    expected[813] = 0x20;
    expected[814] = 0x30;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(CommandCoprocessor::s_dataTable[i], expected[i]) << i;
    EXPECT_EQ(CommandCoprocessor::s_dataTable[408], 0x7FFF);
}

} // namespace
} // namespace cmdcop_test
