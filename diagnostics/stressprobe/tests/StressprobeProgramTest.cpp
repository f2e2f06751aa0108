// The built stressprobe under its event scripts, with the test CPU load as the console's load program:
// the result line, the load started and gone when the program has ended, a set-up failure that starts
// no load, and a captured frame.
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "base/tests/TemporaryDirectory.h"
#include "diagnostics/framework/tests/CapturedFrame.h"
#include "diagnostics/framework/tests/ScriptedProgram.h"
#include "diagnostics/src/stresstest/tests/TestCpuHogRoot.h"

namespace {

using zund::diag::testing::CapturedFrame;
using zund::diag::testing::expectedHogLine;
using zund::diag::testing::kNoFramebufferLog;
using zund::diag::testing::processGone;
using zund::diag::testing::Rgb;
using zund::diag::testing::TestCpuHogRoot;
using zund::testing::ProgramResult;
using zund::testing::TemporaryDirectory;

const std::string kSuccess = "RESULT: ZUND - Graphics stress: SUCCESS\n";
const std::string kFailure = "RESULT: ZUND - Graphics stress: FAILURE\n";

// The folder's "root" holds the test load (when installed).
ProgramResult runStressprobe(const TemporaryDirectory& folder, const std::string& script,
                             std::vector<std::pair<std::string, std::string>> environment = {}) {
    return zund::diag::testing::runScriptedProgram(folder, STRESSPROBE_PROGRAM, script, std::move(environment));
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
        TemporaryDirectory folder;
        TestCpuHogRoot hog(TEST_CPU_HOG, folder.Path() / "root", c.hogInstalled);
        const std::string awaitLoad = c.hogInstalled ? "@0 await " + hog.reportPath() + "\n" : "";
        const ProgramResult result = runStressprobe(folder, awaitLoad + c.script);
        EXPECT_EQ(result.standardOutput, c.output) << c.name;
        EXPECT_EQ(result.standardError, kNoFramebufferLog) << c.name << ": no GL error, the load stopped on SIGQUIT";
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
    TemporaryDirectory folder;
    TestCpuHogRoot hog(TEST_CPU_HOG, folder.Path() / "root", true);
    const ProgramResult result = runStressprobe(folder, "", {{"SDL_VIDEODRIVER", "dummy"}});
    EXPECT_EQ(result.standardOutput, kFailure);
    EXPECT_EQ(result.standardError.rfind(kNoFramebufferLog + "error: failed creating window - ", 0), 0u)
        << result.standardError;
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_FALSE(std::filesystem::exists(hog.reportPath())) << "the load starts only after the set-up";
}

TEST(Stressprobe, CapturedFrameShowsColouredTrianglesOverDarkGrey) {
    TemporaryDirectory folder;
    TestCpuHogRoot hog(TEST_CPU_HOG, folder.Path() / "root", true);
    const ProgramResult result =
        runStressprobe(folder, "@0 await " + hog.reportPath() + "\n@1200 capture frame.png\n@1300 key down Space\n");
    ASSERT_EQ(result.standardOutput, kSuccess) << result.standardError;
    const CapturedFrame frame(folder / "scripts/frame.png");
    ASSERT_TRUE(frame.loaded()) << "no captured frame";
    ASSERT_EQ(frame.width, 1280);
    ASSERT_EQ(frame.height, 720);
    const auto at = [&](int x, int y) { return frame.at(x, y); };
    // Beyond every triangle (within 0.9 of the centre: x < 1216, y > 36) and every glyph (x < 1111,
    // y < 651): the clear colour.
    EXPECT_EQ(at(1270, 712), (Rgb{32, 32, 32}));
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
}

} // namespace
