// Checkpoints with the real machine and the program's frame loop: a recording cut by F4 replays as a
// chain with -re and -replay-all to the machine it ended with, and a recording ended by SIGTERM after
// 900 frames leaves its checkpoint pair.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/tests/TemporaryDirectory.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/KMRDEmu.h"
#include "emulator/shell/input/InputLog.h"
#include "emulator/shell/input/PollInput.h"
#include "emulator/shell/input/VelquorianController.h"
#include "emulator/shell/input/tests/TestEmu.h"
#include "emulator/shell/tests/InProcessProgram.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace checkpoint_program_test {
namespace {

using zund::testing::TemporaryDirectory;

// Frames in the " Total" comment that ends a checkpoint's text; -1 without one.
int totalFrames(const std::string& text) {
    std::smatch match;
    if (!std::regex_search(text, match, std::regex("# Total \\d+m\\d\\ds \\(frame (\\d+)\\)\n$"))) return -1;
    return std::stoi(match[1]);
}

// The recording runs here frame by frame, as the frame loop does, with the process's emulator object
// and controller; pad 1 is played on the keyboard.
class CheckpointChain : public ::testing::Test {
protected:
    void SetUp() override {
        resetStartupDefaults();
        std::memset(input_test::s_keys, 0, sizeof input_test::s_keys);
        previousKeys = keyboardState;
        keyboardState = input_test::testKeys;
        AudioOutput::s_noAudio = 1;
        image = shell_test::readBinary(PADECHO_IMAGE);
        const uint32_t length = uint32_t(image.size());
        image.resize(8 * 1024 * 1024, 0);
        testing::internal::CaptureStdout();
        ASSERT_EQ(g_kmrdEmu.Load(image.data(), length, &g_velquorianController), 0);
        testing::internal::GetCapturedStdout();
        g_settings.emu = &g_kmrdEmu;
        g_settings.runMode.store(kRunModeFrame);
    }
    void TearDown() override {
        if (KMRDEmuCore::s_system != nullptr) g_kmrdEmu.Unload();
        keyboardState = previousKeys;
        resetStartupDefaults();
    }
    void frame(std::initializer_list<SDL_Scancode> keys) {
        for (SDL_Scancode key : keys)
            input_test::s_keys[key] = 1;
        pollInput(g_velquorianController);
        g_kmrdEmu.RunFrame();
        endFrameInputs(g_velquorianController, false);
        for (SDL_Scancode key : keys)
            input_test::s_keys[key] = 0;
    }

    std::vector<uint8_t> image;
    const uint8_t* (*previousKeys)() = nullptr;
    TemporaryDirectory directory;
};

TEST_F(CheckpointChain, ReplayAllPlaysTheChainToTheRecordedMachine) {
    splitNumberedPath(directory / "000.inputs", NumberFormat::Replace);
    g_inputLog.Begin();
    const SDL_Scancode pattern[] = {SDL_SCANCODE_RIGHT,  SDL_SCANCODE_KP_6, SDL_SCANCODE_UP,
                                    SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_2, SDL_SCANCODE_LEFT};
    std::vector<uint8_t> atFirstCheckpoint;
    for (int f = 1; f <= 90; ++f) {
        const SDL_Scancode key = pattern[(f / 4) % 6];
        if (f == 25 || f == 55 || f == 90) {
            frame({key, SDL_SCANCODE_F4});
            if (f == 25) atFirstCheckpoint = shell_test::machineDigest();
        } else {
            frame({key});
        }
    }
    // A played log ends in the poll after its last frame, and that frame still runs, with no pad down.
    frame({});
    const std::vector<uint8_t> recorded = shell_test::machineDigest();
    ASSERT_NE(recorded, atFirstCheckpoint);
    for (const char* name : {"000.inputs", "001.break", "001.inputs", "002.break", "002.inputs", "003.break"})
        ASSERT_TRUE(std::filesystem::exists(directory / name)) << name;
    EXPECT_EQ(totalFrames(shell_test::readText(directory / "001.inputs")), 30);
    EXPECT_EQ(totalFrames(shell_test::readText(directory / "002.inputs")), 35);
    g_kmrdEmu.Unload();
    keyboardState = previousKeys;

    // -re 001: the state of checkpoint 1, then its text and, with -replay-all, the next one; the run
    // ends where 003.inputs is missing.
    shell_test::InProcessProgram program(
        {"-rom", PADECHO_IMAGE, "-re", directory / "001", "-replay-all", "-no-audio", "-no-cpurender"});
    ASSERT_EQ(program.Start(), 0);
    EXPECT_EQ(program.Run(), 0);
    ASSERT_NE(KMRDEmuCore::s_system, nullptr);
    EXPECT_EQ(g_inputLog.fileNumber, 2);
    EXPECT_EQ(shell_test::machineDigest(), recorded) << "the chain replays to the machine the recording ended with";
    program.Finish();
}

// ravik-kmrd -record-next, ended with SIGTERM once it has run 900 frames by its own frame count:
// the quit request checkpoints the recording, and the checkpoint's state resumes.
TEST(checkpoint_on_quit, TerminatedRecordingLeavesItsCheckpoint) {
    TemporaryDirectory directory;
    shell_test::InProcessProgram program({"-rom", PADECHO_IMAGE, "-record-next", "-output-dir",
                                          directory.Path(), "-no-audio", "-no-cpurender"});
    ASSERT_EQ(program.Start(), 0);
    // A checked build on a busy machine runs far below 60 frames a second: only the frame count says
    // when to stop.
    const int32_t status = program.RunUntilTerminated([] { return shell_test::InProcessProgram::FramesRun() > 905; });
    program.Finish();
    EXPECT_TRUE(program.reachedReady) << "900 frames not reached before the deadline";
    EXPECT_EQ(status, 0);

    const std::string text = shell_test::readText(directory / "000.inputs");
    EXPECT_EQ(text.rfind(InputLog::kHeaderLine, 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find("\n# RomMd5: "), std::string::npos);
    EXPECT_GE(totalFrames(text), 900) << text.substr(text.size() - std::min<size_t>(text.size(), 80));
    ASSERT_TRUE(std::filesystem::exists(directory / "001.break"));
    const shell_test::ProgramRun resumed = shell_test::runProgram(
        {"-rom", PADECHO_IMAGE, "-resume", directory / "001.break", "-during-frames", "10", "-no-audio"});
    EXPECT_EQ(resumed.exitStatus, 0) << resumed.output;
}

} // namespace
} // namespace checkpoint_program_test
