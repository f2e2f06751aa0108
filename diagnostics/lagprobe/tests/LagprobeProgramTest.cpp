// The built lagprobe under its event scripts, with the board's LED trigger files under its root: the
// result keys, a captured press frame, the LED files after a run, and a board without LED files.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stb_image.h>
#include <string>

#include "base/tests/TemporaryDirectory.h"
#include "diagnostics/framework/tests/ScriptedProgram.h"

namespace {

using zund::testing::ProgramResult;
using zund::diag::testing::kNoFramebufferLog;
using zund::testing::TemporaryDirectory;

const std::string kSuccess = "RESULT: ZUND - Input lag test: SUCCESS\n";
const char* const kLedFiles[] = {"root/sys/class/leds/led1/trigger", "root/sys/class/leds/led2/trigger"};

enum class Leds { absent, present };

ProgramResult runLagprobe(const TemporaryDirectory& folder, const std::string& script, Leds leds) {
    if (leds == Leds::present) {
        for (const char* file : kLedFiles) {
            std::filesystem::create_directories(std::filesystem::path(folder / file).parent_path());
            std::ofstream(folder / file) << "none\n";
        }
    }
    return zund::diag::testing::runScriptedProgram(folder, LAGPROBE_PROGRAM, script);
}

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& p) { return out << p.r << " " << p.g << " " << p.b; }

// The captured press frame: red, with the white square over the middle half in each direction
// (x 320-959, y 180-539 at 1280 x 720).
void expectPressFrame(const std::string& path) {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr) << "no captured frame " << path;
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    const auto at = [&](int x, int y) {
        const unsigned char* p = pixels + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
        return Rgb{p[0], p[1], p[2]};
    };
    const Rgb red{255, 0, 0}, white{255, 255, 255};
    struct Point {
        int x, y;
        Rgb colour;
    };
    const Point points[] = {{1200, 700, red},   {640, 360, white}, {320, 180, white}, {959, 539, white},
                            {319, 360, red},    {960, 360, red},   {640, 179, red},   {640, 540, red},
                            {1279, 0, red},     {0, 719, red}};
    if (width == 1280 && height == 720) {
        for (const Point& point : points) EXPECT_EQ(at(point.x, point.y), point.colour) << point.x << "," << point.y;
    }
    stbi_image_free(pixels);
}

TEST(Lagprobe, ResultKeys) {
    const std::string failure = "RESULT: ZUND - Input lag test: FAILURE\n";
    struct Case {
        const char* name;
        std::string script;
        std::string output;
    };
    const Case cases[] = {
        {"Return", "@0 key down Return\n", kSuccess},
        {"B on a pad", "@0 plug 1\n@100 press 1 b\n", kSuccess},
        {"Escape", "@0 key down Escape\n", failure},
    };
    for (const Case& c : cases) {
        TemporaryDirectory folder;
        const ProgramResult result = runLagprobe(folder, c.script, Leds::present);
        EXPECT_EQ(result.standardOutput, c.output) << c.name;
        EXPECT_EQ(result.standardError, kNoFramebufferLog) << c.name;
        EXPECT_EQ(result.exitStatus, 0) << c.name;
        for (const char* file : kLedFiles) EXPECT_EQ(fileText(folder / file), "none\n") << c.name << ": untouched";
    }
}

// Ended two frames after a press, while lit: the LEDs keep their state.
TEST(Lagprobe, PressFrameIsRedWithTheWhiteSquareAndLightsBothLeds) {
    TemporaryDirectory folder;
    const ProgramResult result =
        runLagprobe(folder, "@100 key down Space\n@110 capture press.png\n@133 key down Return\n", Leds::present);
    EXPECT_EQ(result.standardOutput, kSuccess) << result.standardError;
    EXPECT_EQ(result.standardError, kNoFramebufferLog);
    EXPECT_EQ(result.exitStatus, 0);
    expectPressFrame(folder / "scripts/press.png");
    for (const char* file : kLedFiles) EXPECT_EQ(fileText(folder / file), "default-on\n") << file;
}

// A board without LED files: each switch logs its path and the flashes go on. Two lines light the LEDs at
// the press, two darken them 31 frames later.
TEST(Lagprobe, MissingLedFilesAreLoggedPerAttempt) {
    TemporaryDirectory folder;
    const ProgramResult result =
        runLagprobe(folder, "@100 key down Space\n@110 capture press.png\n@1000 key down Return\n", Leds::absent);
    EXPECT_EQ(result.standardOutput, kSuccess);
    const std::string led1 = "error: failed opening " + (folder / kLedFiles[0]) + "\n";
    const std::string led2 = "error: failed opening " + (folder / kLedFiles[1]) + "\n";
    EXPECT_EQ(result.standardError, kNoFramebufferLog + led1 + led2 + led1 + led2);
    EXPECT_EQ(result.exitStatus, 0);
    expectPressFrame(folder / "scripts/press.png");
    for (const char* file : kLedFiles) EXPECT_FALSE(std::filesystem::exists(folder / file)) << file << ": not created";
}

} // namespace
