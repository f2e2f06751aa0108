// The key test's screens read back as text runs: the prompts with their colours, and the result text with
// the NG list of a real failed step.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "diagnostics/text/FontBlitterSDL.h"
#include "diagnostics/text/tests/HeadlessWindow.h"
#include "diagnostics/text/tests/RecordingBlitter.h"
#include "factory/common/FactoryWindow.h"
#include "factory/controller-keytest/KeyTestScreens.h"

namespace zund::factory {
namespace {

using diag::testing::kGreen;
using diag::testing::kWhite;
// Every line of the failure text is drawn in this colour.
constexpr uint32_t kRedRgb = 0xFF0000;

// A line of text as the screen shows it: where it starts, its colour, its characters.
struct Line {
    int y;
    uint32_t rgb;
    std::string text;
    bool operator==(const Line&) const = default;
};
// Lets gtest print a Line when a comparison fails, with the colour in hex.
std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << line.y << " #" << std::hex << line.rgb << std::dec << " \"" << line.text << "\"";
}

std::string spaces(int count) { return std::string(std::size_t(count), ' '); }

class ScreenRecorder {
public:
    // A small headless renderer window is enough: the text goes through the RecordingBlitter,
    // which keeps each run's position, colour and characters instead of reading pixels. ready_ is
    // false when the window or the writer's setup fails.
    ScreenRecorder() : window_(diag::testing::WindowKind::renderer, 64, 64), recorder_(blitter_), text_(&recorder_) {
        ready_ = window_.error().empty() && text_.setup(window_.renderer, kTextAreaWidth, kTextAreaHeight);
    }
    // What `draw` prints from the cursor at (leftMargin, 0), as runs; each run's x is checked against the
    // margin only where a line starts.
    template <typename Draw>
    std::vector<Line> record(int32_t leftMargin, Draw draw) {
        EXPECT_TRUE(ready_) << window_.error();
        // Drops the previous record's runs, so one recorder serves several screens.
        recorder_.clear();
        text_.leftMargin = leftMargin;
        text_.cursorX = leftMargin;
        text_.cursorY = 0;
        // Every record starts white, so a run drawn before any colour change is white.
        setTextColour(text_, factory::kWhite);
        draw(text_);
        // Flushes runs still pending so the last one is included.
        recorder_.flush();
        std::vector<Line> lines;
        int lastY = -1;
        for (const diag::testing::TextRun& run : recorder_.runs()) {
            // A new y starts a line; runs after it on the same y are colour changes within that
            // line and are not checked against the margin.
            if (run.y != lastY) {
                EXPECT_EQ(run.x, leftMargin) << run;
            }
            lastY = run.y;
            lines.push_back({run.y, run.rgb, run.text});
        }
        return lines;
    }

private:
    diag::testing::HeadlessWindow window_;
    diag::FontBlitterSDL blitter_;
    diag::testing::RecordingBlitter recorder_;
    diag::TextWriter text_;
    bool ready_ = false;
};

TEST(KeyTestScreens, TestScreenPrompts) {
    // Rows are 21 pixels apart; the row at 105 is empty.
    const std::vector<Line> head = {
        {63, kWhite, spaces(78) + "Test Version : 0.0.8.30"},
        {84, kWhite, "     HALLVEX - Controller-ORBX/KMRD test"},
        {126, kWhite, "     Morvane Tamselcon - controller1" + spaces(47) + "TOTAL : 3"},
        {147, kWhite, spaces(84) + "OK : 2"},
        {168, kWhite, spaces(84) + "NG : 1"},
    };
    struct Case {
        Prompt prompt;
        int key;
        bool seen;
        std::vector<Line> prompt_lines;
    };
    // With `seen` set, the prompt splits into three runs and only the bracketed key name is green.
    const Case cases[] = {
        {Prompt::plug, kPlug, false, {{189, kWhite, "     PLEASE  [plug] button"}}},
        {Prompt::plug, kPlug, true,
         {{189, kWhite, "     PLEASE  "}, {189, kGreen, "[plug]"}, {189, kWhite, " button"}}},
        {Prompt::press, kLeftDown, false, {{189, kWhite, "     PLEASE press the [leftdown] button"}}},
        {Prompt::release, kR, true,
         {{189, kWhite, "     PLEASE release the "}, {189, kGreen, "[r]"}, {189, kWhite, " button"}}},
        {Prompt::unplug, kUnplug, false, {{189, kWhite, "     PLEASE [unplug] CONTROLLER"}}},
    };
    ScreenRecorder screen;
    for (const Case& c : cases) {
        std::vector<Line> expected = head;
        expected.insert(expected.end(), c.prompt_lines.begin(), c.prompt_lines.end());
        EXPECT_EQ(screen.record(0, [&](diag::TextWriter& text) {
            drawTestScreen(text, kOrbxKmrdBuild, {3, 2, 1}, c.prompt, c.key, c.seen);
        }),
                  expected)
            << kKeyTable[c.key].name;
    }
}

// No timer ever fires, so the step sees only the events given to it.
class QuietHost final : public KeyCheckHost {
public:
    void armTimer(KeyTimer) override {}
    void cancelTimer() override {}
    void showPrompt(Prompt, int, bool) override {}
};

TEST(KeyTestScreens, ResultTextAfterAPassAndAFailure) {
    // Up pressed with down held: down (entry 1) is in the NG list.
    QuietHost host;
    KeyCheck failed(host);
    failed.startKeyStep(kUp);
    // Down goes down first with only its bit held; up then comes with both bits held, and each is
    // followed by afterEvent as in the program.
    failed.buttonDown(0, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1u << SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    failed.afterEvent();
    failed.buttonDown(0, SDL_CONTROLLER_BUTTON_DPAD_UP,
                      1u << SDL_CONTROLLER_BUTTON_DPAD_DOWN | 1u << SDL_CONTROLLER_BUTTON_DPAD_UP);
    failed.afterEvent();

    ScreenRecorder screen;
    // The same margin for both screens; every line must start at it.
    const int margin = 112;
    const std::vector<Line> failLines = screen.record(margin, [&](diag::TextWriter& text) {
        drawResultText(text, kTrqBuild, {1, 0, 1}, failCode(kUp), failed.ngList());
    });
    // A failure adds the "NG Message:" row at 84 and, at 168, the message followed by the NG
    // list's entry for down, "(1)".
    const std::vector<Line> expectedFail = {
        {63, kRedRgb, spaces(60) + "Test Version : 0.0.8.10"},
        {84, kRedRgb, "  NG Message:"},
        {105, kRedRgb, spaces(61) + "TOTAL : 1"},
        {126, kRedRgb, spaces(61) + "OK : 0"},
        {147, kRedRgb, spaces(61) + "NG : 1"},
        {168, kRedRgb, spaces(9) + "Controller1 up NG.  Error Code: 90-00-01 (1)"},
    };
    EXPECT_EQ(failLines, expectedFail);

    const std::vector<Line> passLines = screen.record(margin, [&](diag::TextWriter& text) {
        // The same NG list is passed after a pass, yet neither it nor the message row appears, and
        // the row at 84 stays empty.
        drawResultText(text, kTrqBuild, {2, 2, 0}, kPassCode, failed.ngList());
    });
    const std::vector<Line> expectedPass = {
        {63, kGreen, spaces(60) + "Test Version : 0.0.8.10"},
        {105, kGreen, spaces(61) + "TOTAL : 2"},
        {126, kGreen, spaces(61) + "OK : 2"},
        {147, kGreen, spaces(61) + "NG : 0"},
    };
    EXPECT_EQ(passLines, expectedPass);
}

} // namespace
} // namespace zund::factory
