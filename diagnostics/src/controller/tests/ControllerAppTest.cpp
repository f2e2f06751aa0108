// ControllerApp in-process in plain mode under scripted pads: the layout chosen by the board type, the
// counting rule frame by frame and the two columns, read back through the recording blitter.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/tests/ProgramRunner.h"
#include "base/tests/TemporaryDirectory.h"
#include "diagnostics/framework/tests/ScriptedProgram.h"
#include "diagnostics/src/controller/ControllerApp.h"
#include "diagnostics/src/stresstest/tests/TestCpuHogRoot.h"
#include "diagnostics/text/tests/RecordingBlitter.h"
#include "platform/events/ScriptedEventSource.h"
#include "platform/framebuffer/FramebufferDevice.h"

namespace zund::diag::testing {
namespace {

// What one run of the app yields, read after set-up and after each frame.
struct PadRun {
    std::string setUpLog;  // standard error of the set-up, after the framework's display lines
    std::vector<std::vector<TextRun>> screens;  // each frame's
    std::vector<int32_t> rightIds;  // slot 1's id after each frame
    std::string log;  // standard error of the frames
    std::string output;
};

// A plain-mode ControllerApp at 1280 x 720 under a root holding `boardType` as the board type file (none
// when absent), run for `frames` frames.
PadRun runControllerApp(const std::string& script, int frames, const std::optional<std::string>& boardType,
                        std::string* boardTypePath = nullptr) {
    zund::testing::useHeadlessEnvironment();
    zund::testing::TemporaryDirectory folder;
    // RootVariable makes the folder the root for the run, so the file written here is the one
    // boardLayout opens.
    const std::filesystem::path file = folder.Path() / "etc/tamsel/boardtype";
    if (boardTypePath != nullptr) *boardTypePath = file.string();
    if (boardType) {
        std::filesystem::create_directories(file.parent_path());
        // Written in binary so that every byte, including a NUL, reaches the file as given.
        std::ofstream(file, std::ios::binary) << *boardType;
    }
    RootVariable root(folder.Path().string());
    std::string error;
    auto source = platform::scriptedEventSource(script, {}, platform::ScriptEnd::report, error);
    EXPECT_NE(source, nullptr) << error;
    platform::FakeFramebufferDevice framebuffer;
    // With the framebuffer failing to open, the framework logs kNoFramebufferLog first, and
    // setUpLog keeps only what follows it.
    framebuffer.setOpenFails(true);
    PadRun run;
    ControllerApp app(*source, framebuffer, false);
    ::testing::internal::CaptureStderr();
    const bool ready = app.setUp();
    const std::string log = ::testing::internal::GetCapturedStderr();
    // rfind with position 0 checks only for the prefix.
    EXPECT_EQ(log.rfind(kNoFramebufferLog, 0), 0u) << log;
    // std::min keeps substr in range when the log is shorter than the prefix.
    run.setUpLog = log.substr(std::min(log.size(), kNoFramebufferLog.size()));
    if (!ready) {
        ADD_FAILURE() << "set-up failed: " << log;
        return run;
    }
    // The recorder stands in for the SDL blitter only during the frames and is put back before the
    // app is destroyed.
    RecordingBlitter recorder(app.blitter);
    app.text.blitter = &recorder;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // Stops early if the app starts quitting, so screens can hold fewer than `frames` entries.
    for (int frame = 0; frame < frames && !app.quitting(); ++frame) {
        recorder.clear();
        app.frame();
        run.screens.push_back(recorder.runs());
        run.rightIds.push_back(app.slotIds[1]);
    }
    run.output = ::testing::internal::GetCapturedStdout();
    run.log = ::testing::internal::GetCapturedStderr();
    app.text.blitter = &app.blitter;
    return run;
}

// The counters of the column at `x`: label -> count, from its lines "%-10s %d".
std::map<std::string, int> counters(const std::vector<TextRun>& screen, int x) {
    std::map<std::string, int> found;
    for (const TextRun& run : screen) {
        if (run.x != x || run.y < 126) continue;
        // The label ends at the first space, and stoi skips the padding before the count.
        const std::size_t blank = run.text.find(' ');
        found[run.text.substr(0, blank)] = std::stoi(run.text.substr(blank));
    }
    return found;
}

std::vector<TextRun> header() {
    return {{0, 0, kWhite, "ZUND - Controller test"}, {0, 42, kWhite, "To Quit : Press Select+Start multiple times"}};
}

TEST(ControllerApp, BoardTypeChoosesTheLayout) {
    struct Case {
        const char* name;
        std::optional<std::string> boardType;
        std::string log;  // "%s" stands for the board type file's path
        std::string layout;
        std::vector<std::string> labels;
    };
    const std::vector<std::string> vrq = {"up+left", "up+right", "down+left", "down+right", "up", "down",
                                          "left", "right", "a", "b", "select", "start"};
    const std::vector<std::string> pro = {"up+left", "up+right", "down+left", "down+right", "up", "down",
                                          "left", "right", "a", "b", "x", "y", "l", "r", "select", "start", "home"};
    // 127 'p's plus a newline make 128 bytes, one too many, while 116 spaces plus "tamsel-pro\n"
    // make exactly 127. The 12-byte NUL case ends the string after "tamsel", so strstr never sees
    // "-vrq" and Pro/Classic is chosen.
    const Case cases[] = {
        {"no file", std::nullopt, "error: failed opening %s\n", "[VRQ buttons]", vrq},
        {"128 bytes", std::string(127, 'p') + "\n", "error: boardtype is too long\n", "[VRQ buttons]", vrq},
        {"127 bytes naming the board", std::string(116, ' ') + "tamsel-pro\n", "", "[Pro/Classic buttons]", pro},
        {"vrq board", "tamsel-vrq\n", "", "[VRQ buttons]", vrq},
        {"pro board", "tamsel-pro\n", "", "[Pro/Classic buttons]", pro},
        {"the text ends at a NUL", std::string("tamsel\0-vrq\n", 12), "", "[Pro/Classic buttons]", pro},
    };
    for (const Case& c : cases) {
        std::string path;
        // Pad 1 is plugged in at the start, and the third screen is the one compared.
        const PadRun run = runControllerApp("@0 plug 1\n", 3, c.boardType, &path);
        std::string log = c.log;
        if (const std::size_t at = log.find("%s"); at != std::string::npos) log.replace(at, 2, path);
        EXPECT_EQ(run.setUpLog, log) << c.name;
        ASSERT_EQ(run.screens.size(), 3u) << c.name;
        std::vector<TextRun> expected = header();
        expected.push_back({0, 84, kGreen, "Controller 0 "});
        // x 143 is thirteen 11-pixel glyphs after "Controller 0 ", and slot 1's column is at 550.
        expected.push_back({143, 84, kWhite, c.layout});
        for (std::size_t k = 0; k < c.labels.size(); ++k) {
            char line[32];
            std::snprintf(line, sizeof line, "%-10s 0", c.labels[k].c_str());
            // Entry k is on line k + 6, so the first entry is at y 126.
            expected.push_back({0, int(k + 6) * 21, kWhite, line});
        }
        expected.push_back({550, 84, kWhite, "Controller 1 "});
        EXPECT_EQ(run.screens[2], expected) << c.name;
    }
}

TEST(ControllerApp, PressesCountOnTheirFirstFrameAndOneDpadEntryAFrame) {
    struct Check {
        int frame;
        std::map<std::string, int> counts;  // the entries named; the others must be 0
    };
    struct Case {
        const char* name;
        std::string script;  // pad 1 is plugged at 0
        std::vector<Check> checks;
    };
    // The cases cover each counting rule. A held press counts once and a new press counts again,
    // and a diagonal pressed at once counts only the diagonal. A direction held before another is
    // added counts first, then the diagonal, and the direction does not count again. The d-pad
    // limit leaves button presses in the same frame alone, and buttons count on their own while
    // another is held.
    const Case cases[] = {
        {"held 30 frames, then pressed again",
         "@100 press 1 a\n@600 release 1 a\n@800 press 1 a\n",
         {{20, {{"a", 1}}}, {40, {{"a", 1}}}, {60, {{"a", 2}}}}},
        {"down and right in one frame", "@100 press 1 dpdown\n@100 press 1 dpright\n",
         {{20, {{"down+right", 1}}}}},
        {"up held, then left added", "@100 press 1 dpup\n@400 press 1 dpleft\n",
         {{20, {{"up", 1}}}, {40, {{"up", 1}, {"up+left", 1}}}}},
        {"up+left and a in one frame", "@100 press 1 dpup\n@100 press 1 dpleft\n@100 press 1 a\n",
         {{20, {{"up+left", 1}, {"a", 1}}}}},
        {"a held while b and start come and go",
         "@100 press 1 a\n@200 press 1 b\n@300 release 1 b\n@400 press 1 start\n",
         {{40, {{"a", 1}, {"b", 1}, {"start", 1}}}}},
    };
    for (const Case& c : cases) {
        // "tamsel-pro" selects the Pro/Classic layout, so 17 entries are checked on each screen.
        const PadRun run = runControllerApp("@0 plug 1\n" + c.script, 61, std::string("tamsel-pro\n"));
        ASSERT_EQ(run.screens.size(), 61u) << c.name;
        for (const Check& check : c.checks) {
            std::map<std::string, int> shown = counters(run.screens[check.frame], 0);
            ASSERT_EQ(shown.size(), 17u) << c.name;
            for (auto& [label, count] : shown) {
                const auto expected = check.counts.find(label);
                EXPECT_EQ(count, expected == check.counts.end() ? 0 : expected->second)
                    << c.name << ", frame " << check.frame << ": " << label;
            }
        }
        // Nothing may go to standard output during the frames.
        EXPECT_EQ(run.output, "") << c.name;
    }
}

// The test expects pad 2 in column 1 (x 550) and the foreign-named pad in no column at all.
TEST(ControllerApp, PadsAreShownInTheColumnOfTheirName) {
    // Pad 2 alone, a foreign pad beside it; pad 2 goes at 300 ms and comes back at 500 ms.
    const PadRun run = runControllerApp(
        "@0 plug 2\n@0 plug 3 \"Other Pad\"\n@100 press 2 b\n@200 release 2 b\n@300 unplug 2\n@500 plug 2\n", 40,
        std::string("tamsel-vrq\n"));
    ASSERT_EQ(run.screens.size(), 40u);
    std::vector<TextRun> shown = header();
    shown.push_back({0, 84, kWhite, "Controller 0 "});
    shown.push_back({550, 84, kGreen, "Controller 1 "});
    shown.push_back({693, 84, kWhite, "[VRQ buttons]"});
    const char* const lines[] = {"up+left    0", "up+right   0", "down+left  0", "down+right 0",
                                 "up         0", "down       0", "left       0", "right      0",
                                 "a          0", "b          1", "select     0", "start      0"};
    for (int k = 0; k < 12; ++k) shown.push_back({550, (k + 6) * 21, kWhite, lines[k]});
    // Screen 16 comes before the unplug and shows the single press of b.
    EXPECT_EQ(run.screens[16], shown) << "before the pad goes";

    std::vector<TextRun> empty = header();
    empty.push_back({0, 84, kWhite, "Controller 0 "});
    empty.push_back({550, 84, kWhite, "Controller 1 "});
    // After the unplug only the two titles remain.
    EXPECT_EQ(run.screens[24], empty) << "the pad gone";

    const std::map<std::string, int> back = counters(run.screens[39], 550);
    ASSERT_EQ(back.size(), 12u) << "the pad back";
    // The pad that is plugged in again is filled afresh, so every counter is back to 0.
    for (const auto& [label, count] : back) EXPECT_EQ(count, 0) << label;

    // slot 1 holds a valid id while the pad is in, -1 after the unplug, and a valid id again once
    // it is back.
    const int32_t removed = run.rightIds[16];
    ASSERT_GE(removed, 0);
    EXPECT_EQ(run.rightIds[24], -1);
    EXPECT_GE(run.rightIds[39], 0);
    // Exactly one removal is logged, for pad 2's first id; the foreign pad is never removed.
    EXPECT_EQ(run.log, "info: jid:" + std::to_string(removed) + " controller removed\n");
}

} // namespace
} // namespace zund::diag::testing
