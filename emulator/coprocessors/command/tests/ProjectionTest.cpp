// The projection family through the port: its geometry over a table of views, the raster stream
// against the model and its byte mechanics, and setups and restored states that must stay defined.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

#include "emulator/coprocessors/CommandCoprocessor.h"
#include "emulator/coprocessors/command/CommandArithmetic.h"
#include "emulator/coprocessors/command/CommandProjectionState.h"
#include "emulator/coprocessors/command/tests/CommandTestSupport.h"
#include "emulator/coprocessors/command/tests/ModelCases.h"

namespace cmdcop_test {
namespace {

using KMRD::CommandCoprocessor;
namespace command = KMRD::command;

struct View {
    const char* what;
    int16_t p[7]; // base point, eye distance P3, screen distance P4, turn P5, elevation P6
    bool belowLimit;
};

// Base points, distances and angles over their ranges; the elevation P6 below and above its limit
// t (about 0x38E0). K0 is truncated to whole units and 1 / sin θ magnifies that in the horizon, so
// the views with a small θ take a long screen distance.
const View kViews[] = {
    {"60 degrees, facing +y", {0, 0, 0, 300, 256, 0, 0x2AAA}, true},
    {"60 degrees, turned 30", {0, 0, 0, 300, 256, 0x1555, 0x2AAA}, true},
    {"67 degrees, turned -157", {1000, -500, 0, 800, 200, -28672, 0x3000}, true},
    {"22 degrees, base above the ground", {-2000, 3000, 40, 1500, 512, 0x4000, 0x1000}, true},
    {"11 degrees, long screen distance", {3000, 3000, 0, 120, 2400, 0x7FFF, 0x0800}, true},
    {"45 degrees, short screen distance", {0, 0, 0, 4000, 64, 0x6000, 0x2000}, true},
    {"-45 degrees: the ground above the centre", {0, 0, 0, 300, 256, 0, -0x2000}, true},
    {"73 degrees, far out", {-8000, 12000, 0, 2500, 1024, -0x3000, 0x3400}, true},
    {"84 degrees, facing +y", {0, 0, 0, 300, 256, 0, 0x3C00}, false},
    {"90 degrees, turned -90", {-500, 200, 0, 2000, 384, -0x4000, 0x4000}, false},
    {"82 degrees, base above the ground", {200, 200, 100, 600, 1024, 0x2000, 0x3A00}, false},
    {"80 degrees, just over", {5000, -7000, 0, 1000, 160, 0x5555, 0x3900}, false},
};

constexpr double kTurn = 2 * std::numbers::pi / 65536;

std::vector<int16_t> setUp(CommandCoprocessor& unit, const int16_t* p, uint8_t command = 0x02) {
    send(unit, command, p, 7);
    return receive(unit, 4);
}

int32_t planeCentre(const CommandCoprocessor& unit, int axis) {
    const int16_t* at = unit.memory + command::kPlaneCentre + 2 * axis;
    return int32_t(uint32_t(uint16_t(at[0])) | uint32_t(uint16_t(at[1])) << 16);
}

// The view axis w, W's third row.
int32_t axis(const CommandCoprocessor& unit, int i) {
    return unit.memory[command::kView + 6 + i];
}

std::vector<int16_t> project(CommandCoprocessor& unit, int32_t x, int32_t y, int32_t z) {
    return run(unit, 0x06, {int16_t(x), int16_t(y), int16_t(z)}, 3);
}

std::vector<int16_t> ground(CommandCoprocessor& unit, int h, int v) {
    return run(unit, 0x0E, {int16_t(h), int16_t(v)}, 2);
}

// The first `lines` lines of a stream from `line`, then out of the stream again.
std::vector<int16_t> raster(CommandCoprocessor& unit, int line, int lines = 1, uint8_t command = 0x0A) {
    send(unit, command, std::vector<int16_t>{int16_t(line)}.data(), 1);
    std::vector<int16_t> words = receive(unit, 4 * lines);
    leaveStream(unit);
    return words;
}

TEST(CmdCopProjection, GeometryOverViews) {
    for (const View& view : kViews) {
        SCOPED_TRACE(view.what);
        const int16_t* p = view.p;
        CommandCoprocessor unit = poweredUnit();
        const std::vector<int16_t> out = setUp(unit, p);
        const int horizon = out[1], centreX = out[2], centreY = out[3];
        // Below the limit θ = P6 and the excess correction is 0.
        EXPECT_EQ(out[0] == 0, view.belowLimit) << out[0];

        // The plane centre projects onto the screen centre at scale 1 (256 / 256).
        int32_t q[3];
        for (int i = 0; i < 3; ++i) {
            q[i] = planeCentre(unit, i);
            ASSERT_EQ(q[i], int16_t(q[i])) << "the view's Q must fit a parameter word";
        }
        const std::vector<int16_t> atCentre = project(unit, q[0], q[1], q[2]);
        EXPECT_EQ(atCentre[0], 0);
        EXPECT_EQ(atCentre[1], 0);
        EXPECT_NEAR(atCentre[2], 256, 2);
        // Halfway from the eye to Q the scale doubles (the point is whole units, its depth off by up to
        // one); behind the eye it turns negative.
        const auto along = [&](int distance) {
            return project(unit, q[0] + distance * axis(unit, 0) / 32768, q[1] + distance * axis(unit, 1) / 32768,
                           q[2] + distance * axis(unit, 2) / 32768);
        };
        EXPECT_NEAR(along(p[4] / 2)[2], 512, 4 + 1024.0 / p[4]);
        EXPECT_LT(along(p[4] + 64)[2], 0);

        // The ground point at the screen centre is the setup's (Cx, Cy).
        EXPECT_EQ(ground(unit, 0, 0), (std::vector<int16_t>{int16_t(centreX), int16_t(centreY)}));

        if (view.belowLimit) {
            // The horizon's line: -P4 cos θ / sin θ with the unit's own sine and cosine.
            const command::CosSin theta = command::sinCos(uint16_t(p[6]));
            const double expected = -double(p[4]) * theta.cos / theta.sin;
            EXPECT_NEAR(horizon, expected, std::abs(expected) / 2048 + 2);
        } else {
            // θ stops at t = 2^26 / (4,608 + e2); the excess x moves the screen by P4 tan x and
            // stretches the line denominators by 1 / cos x.
            const double limit = std::ldexp(1.0, 26) / (4608 + unit.memory[command::kK2 + 1]);
            const double excess = (p[6] - limit) * kTurn, theta = limit * kTurn;
            const double shift = p[4] * std::tan(excess);
            const double line = -p[4] * std::cos(theta) / (std::sin(theta) * std::cos(excess));
            EXPECT_NEAR(out[0], shift, 1 + std::abs(shift) / 128);
            EXPECT_NEAR(horizon, line, 2 + std::abs(line) / 256);
        }

        // Lines that show the ground well away from the horizon: D(V) = K0 + V sin P6 > 0.
        const auto onGround = [&unit](int v) {
            return unit.memory[command::kK0] + command::product(unit.memory[command::kSinTilt], v) >= 16;
        };
        // Both take s1 from the same denominator: with P5 = 0 the ground offset at H = 64 (a half
        // of 128 pixels) is half the line's first raster word.
        if (p[5] == 0) {
            for (int v : {-40, 0, 40, 100}) {
                if (!onGround(v)) continue;
                SCOPED_TRACE(v);
                EXPECT_NEAR(ground(unit, 64, v)[0] - centreX, raster(unit, v)[0] / 2.0, 2);
            }
        }
        if (!view.belowLimit) continue;
        // Below the limit the coordinate command and the raster factors map the screen alike (A, B,
        // C, D of line V carry 128 x the ground step per pixel), at any turn P5.
        for (int v = -96; v <= 96; v += 32) {
            if (!onGround(v)) continue;
            const std::vector<int16_t> f = raster(unit, v);
            for (int h = -96; h <= 96; h += 32) {
                SCOPED_TRACE(testing::Message() << "H " << h << ", V " << v);
                const std::vector<int16_t> g = ground(unit, h, v);
                const double tolerance = 3 + (std::abs(h) + std::abs(v)) / 64.0;
                EXPECT_NEAR(g[0], centreX + (f[0] * h + f[1] * v) / 128.0, tolerance);
                EXPECT_NEAR(g[1], centreY + (f[2] * h + f[3] * v) / 128.0, tolerance);
                // And the ground point projects back onto (H, V) while a ground unit is at most
                // about a pixel there (the coordinates are whole units).
                if (std::hypot(f[0], f[2]) < 128) continue;
                const std::vector<int16_t> back = project(unit, g[0], g[1], 0);
                if (back[2] < 128) continue;
                EXPECT_NEAR(back[0], h, 4);
                EXPECT_NEAR(back[1], v, 4);
            }
        }
    }
}

// The model's streams (the setup before each, then the stream's first lines) through the port of a
// fresh unit, byte by byte. At least one of them has every line different from the one before, so a
// line skipped, repeated or out of order shows.
TEST(CmdCopProjection, StreamMatchesModel) {
    int streams = 0, changingEveryLine = 0;
    const ProjectionCase* setup = nullptr;
    for (const ProjectionCase& c : kProjectionCases) {
        if ((c.command & 0x0F) == 0x02) setup = &c;
        if (!isStream(c.command) || setup == nullptr) continue;
        SCOPED_TRACE(testing::Message() << "stream 0x" << std::hex << int(c.command) << " from line " << std::dec
                                        << c.params[0]);
        ++streams;
        const std::vector<int16_t> words(c.results, c.results + c.resultWords);
        bool changing = true;
        for (size_t k = 4; k < words.size(); k += 4)
            changing = changing && !std::equal(words.begin() + long(k - 4), words.begin() + long(k), words.begin() + long(k));
        changingEveryLine += changing;

        CommandCoprocessor unit = poweredUnit();
        setUp(unit, setup->params, setup->command);
        send(unit, c.command, c.params, 1);
        std::vector<uint8_t> expected, bytes;
        for (int16_t word : words) {
            expected.push_back(uint8_t(word));
            expected.push_back(uint8_t(uint16_t(word) >> 8));
            bytes.push_back(unit.read(kDataPort));
            bytes.push_back(unit.read(kDataPort));
        }
        EXPECT_EQ(bytes, expected);
        EXPECT_EQ(unit.memory[CommandCoprocessor::kRasterLine], int16_t(c.params[0] + c.resultWords / 4 + 1));
    }
    EXPECT_GE(streams, 6);
    EXPECT_GE(changingEveryLine, 1);
}

// Byte mechanics of a stream with real lines: what a read or a write at each point of a line does.
TEST(CmdCopProjection, StreamMechanics) {
    const View& view = kViews[1];
    CommandCoprocessor reference = poweredUnit();
    setUp(reference, view.p);
    const std::vector<int16_t> words = raster(reference, 20, 2, 0x1A);
    std::vector<uint8_t> line[2];
    for (int k = 0; k < 8; ++k) {
        line[k / 4].push_back(uint8_t(words[size_t(k)]));
        line[k / 4].push_back(uint8_t(uint16_t(words[size_t(k)]) >> 8));
    }
    ASSERT_NE(line[0], line[1]);
    enum Action : uint8_t { Read, Write };
    struct Case {
        const char* what;
        std::vector<Action> actions;
        std::vector<int> reads; // byte k of line k / 8 per read, -1: 0xFF
    } cases[] = {
        {"the ninth read is the next line's first byte", std::vector<Action>(10, Read),
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"a write after the fourth read skips the fifth byte",
         {Read, Read, Read, Read, Write, Read, Read, Read, Read}, {0, 1, 2, 3, 5, 6, 7, 8}},
        {"writes that bring the count to 0 end the stream", {Read, Read, Read, Write, Write, Write, Write, Write, Read},
         {0, 1, 2, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandCoprocessor unit = poweredUnit();
        setUp(unit, view.p);
        send(unit, 0x1A, std::vector<int16_t>{20}.data(), 1);
        std::vector<int> got, expected;
        for (Action action : c.actions) {
            if (action == Write) {
                unit.write(kDataPort, 0x00);
                continue;
            }
            const uint8_t byte = unit.read(kDataPort);
            got.push_back(byte);
        }
        for (int k : c.reads)
            expected.push_back(k < 0 ? 0xFF : line[k / 8][size_t(k % 8)]);
        EXPECT_EQ(got, expected);
    }
    // Once a write has brought the pending count to 0, the next write is a command byte; no line
    // was computed in between.
    CommandCoprocessor unit = poweredUnit();
    setUp(unit, view.p);
    send(unit, 0x1A, std::vector<int16_t>{20}.data(), 1);
    for (int k = 0; k < 3; ++k)
        unit.read(kDataPort);
    for (int k = 0; k < 5; ++k)
        unit.write(kDataPort, 0x55);
    EXPECT_EQ(unit.memory[CommandCoprocessor::kRasterLine], 21);
    EXPECT_EQ(run(unit, 0x00, {0x4000, 0x4000}, 1), std::vector<int16_t>{0x2000});
}

// Setups that meet a reciprocal of 0 or the edges of the words: saturated or plain outputs, worked
// by hand, and the commands after them stay defined (the sanitizer build checks the arithmetic).
TEST(CmdCopProjection, SaturatedSetups) {
    struct Case {
        const char* what;
        int16_t p[7];
        std::vector<int16_t> outputs;
    } cases[] = {
        // Eye height 0: K2 = 0, so every ground offset is 0; the horizon -181 / sin 45 = -255.98.
        {"eye height 0", {0, 0, 0, 0, 256, 0x1000, 0x2000}, {0, -256, 0, 0}},
        // sin θ = 0: 1 / sin θ is (0x7FFF, 47) and -K0 / sin θ saturates; the eye is over the base.
        {"looking straight down", {100, -200, 500, 300, 256, 0x1234, 0}, {0, -32767, 100, -200}},
        // θ = 0x8000: cos θ = -1 and sin θ = 0, so K0 = -1 x -1 wraps to -0x8000 and -K0 / sin θ
        // saturates upward; the offsets from the eye are products with sin θ = 0.
        {"every parameter 0x8000", {-0x8000, -0x8000, -0x8000, -0x8000, -0x8000, -0x8000, -0x8000},
         {0, 0x7FFF, -0x8000, -0x8000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandCoprocessor unit = poweredUnit();
        EXPECT_EQ(setUp(unit, c.p), c.outputs);
        for (int16_t word : {int16_t(-0x8000), int16_t(-1), int16_t(0), int16_t(0x7FFF)}) {
            project(unit, word, word, word);
            run(unit, 0x36, {word, int16_t(-word), word}, 3);
            ground(unit, word, word);
            run(unit, 0x3E, {word, int16_t(~word)}, 2);
            raster(unit, word, 4, 0x3A);
        }
        EXPECT_EQ(ground(unit, 0, 0), (std::vector<int16_t>{c.outputs[2], c.outputs[3]}));
    }
    // With the eye height 0 every raster word and ground offset is 0.
    CommandCoprocessor unit = poweredUnit();
    setUp(unit, cases[0].p);
    EXPECT_EQ(raster(unit, 50, 2), std::vector<int16_t>(8, 0));
    EXPECT_EQ(ground(unit, 40, 60), (std::vector<int16_t>{0, 0}));
}

// 100,000 reads of one stream: every read leaves bytes pending, and the line counter has moved on
// by one line per eight reads, modulo 2^16.
TEST(CmdCopProjection, LongStreamStaysInResultPhase) {
    CommandCoprocessor unit = poweredUnit();
    setUp(unit, kViews[0].p);
    send(unit, 0x3A, std::vector<int16_t>{30000}.data(), 1);
    int leftResultPhase = 0;
    for (int k = 0; k < 100000; ++k) {
        unit.read(kDataPort);
        if (unit.resultsRemaining == 0 || unit.resultPos > 8) ++leftResultPhase;
    }
    EXPECT_EQ(leftResultPhase, 0);
    EXPECT_EQ(unit.memory[CommandCoprocessor::kRasterLine], int16_t(30000 + 1 + 100000 / 8));
    EXPECT_EQ(unit.resultsRemaining, 8);
}

// A restored state with any bits in the projection words (and a stream in its result phase at any
// line) gives defined outputs: the same on two units, and none of the arithmetic's undefined cases
// (the sanitizer build runs this).
TEST(CmdCopProjection, RestoredStatesGiveDefinedOutputs) {
    std::mt19937 random(119);
    const auto fill = [&random](int pattern, int word) -> int16_t {
        switch (pattern) {
        case 0: return int16_t(-1);
        case 1: return int16_t(-0x8000);
        case 2: return 0x7FFF;
        case 3: return int16_t(word & 1 ? 0x5555 : 0xAAAA);
        default: return int16_t(random());
        }
    };
    for (int pattern = 0; pattern < 24; ++pattern) {
        SCOPED_TRACE(pattern);
        CommandCoprocessor unit = poweredUnit();
        for (int word = command::kView; word < 0x80; ++word)
            unit.memory[word] = fill(std::min(pattern, 4), word);
        unit.memory[CommandCoprocessor::kRasterLine] = fill(std::min(pattern, 4), 0);
        // A stream in its result phase, three bytes into a line.
        unit.awaitingCommand = 1;
        unit.commandByte = uint8_t(0x0A | (pattern & 3) << 4);
        unit.resultsRemaining = 5;
        unit.resultPos = 3;
        CommandCoprocessor twin = unit;
        const auto session = [](CommandCoprocessor& u) {
            std::vector<int> bytes;
            for (int k = 0; k < 40; ++k)
                bytes.push_back(u.read(kDataPort));
            leaveStream(u);
            for (uint8_t command : {0x06, 0x16, 0x36}) {
                const std::vector<int16_t> words = run(u, command, {-0x8000, 0x7FFF, 1}, 3);
                bytes.insert(bytes.end(), words.begin(), words.end());
            }
            for (uint8_t command : {0x0E, 0x3E}) {
                const std::vector<int16_t> words = run(u, command, {-0x8000, 0x7FFF}, 2);
                bytes.insert(bytes.end(), words.begin(), words.end());
            }
            return bytes;
        };
        EXPECT_EQ(session(unit), session(twin));
        EXPECT_EQ(unit.resultsRemaining, 0);
        EXPECT_EQ(unit.awaitingCommand, 1);
    }
}

} // namespace
} // namespace cmdcop_test
