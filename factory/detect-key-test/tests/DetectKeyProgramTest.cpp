// The built detect-key test under its event scripts: the history it prints after 22 keys, a pad of another
// name, and the ways it ends.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/ProgramRunner.h"
#include "base/tests/TemporaryDirectory.h"

namespace {

using zund::testing::ProgramRequest;
using zund::testing::ProgramResult;
using zund::testing::TemporaryDirectory;
namespace fs = std::filesystem;

// Writes the event script to scripts/hallvex-ftm-detect-key-test in the folder, then runs the
// built program with its root and scripts under that folder and with the given environment.
ProgramResult runDetectKey(const TemporaryDirectory& folder, const std::string& script,
                           std::vector<std::pair<std::string, std::string>> environment = {}) {
    fs::create_directories(folder.Path() / "scripts");
    std::ofstream(folder / "scripts/hallvex-ftm-detect-key-test") << script;
    ProgramRequest request;
    request.program = DETECT_KEY_PROGRAM;
    request.root = folder / "root";
    request.scripts = folder / "scripts";
    request.environment = std::move(environment);
    return zund::testing::runProgram(request);
}

// The first pad's history as the last screen drawn printed it.
std::vector<std::string> lastHistory(const std::string& output) {
    // A k=0 line starts over, so only the last drawing's entries remain; a line is kept only when
    // its index is the next one expected.
    std::vector<std::string> history;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // The drawing's "\n  k = N\n  " leaves two spaces before each entry's line.
        if (line.rfind("  ", 0) == 0) line.erase(0, 2);
        if (line.rfind("Ctl1KeyData[k=0] = ", 0) == 0) history.clear();
        const std::string prefix = "Ctl1KeyData[k=" + std::to_string(history.size()) + "] = ";
        if (line.rfind(prefix, 0) == 0) history.push_back(line.substr(prefix.size()));
    }
    return history;
}

int count(const std::string& text, const std::string& part) {
    int found = 0;
    // Searching again from one past each match also counts overlapping matches.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

TEST(DetectKey, TwentyTwoKeysThenEscape) {
    // Each key held 150 ms, 200 ms apart: single directions are confirmed after 100 ms.
    const std::vector<std::vector<const char*>> keys = {
        {"a"}, {"b"}, {"x"}, {"y"}, {"leftshoulder"}, {"rightshoulder"}, {"back"}, {"start"}, {"dpup"},
        {"dpdown"}, {"dpleft"}, {"dpright"}, {"dpup", "dpleft"}, {"dpup", "dpright"}, {"dpdown", "dpleft"},
        {"dpdown", "dpright"}, {"a"}, {"b"}, {"x"}, {"y"}, {"dpup"}, {"dpdown"}};
    std::ostringstream script;
    script << "@0 plug 1\n@0 plug 3 \"Other Pad\"\n";
    // Keys start at 100 ms and follow every 200 ms, each held for 150 ms, which is longer than a
    // single direction's 100 ms wait.
    int64_t at = 100;
    for (const auto& buttons : keys) {
        for (const char* button : buttons) script << "@" << at << " press 1 " << button << "\n";
        // The pad of another name is never counted.
        script << "@" << at + 50 << " press 3 a\n@" << at + 60 << " release 3 a\n";
        for (const char* button : buttons) script << "@" << at + 150 << " release 1 " << button << "\n";
        at += 200;
    }
    // Escape ends the run, which must give status 0.
    script << "@" << at << " key down Escape\n";
    TemporaryDirectory folder;
    const ProgramResult result = runDetectKey(folder, script.str());
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    // Both pads were opened; only the first pad's 22 keys were entered.
    EXPECT_EQ(count(result.standardOutput, "jid-----"), 2);
    EXPECT_EQ(count(result.standardOutput, "KeyName = "), 22);
    // 22 names go into a 20-entry history, so the first two, a and b, have scrolled out.
    const std::vector<std::string> expected = {"x  ", "y  ", "l  ", "r  ", "SE ", "ST ", "U  ", "D  ", "L  ", "R  ",
                                               "UL ", "UR ", "DL ", "DR ", "a  ", "b  ", "x  ", "y  ", "U  ", "D  "};
    EXPECT_EQ(lastHistory(result.standardOutput), expected);
    EXPECT_EQ(result.standardError.find("early exit"), std::string::npos) << result.standardError;
}

TEST(DetectKey, EndsBySelectStartOrWithoutAWindow) {
    std::ostringstream script;
    script << "@0 plug 2\n";
    for (int i = 0; i < 3; ++i) {
        const int at = 100 + 500 * i;
        // Select and Start are pressed together and held for 100 ms, three times 500 ms apart; the
        // third attempt must trigger the early exit.
        script << "@" << at << " press 2 back\n@" << at << " press 2 start\n";
        script << "@" << at + 100 << " release 2 back\n@" << at + 100 << " release 2 start\n";
    }
    TemporaryDirectory folder;
    const ProgramResult gesture = runDetectKey(folder, script.str());
    EXPECT_EQ(gesture.exitStatus, 0);
    EXPECT_NE(gesture.standardError.find("warning: triggering early exit attempt 3\n"
                                         "warning: eventually triggered early exit\n"),
              std::string::npos)
        << gesture.standardError;

    TemporaryDirectory other;
    // With SDL's dummy video driver the renderer cannot be made, so the program must stop at
    // set-up with 255.
    const ProgramResult noWindow = runDetectKey(other, "", {{"SDL_VIDEODRIVER", "dummy"}});
    EXPECT_EQ(noWindow.standardError.rfind("error: failed creating renderer - ", 0), 0u) << noWindow.standardError;
    EXPECT_EQ(noWindow.exitStatus, 255);
}

} // namespace
