// -replay with logs that cannot be played: each is reported with the reason and ends the run with a non-zero
// status before the first frame; a good log replays to its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "emulator/shell/tests/ShellTestSupport.h"

namespace {

using shell_test::TemporaryDirectory;

constexpr char kBadReplayGoodLog[] = SHELL_TEST_FIXTURES "/inputlog/padecho.inputs";

struct BadReplayCase {
    const char* name;
    std::string text;       // the log file's bytes; null case: no file
    bool present;
    int status;
    std::string reason;     // after "Replay <path>: "; empty for the good log
};

TEST(BadReplay, RefusedBeforeTheFirstFrame) {
    const std::string good = shell_test::readText(kBadReplayGoodLog);
    ASSERT_FALSE(good.empty());
    const BadReplayCase cases[] = {
        {"empty file", "", true, 253, "empty file"},
        {"missing file", "", false, 253, "No such file or directory"},
        {"wrong SHA-1 line", "# Sha1 " + std::string(40, '0') + "\n" + good, true, 253,
         "its \"# Sha1\" line does not match the text"},
        {"good log", good, true, 0, ""},
    };
    for (const BadReplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory directory;
        const std::string log = directory / "run.inputs";
        const std::string battery = directory / "p.sav";
        if (c.present) shell_test::writeBytes(log, std::vector<uint8_t>(c.text.begin(), c.text.end()));
        // The frame limit only ends a run that ignored its log (the good log ends after 76 frames).
        const shell_test::ProgramRun run = shell_test::runProgram(
            {"-rom", PADECHO_IMAGE, "-replay", log, "--sram-file", battery, "-during-frames", "300", "-no-audio"});
        EXPECT_EQ(run.exitStatus, c.status) << run.output;
        const std::string refusal = "Replay " + log + ": ";
        if (c.reason.empty()) {
            EXPECT_EQ(run.output.find(refusal), std::string::npos) << run.output;
            // The log's pad words reached the game, which keeps them in its battery RAM.
            EXPECT_TRUE(std::filesystem::exists(battery)) << run.output;
        } else {
            EXPECT_NE(run.output.find(refusal + c.reason + "\n"), std::string::npos) << run.output;
            // No frame ran: the game never wrote its battery RAM.
            EXPECT_FALSE(std::filesystem::exists(battery)) << run.output;
        }
    }
}

} // namespace
