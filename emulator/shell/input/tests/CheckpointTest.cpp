// Checkpoints of the global log through the keys of the poll (F4, Shift+F4, Shift+Ctrl+F4, Page Up,
// Page Down), the quit request and a reset while recording. States are files the test's seams
// write and read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/io/AtomicFile.h"
#include "base/tests/TemporaryDirectory.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/Startup.h"
#include "emulator/shell/input/Checkpoints.h"
#include "emulator/shell/input/InputSeams.h"
#include "emulator/shell/input/PollInput.h"
#include "emulator/shell/input/VelquorianController.h"
#include "emulator/shell/input/tests/TestEmu.h"
#include "emulator/shell/rollback/RollbackSession.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace {

using input_test::TestEmu;
using shell_test::readText;
using zund::testing::TemporaryDirectory;

using input_test::s_keys;
using input_test::testKeys;

// The fixture's test emulator, set in SetUp; writeState reads its reset count.
TestEmu* s_emu = nullptr;
// File names that loadState accepted, in load order, so tests can check which checkpoint a key
// loaded.
std::vector<std::string> s_loaded;

// The "state" is the number of resets the test emulator has seen.
bool writeState(const std::string& path) {
    // The state text "state N" records the reset count, so ResetWhileRecording can tell that its
    // checkpoint was written before the reset ("state 0").
    return zund::io::WriteFileAtomically(path, "state " + std::to_string(s_emu->resets));
}
int32_t loadState(const std::string& path) {
    // A path that is not a regular file returns a non-zero status and is not recorded, so a
    // missing checkpoint leaves s_loaded unchanged.
    if (!std::filesystem::is_regular_file(path)) return -3;
    // Only the file name is kept, so expectations do not depend on the temporary directory's path.
    s_loaded.push_back(std::filesystem::path(path).filename().string());
    return 0;
}

class Checkpoint : public ::testing::Test {
public:
    // The keyboard reads s_keys through testKeys, and the state seams are swapped for writeState
    // and loadState; TearDown restores both the keyboard source and the seams.
    void SetUp() override {
        resetStartupDefaults();
        std::memset(s_keys, 0, sizeof s_keys);
        previousKeys_ = keyboardState;
        keyboardState = testKeys;
        // The log is process-global, so each test starts from a fresh one.
        g_inputLog = InputLog();
        s_emu = &emu;
        s_loaded.clear();
        g_settings.emu = &emu;
        g_settings.runMode.store(kRunModeFrame);
        previousWrite_ = inputseams::writeSaveFile;
        previousLoad_ = inputseams::loadStateFile;
        inputseams::writeSaveFile = writeState;
        inputseams::loadStateFile = loadState;
        // Numbering starts at 4, so an F4 while recording closes 004.inputs and writes the state
        // as 005.break.
        splitNumberedPath(directory / "004.break", NumberFormat::Replace);
    }
    void TearDown() override {
        keyboardState = previousKeys_;
        inputseams::writeSaveFile = previousWrite_;
        inputseams::loadStateFile = previousLoad_;
        g_inputLog = InputLog();
        resetStartupDefaults();
    }

    // One frame: the poll with the keys down, the frame and the log's frame end.
    void frame(std::initializer_list<SDL_Scancode> keys = {}) {
        for (SDL_Scancode key : keys) s_keys[key] = 1;
        pollInput(controller);
        // A paused frame does not run the emulator, but the log's frame end still runs and is told
        // about the pause.
        if (!g_settings.paused) emu.RunFrame();
        endFrameInputs(controller, g_settings.paused != 0);
        // Keys are released after the frame, so each press lasts a single poll.
        for (SDL_Scancode key : keys) s_keys[key] = 0;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // One byte is enough: loadState only checks that a regular file exists.
    void touch(const std::string& name) { shell_test::writeBytes(directory / name, {'s'}); }
    std::vector<std::string> files() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory.Path()))
            names.push_back(entry.path().filename().string());
        // directory_iterator gives no fixed order, and sorting makes the comparisons
        // deterministic.
        std::sort(names.begin(), names.end());
        return names;
    }

    TemporaryDirectory directory;
    TestEmu emu;
    velquorian_controller controller;
    const uint8_t* (*previousKeys_)() = nullptr;
    bool (*previousWrite_)(const std::string&) = nullptr;
    int32_t (*previousLoad_)(const std::string&) = nullptr;
};

// Five frames plus the F4 frame make six. The closed text ends with that frame's "_" and the Total
// comment. The log then restarts with only its header, still recording, at file number 5.
TEST_F(Checkpoint, F4WhileRecording) {
    g_inputLog.Begin();
    frames(5);
    frame({SDL_SCANCODE_F4});
    EXPECT_EQ(files(), (std::vector<std::string>{"004.inputs", "005.break"}));
    const std::string text = readText(directory / "004.inputs");
    EXPECT_EQ(text.rfind(InputLog::kHeaderLine, 0), 0u);
    // 26 characters is "_" plus "\n" plus "# Total 0m00s (frame 6)" (23) plus "\n".
    EXPECT_EQ(text.substr(text.size() - 26), "_\n# Total 0m00s (frame 6)\n") << text;
    EXPECT_EQ(g_inputLog.fileNumber, 5);
    EXPECT_EQ(g_inputLog.Text(), InputLog::kHeaderLine);
    EXPECT_EQ(g_inputLog.mode, InputLog::kRecord);
}

TEST_F(Checkpoint, F4WhilePlaying) {
    // Playing a log named run3: a checkpoint writes "Re-" files instead of overwriting the played
    // log.
    splitNumberedPath(directory / "run3.inputs", NumberFormat::Replace);
    const std::string played = std::string(InputLog::kHeaderLine) + "V5_V6_V7_V8_";
    ASSERT_TRUE(g_inputLog.Load(played.data(), uint32_t(played.size()), false));
    frames(2);
    frame({SDL_SCANCODE_F4});
    // Two frames plus the F4 frame played three of the four frames, so Re-run3.inputs holds
    // "V5_V6_V7_" with frame 3 as its total.
    EXPECT_EQ(files(), (std::vector<std::string>{"Re-run3.inputs", "Re-run4.break", "Re-run4.inputs"}));
    EXPECT_EQ(readText(directory / "Re-run3.inputs"),
              std::string(InputLog::kHeaderLine) + "V5_V6_V7_\n# Total 0m00s (frame 3)\n");
    const std::string continued = readText(directory / "Re-run4.inputs");
    EXPECT_EQ(continued.rfind(InputLog::kHeaderLine, 0), 0u);
    // The continued log first sets every channel to its current value (V at 7, the rest at 0),
    // then adds "# Continuing..." and the unplayed "V8_".
    EXPECT_NE(continued.find("V7TrellA0TrellB0TrellC0TrellD0Reset0Shot0Resume0Save0"), std::string::npos) << continued;
    EXPECT_EQ(continued.substr(continued.size() - 20), "\n# Continuing...\nV8_");
    EXPECT_EQ(g_inputLog.fileNumber, 3);
    EXPECT_EQ(g_inputLog.mode, InputLog::kPlay);
    // The next frame plays the current values, then the unplayed frame's assignments over them.
    frame();
    // The frame after the checkpoint plays the remaining "V8_", and the log is still in play mode.
    EXPECT_EQ(controller.Log().FindChannel("V").value, 8);
    EXPECT_EQ(g_inputLog.mode, InputLog::kPlay);
}

// With no log running, F4 writes only a state, with a "State-" prefix and the next number.
TEST_F(Checkpoint, F4WhileIdle) {
    splitNumberedPath(directory / "run3.break", NumberFormat::Replace);
    frame({SDL_SCANCODE_F4});
    EXPECT_EQ(files(), std::vector<std::string>{"State-run4.break"});
    EXPECT_EQ(g_inputLog.fileNumber, 4);
}

// Each row records from 004, loads checkpoint 5, runs some frames and then presses keys. Page Down
// 10 frames after the load goes back to 4, and 40 frames after it reloads 5. Shift+F4 reloads the
// current checkpoint, Shift+Ctrl+F4 loads the previous one and Page Up the next one. A missing
// target falls back to 5 for Page Down and loads nothing for Page Up.
TEST_F(Checkpoint, LoadKeys) {
    struct Row {
        const char* what;
        std::vector<const char*> present;
        int framesAfterLoad;
        std::initializer_list<SDL_Scancode> keys;
        const char* loaded;  // null: nothing loads
        int fileNumber;
    } rows[] = {
        {"Page Down 10 frames after 5", {"004.break", "005.break"}, 10, {SDL_SCANCODE_PAGEDOWN}, "004.break", 4},
        {"Page Down 40 frames after 5", {"004.break", "005.break"}, 40, {SDL_SCANCODE_PAGEDOWN}, "005.break", 5},
        {"Page Down, 4 missing", {"005.break"}, 10, {SDL_SCANCODE_PAGEDOWN}, "005.break", 5},
        {"Shift+F4", {"004.break", "005.break"}, 40, {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F4}, "005.break", 5},
        {"Shift+Ctrl+F4", {"004.break", "005.break"}, 40, {SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_F4},
         "004.break", 4},
        {"Page Up", {"005.break", "006.break"}, 40, {SDL_SCANCODE_PAGEUP}, "006.break", 6},
        {"Page Up, 6 missing", {"005.break"}, 40, {SDL_SCANCODE_PAGEUP}, nullptr, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The directory is emptied for each row, so only that row's files exist.
        std::filesystem::remove_all(directory.Path());
        std::filesystem::create_directories(directory.Path());
        for (const char* name : row.present) touch(name);
        g_inputLog = InputLog();
        splitNumberedPath(directory / "004.break", NumberFormat::Replace);
        g_inputLog.Begin();
        ASSERT_TRUE(loadRecordingCheckpoint(controller, 5));
        // The load of checkpoint 5 is cleared, so s_loaded only shows what the key press loaded.
        s_loaded.clear();
        frames(row.framesAfterLoad);
        frame(row.keys);
        EXPECT_EQ(s_loaded, row.loaded ? std::vector<std::string>{row.loaded} : std::vector<std::string>{});
        EXPECT_EQ(g_inputLog.fileNumber, row.fileNumber);
        if (row.loaded) {
            EXPECT_EQ(g_inputLog.Text(), InputLog::kHeaderLine) << "the log restarts at the loaded checkpoint";
        }
    }
}

// A checkpoint loaded during play takes its .inputs text ("V9_") in place of the played "V1_V2_".
TEST_F(Checkpoint, LoadWhilePlayingTakesItsText) {
    touch("005.break");
    shell_test::writeBytes(directory / "005.inputs", {'V', '9', '_'});
    const std::string text = "V1_V2_";
    ASSERT_TRUE(g_inputLog.Load(text.data(), uint32_t(text.size()), false));
    ASSERT_TRUE(loadRecordingCheckpoint(controller, 5));
    g_inputLog.PlayFrame();
    EXPECT_EQ(g_inputLog.FindChannel("V").value, 9);

    touch("006.break");  // no 006.inputs: an empty log that turns to recording
    ASSERT_TRUE(loadRecordingCheckpoint(controller, 6));
    g_inputLog.PlayFrame();
    EXPECT_EQ(g_inputLog.mode, InputLog::kRecord);
}

// With the rollback recorder's mode at 2, both the direct load and Shift+F4 refuse to load a
// checkpoint.
TEST_F(Checkpoint, NoLoadInRollbackReplay) {
    touch("005.break");
    g_rollbackRecorder = std::make_unique<RollbackRecorder>();
    g_rollbackRecorder->mode = 2;
    g_inputLog.Begin();
    EXPECT_FALSE(loadRecordingCheckpoint(controller, 5));
    frame({SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F4});
    EXPECT_TRUE(s_loaded.empty());
    // The recorder is global; resetting it keeps it from reaching the tests that follow.
    g_rollbackRecorder.reset();
}

// A quit checkpoints only from 900 recorded frames: 899 frames leave no files, while 900 write
// 000.inputs and 001.break. Either way, the run mode turns to quit.
TEST_F(Checkpoint, QuitAfterFifteenSeconds) {
    for (int recorded : {899, 900}) {
        std::filesystem::remove_all(directory.Path());
        std::filesystem::create_directories(directory.Path());
        g_inputLog = InputLog();
        splitNumberedPath(directory / "000.break", NumberFormat::Replace);
        g_inputLog.Begin();
        // EndFrame counts recorded frames without running the emulator.
        for (int i = 0; i < recorded; ++i) g_inputLog.EndFrame();
        g_settings.runMode.store(kRunModeFrame);
        requestQuit();
        EXPECT_EQ(g_settings.runMode.load(), kRunModeQuit);
        const std::vector<std::string> expected =
            recorded < 900 ? std::vector<std::string>{} : std::vector<std::string>{"000.inputs", "001.break"};
        EXPECT_EQ(files(), expected) << recorded;
    }
}

// F10 resets the emulator. The closed log keeps only Reset0, the state is written before the reset
// ("state 0"), and the new log opens with Reset1, which falls back to Reset0 on the next frame.
TEST_F(Checkpoint, ResetWhileRecording) {
    g_inputLog.Begin();
    frames(3);
    frame({SDL_SCANCODE_F10});
    EXPECT_EQ(emu.resets, 1);
    const std::string closed = readText(directory / "004.inputs");
    EXPECT_EQ(closed.find("Reset1"), std::string::npos) << closed;
    EXPECT_NE(closed.find("Reset0"), std::string::npos);
    EXPECT_EQ(readText(directory / "005.break"), "state 0") << "the state before the reset";
    EXPECT_EQ(g_inputLog.Text().rfind(std::string(InputLog::kHeaderLine) + "Reset1", 0), 0u) << g_inputLog.Text();
    frame();
    EXPECT_NE(g_inputLog.Text().find("Reset0"), std::string::npos);
}

TEST_F(Checkpoint, FailedTextWriteKeepsTheOldFile) {
    const std::string old = "old text, kept byte for byte";
    shell_test::writeBytes(directory / "004.inputs", std::vector<uint8_t>(old.begin(), old.end()));
    // The atomic write's temporary name is taken by a directory: the write fails.
    std::filesystem::create_directories(directory / ("004.inputs" + std::string(zund::io::kAtomicWriteSuffix)));
    g_inputLog.Begin();
    frames(2);
    testing::internal::CaptureStdout();
    frame({SDL_SCANCODE_F4});
    const std::string output = testing::internal::GetCapturedStdout();
    // The failed write leaves the old file byte for byte and prints its path, and the state
    // checkpoint is still written.
    EXPECT_EQ(readText(directory / "004.inputs"), old);
    EXPECT_NE(output.find("Couldn't write " + directory / "004.inputs"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(directory / "005.break"));
}

// With an output directory set, both checkpoint files go there, and the numbered path's directory
// stays empty.
TEST_F(Checkpoint, OutputDirectory) {
    TemporaryDirectory output;
    g_settings.outputDirectory = output.Path().string();
    g_inputLog.Begin();
    frame({SDL_SCANCODE_F4});
    EXPECT_TRUE(std::filesystem::exists(output / "004.inputs"));
    EXPECT_TRUE(std::filesystem::exists(output / "005.break"));
    EXPECT_TRUE(files().empty());
}

} // namespace
