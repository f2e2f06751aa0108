// The end of a played log: the next numbered log with -replay-all (an old text restores the pad
// registers), otherwise the end of the run; and the program run with -replay ending with the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/tests/TemporaryDirectory.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/Startup.h"
#include "emulator/shell/input/InputSeams.h"
#include "emulator/shell/input/ReplayInput.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace {

using zund::testing::TemporaryDirectory;

// Counts calls to the restore seam, which the fixture points at a lambda that increments it.
int s_restores = 0;

// Frames are counted by '_': V1 is set in the first frame and held for the rest. With header false
// the text has no version line.
std::string framesText(int frames, bool header) {
    std::string text = header ? InputLog::kHeaderLine : "";
    text += "V1";
    for (int i = 0; i < frames; ++i) text += "_";
    return text;
}

void write(const std::string& path, const std::string& text) {
    shell_test::writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

class ReplayEnd : public ::testing::Test {
protected:
    void SetUp() override {
        resetStartupDefaults();
        g_inputLog = InputLog();
        g_settings.runMode.store(kRunModeFrame);
        s_restores = 0;
        previousRestore_ = inputseams::restorePadRegisters;
        inputseams::restorePadRegisters = [] { ++s_restores; };
    }
    void TearDown() override {
        inputseams::restorePadRegisters = previousRestore_;
        g_inputLog = InputLog();
        resetStartupDefaults();
    }
    // Plays frames until the run ends (at most `limit`); returns the frames played.
    int playToTheEnd(ReplayInput& agent, int limit) {
        // Each call plays one frame; the call that meets the end sets quit and is counted too.
        int frames = 0;
        while (g_settings.runMode.load() != kRunModeQuit && frames < limit) {
            playInputLogFrame(agent, false);
            ++frames;
        }
        return frames;
    }
    void (*previousRestore_)() = nullptr;
};

TEST_F(ReplayEnd, WithoutReplayAllTheRunEnds) {
    TemporaryDirectory directory;
    write(directory / "003.inputs", framesText(120, true));
    ReplayInput agent;
    agent.pendingReplayPath = directory / "003.inputs";
    // 120 played frames plus the call that finds the end give 121.
    EXPECT_EQ(playToTheEnd(agent, 1000), 121);
    EXPECT_EQ(s_restores, 0);
}

TEST_F(ReplayEnd, ReplayAllContinuesWithTheNextNumber) {
    struct Row {
        bool secondHasHeader;
        int restores;
    } rows[] = {{false, 1}, {true, 0}};
    for (const Row& row : rows) {
        // SetUp runs again for each row so the counter and the global log start fresh.
        SetUp();
        TemporaryDirectory directory;
        write(directory / "003.inputs", framesText(50, true));
        write(directory / "004.inputs", framesText(70, row.secondHasHeader));
        // fileNumber 3 with this pattern names 003.inputs, the log played first; the next number
        // after its end is 4.
        g_inputLog.numberFormat = directory / "%03d";
        g_inputLog.fileNumber = 3;
        g_inputLog.replayAll = true;
        ReplayInput agent;
        agent.pendingReplayPath = directory / "003.inputs";
        // 50 and 70 frames, plus one call for the final end.
        EXPECT_EQ(playToTheEnd(agent, 1000), 50 + 70 + 1);
        EXPECT_EQ(agent.currentInputsPath, directory / "004.inputs");
        EXPECT_EQ(g_inputLog.fileNumber, 4) << "005.inputs is missing: the number stays at the last log";
        EXPECT_EQ(s_restores, row.restores);
        TearDown();
    }
}

TEST_F(ReplayEnd, RefusedPendingPathLeavesTheLogIdle) {
    TemporaryDirectory directory;
    ReplayInput agent;
    agent.pendingReplayPath = directory / "missing.inputs";
    playInputLogFrame(agent, false);
    // A refused path is dropped and the log stays idle, but the run goes on.
    EXPECT_TRUE(agent.pendingReplayPath.empty());
    EXPECT_EQ(g_inputLog.mode, InputLog::kIdle);
    EXPECT_EQ(g_settings.runMode.load(), kRunModeFrame);
}

TEST_F(ReplayEnd, PausedPlaysNothing) {
    const std::string text = framesText(2, true);
    ASSERT_TRUE(g_inputLog.Load(text.data(), uint32_t(text.size()), false));
    ReplayInput agent;
    // With paused true no frame is taken, so the cursor never moves.
    for (int i = 0; i < 10; ++i) playInputLogFrame(agent, true);
    EXPECT_EQ(g_inputLog.playCursor, 0u);
}

// The program with -replay of a 120-frame log ends after it through the quit steps.
TEST(ReplayProgram, EndsWithTheLog) {
    TemporaryDirectory directory;
    write(directory / "run.inputs", framesText(120, true));
    // The screenshot written on quit shows that the run left through the normal quit steps after
    // the 120 frames.
    const shell_test::ProgramRun run = shell_test::runProgram(
        {"-rom", LOADCHECK_IMAGE, "-replay", directory / "run.inputs", "--save-screenshot-on-quit",
         directory / "shot.png", "-no-audio", "-no-cpurender"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(directory / "shot.png"));
}

} // namespace
