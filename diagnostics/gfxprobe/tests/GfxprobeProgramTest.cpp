// The built gfxprobe under its event scripts: the answer becomes the result line, a start-up failure
// exits with 1, and a captured frame shows the triangle, the background and the text.
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "base/tests/ProgramRunner.h"
#include "base/tests/TemporaryDirectory.h"
#include "diagnostics/framework/tests/CapturedFrame.h"

namespace {

using zund::diag::testing::CapturedFrame;
using zund::diag::testing::Rgb;
using zund::testing::ProgramRequest;
using zund::testing::ProgramResult;
using zund::testing::TemporaryDirectory;

// No framebuffer device under the test's root: the program falls back to 1280 x 720.
const std::string kFallbackLog =
    "error: could not open display device\ninfo: fallback to default resolution\ninfo: running in 1280x720 mode\n";

ProgramResult runGfxprobe(const TemporaryDirectory& folder, const std::string& script,
                          std::vector<std::pair<std::string, std::string>> environment = {}) {
    // The root is left empty, so the program finds no framebuffer device under it and logs the
    // fallback to 1280 x 720 that kFallbackLog expects.
    std::filesystem::create_directories(folder.Path() / "root");
    std::filesystem::create_directories(folder.Path() / "scripts");
    // The temporary stream is flushed and closed at the end of this statement, so the script is
    // complete on disk before the program is started.
    std::ofstream(folder / "scripts/gfxprobe") << script;
    ProgramRequest request;
    request.program = GFXPROBE_PROGRAM;
    request.root = folder / "root";
    request.scripts = folder / "scripts";
    request.environment = std::move(environment);
    return zund::testing::runProgram(request);
}

TEST(Gfxprobe, AnswersBecomeTheResultLine) {
    const std::string success = "RESULT: ZUND - Graphics test: SUCCESS\n";
    const std::string failure = "RESULT: ZUND - Graphics test: FAILURE\n";
    struct Case {
        const char* name;
        std::string script;
        std::string output;
    };
    // No is the preselected answer, so A alone gives FAILURE, and only a move up before A gives
    // SUCCESS; Escape also ends with FAILURE.
    const Case cases[] = {
        {"up, then A", "@0 plug 1\n@100 press 1 dpup\n+50 release 1 dpup\n+50 press 1 a\n", success},
        {"A alone: No is preselected", "@0 plug 1\n@100 press 1 a\n", failure},
        {"Escape", "@0 key down Escape\n", failure},
    };
    for (const Case& c : cases) {
        TemporaryDirectory folder;
        const ProgramResult result = runGfxprobe(folder, c.script);
        EXPECT_EQ(result.standardOutput, c.output) << c.name;
        // A healthy GPU logs no GL error.
        EXPECT_EQ(result.standardError, kFallbackLog) << c.name;
        // The exit status is 0 for either answer; only the result line carries the verdict.
        EXPECT_EQ(result.exitStatus, 0) << c.name;
    }
}

TEST(Gfxprobe, NoWindowIsASetUpFailure) {
    TemporaryDirectory folder;
    // With the dummy video driver no window can be created, so setUp fails, main reports FAILURE
    // and returns 1.
    const ProgramResult result = runGfxprobe(folder, "", {{"SDL_VIDEODRIVER", "dummy"}});
    EXPECT_EQ(result.standardOutput, "RESULT: ZUND - Graphics test: FAILURE\n");
    const std::string expectedStart = kFallbackLog + "error: failed creating window - ";
    // rfind with a start position of 0 only matches at the beginning, so this checks that the log
    // starts with the expected text.
    EXPECT_EQ(result.standardError.rfind(expectedStart, 0), 0u) << result.standardError;
    // The +1 skips the line end, so at least one character of SDL's reason must follow the dash.
    EXPECT_GT(result.standardError.size(), expectedStart.size() + 1) << "SDL's reason follows";
    EXPECT_EQ(result.exitStatus, 1);
}

TEST(Gfxprobe, CapturedFrameShowsTheTriangleOverDarkGrey) {
    TemporaryDirectory folder;
    const ProgramResult result =
        runGfxprobe(folder, "@0 key down Up\n@200 capture frame.png\n@300 key down Return\n");
    ASSERT_EQ(result.standardOutput, "RESULT: ZUND - Graphics test: SUCCESS\n") << result.standardError;
    const CapturedFrame frame(folder / "scripts/frame.png");
    ASSERT_TRUE(frame.loaded()) << "no captured frame";
    ASSERT_EQ(frame.width, 1280);
    ASSERT_EQ(frame.height, 720);
    const auto at = [&](int x, int y) { return frame.at(x, y); };
    // Away from the text (top left) and the triangle ((640, 180), (960, 540), (320, 540)).
    for (const auto& [x, y] : {std::pair{640, 100}, {1000, 300}, {200, 650}, {1279, 719}, {640, 600}}) {
        const Rgb p = at(x, y);
        // All three channels must equal 32, the dark grey the frame is cleared to.
        EXPECT_TRUE(p.r == 32 && p.g == 32 && p.b == 32) << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
    }
    // The centroid mixes the three corners equally.
    const Rgb centre = at(640, 420);
    EXPECT_NEAR(centre.r, 85, 2);
    EXPECT_NEAR(centre.g, 85, 2);
    EXPECT_NEAR(centre.b, 85, 2);
    struct Corner {
        const char* name;
        int x, y;
        // A pointer to member picks the channel that must dominate near each corner.
        int Rgb::*dominant;
    };
    const Corner corners[] = {{"top (red)", 640, 190, &Rgb::r},
                              {"bottom right (green)", 950, 535, &Rgb::g},
                              {"bottom left (blue)", 330, 535, &Rgb::b}};
    for (const Corner& corner : corners) {
        const Rgb p = at(corner.x, corner.y);
        const int dominant = p.*corner.dominant;
        EXPECT_GT(dominant, 200) << corner.name;
        // This requires the dominant channel to exceed two thirds of the channel sum; for example,
        // r 230, g 10, b 10 gives 690 > 500.
        EXPECT_EQ(dominant * 3 > (p.r + p.g + p.b) * 2, true) << corner.name << ": " << p.r << " " << p.g << " " << p.b;
    }
    // The text: white in the title line, green in "Yes" (the fifth line, after the arrow).
    int whiteInTitle = 0, greenInYes = 0;
    // The title takes rows 0 to 20, since the text lines step by 21 pixels (0, 42, 63, 84, 105 on
    // the screens tested in process).
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 220; ++x) whiteInTitle += at(x, y).r > 200 && at(x, y).g > 200 && at(x, y).b > 200;
    }
    for (int y = 84; y < 105; ++y) {
        // The x range starts at 33, after the "-> " arrow, and rows 84 to 104 are the fifth line,
        // where Yes sits once it is chosen.
        for (int x = 33; x < 66; ++x) greenInYes += at(x, y).g > 200 && at(x, y).b < 40 && at(x, y).r < 160;
    }
    // Counts of lit pixels are compared, not exact glyph shapes, so the font's rendering details
    // do not matter.
    EXPECT_GT(whiteInTitle, 100);
    EXPECT_GT(greenInYes, 20);
}

} // namespace
