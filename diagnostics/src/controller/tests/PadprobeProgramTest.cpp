// The built padprobe under its event scripts, with a board type fixture and, in background-stress mode,
// the test CPU load as the console's load program: the result lines, the removed-pad line, the load
// gone when the program has ended, and a mixer that cannot open.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <string>

#include "base/tests/TemporaryDirectory.h"
#include "diagnostics/framework/tests/CapturedFrame.h"
#include "diagnostics/framework/tests/ScriptedProgram.h"
#include "diagnostics/src/stresstest/tests/TestCpuHogRoot.h"

namespace {

using zund::diag::testing::CapturedFrame;
using zund::diag::testing::kNoFramebufferLog;
using zund::diag::testing::processGone;
using zund::diag::testing::Rgb;
using zund::diag::testing::TestCpuHogRoot;
using zund::testing::ProgramResult;
using zund::testing::TemporaryDirectory;

const std::string kPlainFailure = "RESULT: ZUND - Controller test: FAILURE\n";
const std::string kStressFailure = "RESULT: ZUND - Controller test (with background stress): FAILURE\n";

// The folder's "root" holds the board type and, when installed, the test load.
ProgramResult runPadprobe(const TemporaryDirectory& folder, const std::string& script, std::vector<std::string> arguments,
                          std::vector<std::pair<std::string, std::string>> environment = {}) {
    std::filesystem::create_directories(folder.Path() / "root/etc/tamsel");
    std::ofstream(folder.Path() / "root/etc/tamsel/boardtype") << "tamsel-pro\n";
    return zund::diag::testing::runScriptedProgram(folder, PADPROBE_PROGRAM, script, std::move(environment),
                                                   std::move(arguments));
}

TEST(Padprobe, PlainModeEndsWithEscape) {
    TemporaryDirectory folder;
    TestCpuHogRoot hog(TEST_CPU_HOG, folder.Path() / "root", true);
    const ProgramResult result = runPadprobe(
        folder, "@0 plug 1\n@100 press 1 a\n@200 release 1 a\n@300 unplug 1\n@400 key down Escape\n", {});
    EXPECT_EQ(result.standardOutput, kPlainFailure);
    EXPECT_TRUE(std::regex_match(result.standardError,
                                 std::regex(kNoFramebufferLog + "info: jid:[0-9]+ controller removed\n")))
        << result.standardError;
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FALSE(std::filesystem::exists(hog.reportPath())) << "no load in plain mode";
}

TEST(Padprobe, BackgroundStressEndsWithSelectStartAndStopsTheLoad) {
    TemporaryDirectory folder;
    TestCpuHogRoot hog(TEST_CPU_HOG, folder.Path() / "root", true);
    std::string script = "@0 await " + hog.reportPath() + "\n@0 plug 1\n@200 capture frame.png\n";
    std::string attempts;
    for (int attempt = 1; attempt <= 5; ++attempt) {
        script += "+400 press 1 back\n+0 press 1 start\n+100 release 1 back\n+0 release 1 start\n";
        attempts += "warning: triggering early exit attempt " + std::to_string(attempt) + "\n";
    }
    const ProgramResult result = runPadprobe(folder, script, {"1"}, {{"SDL_AUDIODRIVER", "dummy"}});
    EXPECT_EQ(result.standardOutput, kStressFailure);
    EXPECT_EQ(result.standardError, kNoFramebufferLog + attempts + "warning: eventually triggered early exit\n")
        << "no GL error, the load stopped on SIGQUIT";
    EXPECT_EQ(result.exitStatus, 0);
    const pid_t load = hog.reportedPid();
    ASSERT_GT(load, 1) << hog.report();
    EXPECT_TRUE(hog.quitWritten()) << "stopped by SIGQUIT";
    EXPECT_TRUE(processGone(load));

    const CapturedFrame frame(folder / "scripts/frame.png");
    ASSERT_TRUE(frame.loaded()) << "no captured frame";
    ASSERT_EQ(frame.width, 1280);
    ASSERT_EQ(frame.height, 720);
    // Beyond every triangle and glyph of the load: the clear colour 32 under the veil of black at 0.7,
    // 32 x 0.3 = 9.6.
    EXPECT_EQ(frame.at(1270, 712), (Rgb{10, 10, 10}));
    // The title line lies over the veil, white, where the load draws no glyph (its noise starts at y 105).
    int white = 0;
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 530; ++x) white += frame.at(x, y) == Rgb{255, 255, 255};
    }
    EXPECT_GT(white, 200);
}

TEST(Padprobe, NoAudioDriverIsASetUpFailureThatLeavesNoLoad) {
    TemporaryDirectory folder;
    TestCpuHogRoot hog(TEST_CPU_HOG, folder.Path() / "root", true);
    const ProgramResult result = runPadprobe(folder, "", {"1"}, {{"SDL_AUDIODRIVER", "no-such-driver"}});
    EXPECT_EQ(result.standardOutput, kStressFailure);
    EXPECT_EQ(result.standardError, kNoFramebufferLog + "error: could not initialize mixer\n");
    EXPECT_EQ(result.exitStatus, 1);
    // The load was started before the mixer; it may have been stopped before it could report.
    if (const pid_t load = hog.reportedPid(); load > 1) {
        EXPECT_TRUE(processGone(load));
    }
}

} // namespace
