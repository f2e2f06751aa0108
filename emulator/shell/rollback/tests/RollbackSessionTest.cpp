// The recorder in the frame loop: start codes, the segment cut and the dump at quit, and the
// program recording a played log into a rollback directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "base/tests/TemporaryDirectory.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/RollbackOptions.h"
#include "emulator/shell/Startup.h"
#include "emulator/shell/rollback/RollbackSession.h"
#include "emulator/shell/state/StateSaver.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace {

using shell_test::readText;
using zund::testing::TemporaryDirectory;

// Collects only the bare file names of the directory's direct entries and sorts them, so the tests
// can compare against a fixed list whatever order the directory iteration yields.
std::vector<std::string> filesOf(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test starts with startup defaults reset, an empty global input log, this fixture's options
// published and the frame run mode; TearDown undoes each of these.
class RollbackSession : public ::testing::Test {
protected:
    void SetUp() override {
        resetStartupDefaults();
        g_inputLog = InputLog();
        RollbackOptions::s_published.store(&options);
        g_settings.runMode.store(kRunModeFrame);
    }
    void TearDown() override {
        // The published pointer refers to the fixture's own member, so it is cleared before the
        // fixture and its options are destroyed.
        RollbackOptions::s_published.store(nullptr);
        g_rollbackRecorder.reset();
        g_inputLog = InputLog();
        resetStartupDefaults();
    }
    RollbackOptions options;
};

// Each row sets a mode, an input directory and whether a resume path is given, and expects the
// code startRollbackSession returns; the single state file holds three bytes, so it cannot load.
TEST_F(RollbackSession, StartCodes) {
    TemporaryDirectory empty;
    TemporaryDirectory withState;
    shell_test::writeBytes(withState / "0.break", {1, 2, 3});
    struct Row {
        const char* what;
        uint32_t mode;
        std::string inputDir;
        bool resume;
        int32_t code;
    } rows[] = {
        {"idle", 0, "", false, 0},
        {"replay of an empty directory", 2, empty.Path().string(), false, 4},
        {"replay without a directory", 2, "", false, 4},
        {"replay with -resume", 2, empty.Path().string(), true, 2},
        {"record without a directory", 1, "", false, 0},
        {"record from a state that does not load", 1, withState.Path().string(), false, 3},
        {"record from a missing directory", 1, withState / "missing", false, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Drops any recorder the previous row started, so each row starts a session from nothing.
        g_rollbackRecorder.reset();
        options.inputDirectory = row.inputDir;
        // Only the -resume row sets a resume path; every other row clears it.
        g_settings.resumePath = row.resume ? std::optional<std::string>(std::in_place, "x.break") : std::nullopt;
        EXPECT_EQ(startRollbackSession(row.mode), row.code);
    }
}

TEST_F(RollbackSession, RecordsSegmentsAndDumpsAtQuit) {
    TemporaryDirectory output;
    // With a period of 60 and 150 frames, segments are cut at frames 60 and 120, giving segments 0
    // to 2; the quit adds 3.break, a state with no inputs file after it.
    options.snapshotPeriod = 60;
    options.outputDirectory = output.Path().string();
    ASSERT_EQ(startRollbackSession(1), 0);
    g_inputLog.Begin();
    InputChannel& pad = g_inputLog.FindChannel("V");
    for (int f = 0; f < 150; ++f) {
        // Integer division keeps each value for ten frames: frame 60 writes 60 / 10 * 16 = 96,
        // which is why segment 1 must contain V96.
        g_inputLog.WriteChannel(pad, float(f / 10 * 16));
        g_inputLog.EndFrame();
        // Quit is stored before the last rollbackFrameEnd, so that same call writes the dump.
        if (f == 149) g_settings.runMode.store(kRunModeQuit);
        rollbackFrameEnd();
    }
    EXPECT_EQ(filesOf(output.Path()),
              (std::vector<std::string>{"0.break", "0.inputs", "1.break", "1.inputs", "2.break", "2.inputs", "3.break"}));
    const std::string last = readText(output / "2.inputs");
    EXPECT_TRUE(parseSha1Header(last.data(), int32_t(last.size())));
    // Segment 2 spans frames 120 to 149, which is 30 frames.
    EXPECT_NE(last.find("# Total 0m00s (frame 30)"), std::string::npos) << last;
    EXPECT_NE(readText(output / "1.inputs").find("V96"), std::string::npos) << "frame 60's value opens segment 1";
}

TEST_F(RollbackSession, CheckpointLoadRestartsTheRing) {
    options.snapshotPeriod = 10;
    ASSERT_EQ(startRollbackSession(1), 0);
    // After 35 frames with a period of 10, the ring holds 4 entries.
    for (int f = 0; f < 35; ++f) rollbackFrameEnd();
    EXPECT_EQ(g_rollbackRecorder->count, 4u);
    restartRollbackRing();
    EXPECT_EQ(g_rollbackRecorder->count, 1u);
}

// ravik-kmrd records a played log into a rollback directory and ends with the log.
TEST(rollback_dump_check, ProgramWritesThePairs) {
    TemporaryDirectory directory;
    std::string text = InputLog::kHeaderLine;
    // Builds a 200-frame log with one "_" per frame; every 25th frame first sets V to f % 4 * 128,
    // for example 0 at frame 0, 128 at frame 25 and 384 at frame 75.
    for (int f = 0; f < 200; ++f) text += (f % 25 == 0 ? "V" + std::to_string(f % 4 * 128) : std::string()) + "_";
    shell_test::writeBytes(directory / "run.inputs", std::vector<uint8_t>(text.begin(), text.end()));
    std::filesystem::create_directories(directory / "out");
    const shell_test::ProgramRun run = shell_test::runProgram(
        {"-rom", LOADCHECK_IMAGE, "-replay", directory / "run.inputs", "-rollback-mode", "1",
         "-rollback-snapshot-period", "60", "-rollback-output-dir", directory / "out", "-no-audio", "-no-cpurender"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    const std::vector<std::string> names = filesOf(directory / "out");
    // 200 frames at a period of 60 give segments 0 to 3 and the final state 4.break.
    EXPECT_EQ(names, (std::vector<std::string>{"0.break", "0.inputs", "1.break", "1.inputs", "2.break", "2.inputs",
                                               "3.break", "3.inputs", "4.break"}));
    uint32_t total = 0;
    for (const std::string& name : names) {
        if (name.find(".inputs") == std::string::npos) continue;
        const std::string segment = readText(directory / ("out/" + name));
        EXPECT_TRUE(parseSha1Header(segment.data(), int32_t(segment.size()))) << name;
        std::smatch match;
        // Reads the frame count from the closing Total line of each segment; the regex requires
        // that line to end the file.
        ASSERT_TRUE(std::regex_search(segment, match, std::regex("# Total \\d+m\\d\\ds \\(frame (\\d+)\\)\n$"))) << name;
        total += uint32_t(std::stoul(match[1]));
    }
    EXPECT_GE(total, 200u) << "every played frame is in a segment";
    // The states are the snapshots' StateSaver streams.
    const auto scratch = std::make_unique<KMRD::System>();
    for (const std::string& name : names) {
        if (name.find(".break") == std::string::npos) continue;
        const std::vector<uint8_t> state = shell_test::readBinary((directory / ("out/" + name)).c_str());
        EXPECT_TRUE(statesaver::Read(1, *scratch, state.data(), uint32_t(state.size()))) << name;
    }
}

} // namespace
