// The built stressprobe under its event scripts, with the test CPU load as the console's load program:
// the result line, the load started and gone when the program has ended, a set-up failure that starts
// no load, and a captured frame.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <string>

#include "base/tests/ProgramRunner.h"
#include "base/tests/TemporaryDirectory.h"
#include "diagnostics/src/stresstest/tests/TestCpuHogRoot.h"

namespace {

using zund::diag::testing::expectedHogLine;
using zund::diag::testing::processGone;
using zund::diag::testing::TestCpuHogRoot;
using zund::testing::ProgramRequest;
using zund::testing::ProgramResult;
using zund::testing::TemporaryDirectory;

// No framebuffer device under the test's root: the program falls back to 1280 x 720.
const std::string kFallbackLog =
    "error: could not open display device\ninfo: fallback to default resolution\ninfo: running in 1280x720 mode\n";
const std::string kSuccess = "RESULT: ZUND - Graphics stress: SUCCESS\n";
const std::string kFailure = "RESULT: ZUND - Graphics stress: FAILURE\n";

ProgramResult runStressprobe(const TestCpuHogRoot& hog, const TemporaryDirectory& scripts, const std::string& script,
                             std::vector<std::pair<std::string, std::string>> environment = {}) {
    std::ofstream(scripts / "stressprobe") << script;
    ProgramRequest request;
    request.program = STRESSPROBE_PROGRAM;
    request.root = hog.root();
    request.scripts = scripts.Path().string();
    // In the checked build the exit-time leak scan of this program, once it has started the load, trips
    // over a malformed dynamic-TLS record of the sanitizer runtime and ends with a fatal error; the
    // dynamic TLS is left out of the scan (the variable is not read outside that build).
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    environment.emplace_back("ASAN_OPTIONS", std::string(sanitizerOptions != nullptr ? sanitizerOptions : "") +
                                                 ":intercept_tls_get_addr=0");
    request.environment = std::move(environment);
    return zund::testing::runProgram(request);
}

TEST(Stressprobe, ResultLineAndTheLoadGoneAtTheEnd) {
    struct Case {
        const char* name;
        bool hogInstalled;
        std::string script;  // after the load has reported, when there is one
        std::string output;
    };
    const Case cases[] = {
        {"A after 1.5 s", true, "@0 plug 1\n@1500 press 1 a\n", kSuccess},
        {"Escape", true, "@100 key down Escape\n", kFailure},
        {"no load program, Return", false, "@100 key down Return\n", kSuccess},
    };
    for (const Case& c : cases) {
        TestCpuHogRoot hog(TEST_CPU_HOG, c.hogInstalled);
        TemporaryDirectory scripts;
        const std::string awaitLoad = c.hogInstalled ? "@0 await " + hog.reportPath() + "\n" : "";
        const ProgramResult result = runStressprobe(hog, scripts, awaitLoad + c.script);
        EXPECT_EQ(result.standardOutput, c.output) << c.name;
        EXPECT_EQ(result.standardError, kFallbackLog) << c.name << ": no GL error, the load stopped on SIGQUIT";
        EXPECT_EQ(result.exitStatus, 0) << c.name;
        if (!c.hogInstalled) {
            EXPECT_FALSE(std::filesystem::exists(hog.reportPath())) << c.name << ": no process started";
            continue;
        }
        const pid_t load = hog.reportedPid();
        ASSERT_GT(load, 1) << c.name << ": " << hog.report();
        EXPECT_EQ(hog.report(), "pid " + std::to_string(load) + "\n" + expectedHogLine()) << c.name;
        EXPECT_TRUE(hog.quitWritten()) << c.name << ": stopped by SIGQUIT";
        EXPECT_TRUE(processGone(load)) << c.name;
    }
}

TEST(Stressprobe, NoWindowIsASetUpFailureAndStartsNoLoad) {
    TestCpuHogRoot hog(TEST_CPU_HOG, true);
    TemporaryDirectory scripts;
    const ProgramResult result = runStressprobe(hog, scripts, "", {{"SDL_VIDEODRIVER", "dummy"}});
    EXPECT_EQ(result.standardOutput, kFailure);
    EXPECT_EQ(result.standardError.rfind(kFallbackLog + "error: failed creating window - ", 0), 0u)
        << result.standardError;
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(std::filesystem::exists(hog.reportPath())) << "the load starts only after the set-up";
}

struct Rgb {
    int r, g, b;
};

TEST(Stressprobe, CapturedFrameShowsColouredTrianglesOverDarkGrey) {
    TestCpuHogRoot hog(TEST_CPU_HOG, true);
    TemporaryDirectory scripts;
    const ProgramResult result = runStressprobe(
        hog, scripts, "@0 await " + hog.reportPath() + "\n@1200 capture frame.png\n@1300 key down Space\n");
    ASSERT_EQ(result.standardOutput, kSuccess) << result.standardError;
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load((scripts / "frame.png").c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr) << "no captured frame";
    ASSERT_EQ(width, 1280);
    ASSERT_EQ(height, 720);
    const auto at = [&](int x, int y) {
        const unsigned char* p = pixels + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
        return Rgb{p[0], p[1], p[2]};
    };
    // Beyond every triangle (within 0.9 of the centre: x < 1216, y > 36) and every glyph (x < 1111,
    // y < 651): the clear colour.
    const Rgb corner = at(1270, 712);
    EXPECT_TRUE(corner.r == 32 && corner.g == 32 && corner.b == 32) << corner.r << " " << corner.g << " " << corner.b;
    // The middle of the window holds pixels near each triangle corner colour.
    int red = 0, green = 0, blue = 0;
    for (int y = 260; y < 460; ++y) {
        for (int x = 440; x < 840; ++x) {
            const Rgb p = at(x, y);
            red += p.r > 2 * (p.g + p.b) && p.r > 128;
            green += p.g > 2 * (p.r + p.b) && p.g > 128;
            blue += p.b > 2 * (p.r + p.g) && p.b > 128;
        }
    }
    EXPECT_GT(red, 50);
    EXPECT_GT(green, 50);
    EXPECT_GT(blue, 50);
    stbi_image_free(pixels);
}

} // namespace
