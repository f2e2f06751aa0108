// The detect-key screen read back as text runs: title, the counter lines in their field order, and the
// history lines only once a name was entered.
#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "diagnostics/text/FontBlitterSDL.h"
#include "diagnostics/text/tests/HeadlessWindow.h"
#include "diagnostics/text/tests/RecordingBlitter.h"
#include "factory/common/FactoryWindow.h"
#include "factory/detect-key-test/DetectKeyScreen.h"

namespace zund::factory {
namespace {

// Ignores the timer; the test calls timerExpired itself.
class NoTimerHost final : public DetectKeyHost {
public:
    void armTimer() override {}
    void cancelTimer() override {}
    void nameEntered(int) override {}
};

std::vector<std::string> screenLines(const DetectKeyScan& scan, HistoryLines history) {
    // Draws into a 64x64 headless renderer window and records each text run; every run must start
    // at x 0 in white, and the lines come back as "y: text".
    diag::testing::HeadlessWindow window(diag::testing::WindowKind::renderer, 64, 64);
    EXPECT_EQ(window.error(), "");
    diag::FontBlitterSDL blitter;
    diag::testing::RecordingBlitter recorder(blitter);
    diag::TextWriter text(&recorder);
    EXPECT_TRUE(text.setup(window.renderer, kTextAreaWidth, kTextAreaHeight));
    drawDetectKeyScreen(text, scan, history);
    recorder.flush();
    std::vector<std::string> lines;
    for (const diag::testing::TextRun& run : recorder.runs()) {
        EXPECT_EQ(run.x, 0) << run;
        EXPECT_EQ(run.rgb, diag::testing::kWhite) << run;
        lines.push_back(std::to_string(run.y) + ": " + run.text);
    }
    return lines;
}

TEST(DetectKeyScreen, TitleCountersAndHistory) {
    NoTimerHost host;
    DetectKeyScan scan(host);
    // The first pad: up confirmed, then up+left; the second: A.
    scan.scan(0, 1u << SDL_CONTROLLER_BUTTON_DPAD_UP);
    scan.timerExpired();
    scan.scan(0, 1u << SDL_CONTROLLER_BUTTON_DPAD_UP | 1u << SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    scan.scan(0, 0);
    scan.scan(1, 1u << SDL_CONTROLLER_BUTTON_A);

    const std::vector<std::string> counters = {
        "42:    HALLVEX - Detect Controller key test" + std::string(26, ' ') + "V 0.0.3.0  20161101",
        "84:    1Controller U=1  D=0  L=0 R=0  DL=0  DR=0  UL=1  UR=0  SE=0  ST=0  a=0  b=0  x=0  y=0  l=0  r=0",
        "105:    2Controller U=0  D=0  L=0 R=0  DL=0  DR=0  UL=0  UR=0  SE=0  ST=0  a=1  b=0  x=0  y=0  l=0  r=0",
    };
    // Hidden leaves out the history lines; U shows the confirmed count and UL the seen count.
    EXPECT_EQ(screenLines(scan, HistoryLines::hidden), counters);
    std::vector<std::string> withHistory = counters;
    // The history lines follow only when shown, with names joined by their own trailing spaces.
    withHistory.push_back("168:     1Controller : U  UL ");
    withHistory.push_back("210:     2Controller : a  ");
    EXPECT_EQ(screenLines(scan, HistoryLines::shown), withHistory);
}

} // namespace
} // namespace zund::factory
