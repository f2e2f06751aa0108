/*
 * Checks the scripts folder. Claims take a program's scripts in turn and return each one's path
 * with .claimed added. A missing folder or a bad script is refused with a message. A source opened
 * with no script left quits at the first poll.
 */
#include "platform/events/ScriptFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/tests/TemporaryDirectory.h"
#include "platform/events/tests/ScriptedRun.h"

namespace zund::platform::events_test {
namespace {

using zund::testing::TemporaryDirectory;

// The stream is a temporary, so the file is written and closed before the statement ends.
void writeScript(const TemporaryDirectory& folder, const std::string& name, const std::string& text) {
    std::ofstream(folder / name) << text;
}

// Each start of a program takes the next script named after it; with none left it is told to quit.
TEST(ScriptFolder, StartsClaimNameThenNameDotTwoThenNone) {
    TemporaryDirectory folder;
    writeScript(folder, "gfxprobe", "@0 quit\n");
    writeScript(folder, "gfxprobe.2", "@0 quit\n");
    writeScript(folder, "keyprobe", "@0 quit\n");
    // Claims run in order: the plain name, then the name with .2, then an empty path with no error
    // once none is left.
    const std::string expected[] = {folder / "gfxprobe.claimed", folder / "gfxprobe.2.claimed", ""};
    for (const std::string& path : expected) {
        const ScriptClaim claim = claimEventScript(folder.Path().string(), "gfxprobe");
        EXPECT_EQ(claim.path, path);
        EXPECT_EQ(claim.error, "");
    }
    // Claims for gfxprobe leave keyprobe alone, so its first claim still gets its own file.
    EXPECT_EQ(claimEventScript(folder.Path().string(), "keyprobe").path, folder / "keyprobe.claimed");
}

TEST(ScriptFolder, UnusableFolderOrScriptIsRefusedWithTheReason) {
    TemporaryDirectory folder;
    writeScript(folder, "padprobe", "@0 plug 1\n@10 press 1 select\n");
    std::string error;
    // A null source comes with the reason in error; here it is the folder path followed by the
    // system's message for a missing folder.
    EXPECT_EQ(openEventScripts(folder / "missing", "padprobe", ScriptEnd::report, error), nullptr);
    EXPECT_EQ(error,
              "cannot read the event scripts folder " + (folder / "missing") + ": No such file or directory");
    EXPECT_EQ(openEventScripts(folder.Path().string(), "padprobe", ScriptEnd::report, error), nullptr);
    EXPECT_EQ(error, folder / "padprobe.claimed" +
                         ": line 2: unknown button \"select\": \"@10 press 1 select\"");
}

using NoScriptLeft = ScriptedRun;

TEST_F(NoScriptLeft, QuitsAtTheFirstEventCall) {
    TemporaryDirectory folder;
    std::string error;
    // Setting the fixture's source lets pollFrames and TearDown use it as if start had built it.
    // An empty folder gives a source, not an error.
    source = openEventScripts(folder.Path().string(), "diagmenu", ScriptEnd::report, error);
    ASSERT_NE(source, nullptr) << error;
    // The quit arrives in frame 0, at the very first poll, and pollFrames stops there.
    EXPECT_EQ(pollFrames(5), std::vector<std::string>{"frame 0: quit"});
}

} // namespace
} // namespace zund::platform::events_test
