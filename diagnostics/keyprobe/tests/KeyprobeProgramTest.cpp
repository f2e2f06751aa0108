// The built keyprobe under its event scripts: the three keys, the key log and Escape.
#include <gtest/gtest.h>
#include <string>

#include "base/tests/TemporaryDirectory.h"
#include "diagnostics/framework/tests/ScriptedProgram.h"

namespace {

using zund::testing::ProgramResult;
using zund::testing::TemporaryDirectory;

// Each case runs the built program and checks its whole standard output. Standard error must match
// the log of a run without a framebuffer, and the exit status is 0 even when the result is
// FAILURE.
TEST(Keyprobe, KeysBecomeTheResultAndTheKeyLog) {
    const std::string failure = "RESULT: ZUND - Keyboard test: FAILURE\n";
    struct Case {
        const char* name;
        std::string script;
        std::string output;
    };
    const Case cases[] = {
        {"power down, power up, reset", "@100 key down Power\n@600 key up Power\n@900 key down VolumeUp\n",
         "RESULT: ZUND - Keyboard test: SUCCESS\n"},
        // The script's end closes the window.
        {"a down and up", "@100 key down a\n@200 key up a\n",
         "info: keydown (0x00000061) A\ninfo: keyup   (0x00000061) A\n" + failure},
        {"Escape", "@100 key down Escape\n", "info: keydown (0x0000001b) Escape\n" + failure},
    };
    // A fresh temporary folder for each case keeps one run's files out of the next.
    for (const Case& c : cases) {
        TemporaryDirectory folder;
        const ProgramResult result = zund::diag::testing::runScriptedProgram(folder, KEYPROBE_PROGRAM, c.script);
        // Standard error is added to the failure message, so a wrong output shows what the program
        // logged.
        EXPECT_EQ(result.standardOutput, c.output) << c.name << "\n" << result.standardError;
        EXPECT_EQ(result.standardError, zund::diag::testing::kNoFramebufferLog) << c.name;
        EXPECT_EQ(result.exitStatus, 0) << c.name;
    }
}

} // namespace
