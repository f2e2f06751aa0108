// A rollback recording of a real machine, replayed from its directory: the snapshots become
// StateSaver ".break" files, and the replay walks the segments to the machine the recording ended with.
#include <gtest/gtest.h>


#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "base/tests/TemporaryDirectory.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/BatteryRamWriter.h"
#include "emulator/shell/BatterySaveFile.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/RollbackOptions.h"
#include "emulator/shell/Startup.h"
#include "emulator/shell/rollback/RollbackSession.h"
#include "emulator/shell/state/StateSaver.h"
#include "emulator/shell/tests/InProcessProgram.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace {

using zund::testing::TemporaryDirectory;

class RollbackReplay : public shell_test::LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        resetStartupDefaults();
        g_inputLog = InputLog();
        RollbackOptions::s_published.store(&options);
        g_settings.runMode.store(kRunModeFrame);
    }
    void TearDown() override {
        RollbackOptions::s_published.store(nullptr);
        g_rollbackRecorder.reset();
        g_inputLog = InputLog();
        resetStartupDefaults();
        LoadTest::TearDown();
    }
    // One pass of the frame loop as the main loop makes it, without the poll and the display.
    bool frame() {
        if (g_rollbackRecorder->Update(input) != 0) return false;
        if (!g_settings.paused) {
            emu.RunFrame();
            g_inputLog.EndFrame();
        }
        rollbackFrameEnd();
        return true;
    }
    // Loads the picture-unit ports cartridge to record into `directory`, a snapshot every `period` frames.
    void loadForRecording(const TemporaryDirectory& directory, uint32_t period) {
        options.snapshotPeriod = period;
        options.outputDirectory = directory.Path().string();
        ASSERT_EQ(load(ppuPortsImage), 0) << output;
        g_settings.emu = &emu;
    }
    const std::vector<uint8_t> ppuPortsImage = shell_test::readBinary(PPUPORTS_IMAGE);
    RollbackOptions options;
    SdlInput input;  // no pad: no replay control is pressed
};

TEST_F(RollbackReplay, ReplayReachesTheRecordedMachine) {
    TemporaryDirectory directory;
    ASSERT_NO_FATAL_FAILURE(loadForRecording(directory, 60));
    ASSERT_EQ(startRollbackSession(1), 0);
    g_inputLog.Begin();
    std::vector<uint32_t> firstPicture(512 * 240), picture(512 * 240);
    for (int f = 0; f < 200; ++f) {
        if (f == 199) g_settings.runMode.store(kRunModeQuit);
        ASSERT_TRUE(frame());
        if (f == 0) emu.GetFrame(firstPicture.data());
    }
    const std::vector<uint8_t> recorded = shell_test::machineDigest();
    const std::vector<uint8_t> last = shell_test::readBinary((directory / "4.break").c_str());
    ASSERT_TRUE(statesaver::Read(1, *KMRDEmuCore::s_system, last.data(), uint32_t(last.size())));
    emu.Unload();
    g_rollbackRecorder.reset();
    g_settings.runMode.store(kRunModeFrame);

    ASSERT_EQ(load(ppuPortsImage), 0) << output;
    options.inputDirectory = directory.Path().string();
    g_settings.emu = &emu;
    ASSERT_EQ(startRollbackSession(2), 0);
    ASSERT_EQ(g_rollbackRecorder->count, 5u);
    emu.GetFrame(picture.data());
    EXPECT_EQ(picture, firstPicture) << "the replay shows the first picture of its segment, undamaged";
    const std::vector<uint8_t> start = shell_test::machineDigest();
    int frames = 0;
    while (!g_settings.paused && frames < 400) {
        ASSERT_TRUE(frame());
        if (!g_settings.paused) ++frames;
    }
    EXPECT_EQ(frames, 200) << "the four closed segments are played, then the final state pauses";
    EXPECT_EQ(g_rollbackRecorder->current, 4u);
    EXPECT_NE(shell_test::machineDigest(), start);
    EXPECT_EQ(shell_test::machineDigest(), recorded);
}

// The six snapshots are sized when the recorder is made: segment starts copy into them and allocate
// nothing, also once the ring has wrapped.
TEST_F(RollbackReplay, SnapshotsAreSizedWhenTheRecorderIsMade) {
    TemporaryDirectory directory;
    ASSERT_NO_FATAL_FAILURE(loadForRecording(directory, 5));
    ASSERT_EQ(startRollbackSession(1), 0);
    RollbackRecorder& recorder = *g_rollbackRecorder;
    std::vector<const uint8_t*> storage;
    for (const RollbackEntry& entry : recorder.ring) {
        ASSERT_FALSE(entry.snapshot.storage.empty());
        storage.push_back(entry.snapshot.storage.data());
    }
    g_inputLog.Begin();
    for (int f = 0; f < 40; ++f) ASSERT_TRUE(frame());
    ASSERT_EQ(recorder.count, RollbackRecorder::kRingSize) << "the ring has wrapped";
    for (size_t i = 0; i < RollbackRecorder::kRingSize; ++i) {
        EXPECT_TRUE(recorder.ring[i].snapshot.captured) << "entry " << i;
        EXPECT_EQ(recorder.ring[i].snapshot.storage.data(), storage[i]) << "entry " << i;
    }
}

// Without the memory for the snapshots the game runs without rollback, with one line in the log.
TEST_F(RollbackReplay, NoMemoryForTheSnapshotsTurnsRollbackOff) {
    TemporaryDirectory directory;
    ASSERT_NO_FATAL_FAILURE(loadForRecording(directory, 5));
    const auto reserve = rollbackseams::reserveSnapshot;
    static int reserved;
    reserved = 0;
    rollbackseams::reserveSnapshot = [](RollbackEntry&) { return ++reserved < 3; };
    testing::internal::CaptureStdout();
    const int32_t code = startRollbackSession(1);
    const std::string log = testing::internal::GetCapturedStdout();
    rollbackseams::reserveSnapshot = reserve;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(g_rollbackRecorder, nullptr);
    EXPECT_EQ(rollbackMode(), uint32_t(kRollbackIdle));
    EXPECT_EQ(log, "Rollback: no memory for the machine snapshots; the game runs without rollback\n");
    for (int f = 0; f < 10; ++f) {
        emu.RunFrame();
        rollbackFrameEnd();
    }
    EXPECT_TRUE(std::filesystem::is_empty(directory.Path())) << "nothing recorded";
}

// A resumed game is a replay with a battery-save file. Taken over by Start, the replay becomes the
// player's run: the game's later battery-RAM writes reach the file after the writer's idle frames and at
// the unload, while the replayed writes before the take-over reach neither the file nor the modified flag.
// sramtimes stores its frame number at $70:0000 in frames 32, 96, 160, ...
class ShellBatteryTakeover : public RollbackReplay {
protected:
    void TearDown() override {
        g_settings.sramFile.reset();
        RollbackReplay::TearDown();
    }
    uint16_t ramWord() const {
        const uint8_t* ram = KMRDEmuCore::s_system->cartridgeRam;
        return uint16_t(ram[0] | ram[1] << 8);
    }
    // The word the battery-save file holds at the start; 0xFFFF without a complete file.
    uint16_t fileWord() const {
        const std::vector<uint8_t> file = shell_test::readBinary(path.c_str());
        return file.size() == shell_test::kRamSize + 20 ? uint16_t(file[0] | file[1] << 8) : 0xFFFF;
    }
    // A frame of the loop with the writer settled after it.
    bool settledFrame() {
        const bool ran = frame();
        EXPECT_TRUE(waitForSramWriterIdle(60000));
        return ran;
    }
    bool runUntilRamHolds(uint16_t word) {
        for (int f = 0; f < 200 && ramWord() != word; ++f)
            if (!settledFrame()) return false;
        return ramWord() == word;
    }

    TemporaryDirectory directory;
    std::string path = directory / "s.sav";
};

TEST_F(ShellBatteryTakeover, WritesAfterTheTakeOverReachTheFile) {
    const std::vector<uint8_t> image = shell_test::readBinary(SRAMTIMES_IMAGE);
    const std::filesystem::path recording = directory.Path() / "recording";
    std::filesystem::create_directories(recording);
    options.snapshotPeriod = 60;
    options.outputDirectory = recording.string();
    ASSERT_EQ(load(image), 0) << output;
    g_settings.emu = &emu;
    ASSERT_EQ(startRollbackSession(1), 0);
    g_inputLog.Begin();
    for (int f = 0; f < 80; ++f) {
        if (f == 79) g_settings.runMode.store(kRunModeQuit);
        ASSERT_TRUE(frame());
    }
    emu.Unload();
    g_rollbackRecorder.reset();
    g_settings.runMode.store(kRunModeFrame);

    g_settings.sramFile = path;
    options.requestedMode.store(2);
    options.inputDirectory = recording.string();
    ASSERT_EQ(load(image), 0) << output;
    g_settings.emu = &emu;
    ASSERT_EQ(startRollbackSession(2), 0);
    ASSERT_TRUE(runUntilRamHolds(32)) << "the replay plays the game's first write";
    for (int f = 0; f < 10; ++f) ASSERT_TRUE(settledFrame());
    EXPECT_EQ(emu.IsSramModified(), 0);
    EXPECT_FALSE(std::filesystem::exists(path));

    constexpr int kStart = 6;
    input.rawButtons[input.rawCurrent][0][kStart] = 1;
    ASSERT_TRUE(settledFrame());
    input.rawButtons[input.rawCurrent][0][kStart] = 0;
    for (int f = 0; f < 100 && g_rollbackRecorder->mode == 2; ++f) ASSERT_TRUE(settledFrame());
    ASSERT_EQ(g_rollbackRecorder->mode, 1) << "Start's countdown ends in the take-over";

    ASSERT_TRUE(runUntilRamHolds(96));
    for (int f = 0; f < kSramIdleThreshold; ++f) ASSERT_TRUE(settledFrame());
    EXPECT_EQ(fileWord(), 96);
    ASSERT_TRUE(runUntilRamHolds(160));
    ASSERT_TRUE(settledFrame());
    EXPECT_EQ(fileWord(), 96) << "still within the idle frames";
    emu.Unload();
    EXPECT_EQ(fileWord(), 160);
}

// A record-mode start resumes the newest entry, and the battery-save file follows its RAM at once, not
// only at the game's next write: a later start without rollback data shows the resumed save. The
// recording runs with the file, as the supervisor starts games, so its states hold no pending change.
TEST_F(ShellBatteryTakeover, RecordStartWritesTheResumedRam) {
    const std::vector<uint8_t> image = shell_test::readBinary(SRAMTIMES_IMAGE);
    const std::filesystem::path recording = directory.Path() / "recording";
    std::filesystem::create_directories(recording);
    options.snapshotPeriod = 60;
    options.outputDirectory = recording.string();
    g_settings.sramFile = path;
    ASSERT_EQ(load(image), 0) << output;
    g_settings.emu = &emu;
    ASSERT_EQ(startRollbackSession(1), 0);
    g_inputLog.Begin();
    for (int f = 0; f < 80; ++f) {
        if (f == 79) g_settings.runMode.store(kRunModeQuit);
        ASSERT_TRUE(settledFrame());
    }
    ASSERT_EQ(ramWord(), 32) << "the recording ends between the game's writes of frames 32 and 96";
    ASSERT_EQ(fileWord(), 32);
    KMRD::System& system = *KMRDEmuCore::s_system;
    std::vector<uint8_t> other(system.cartridgeRam, system.cartridgeRam + system.cartridgeRamSize);
    const uint16_t title = emu.titleNumber;
    emu.Unload();
    g_rollbackRecorder.reset();
    g_settings.runMode.store(kRunModeFrame);
    // The file then holds another word, as a run without rollback data would leave it.
    other[0] = 0x34;
    other[1] = 0x12;
    ASSERT_TRUE(writeSramFileRotating(path, other.data(), uint32_t(other.size()), title, false));

    options.inputDirectory = recording.string();
    options.outputDirectory = (directory.Path() / "out").string();
    std::filesystem::create_directories(directory.Path() / "out");
    ASSERT_EQ(load(image), 0) << output;
    ASSERT_EQ(ramWord(), 0x1234) << "the load restores the file";
    g_settings.emu = &emu;
    ASSERT_EQ(startRollbackSession(1), 0);
    ASSERT_EQ(ramWord(), 32) << "the record start resumes the newest entry";
    for (int f = 0; f < 3; ++f) ASSERT_TRUE(settledFrame());
    EXPECT_EQ(ramWord(), 32) << "no game write in these frames";
    EXPECT_EQ(fileWord(), 32);
}

// The program records a played pad log into a rollback directory; the same program, started on that
// directory in replay mode, runs its frame loop (input injection, segment steps, the overlay drawn
// over every present) through all recorded frames and stands where the recording ended.
TEST(rollback_replay_program, ReplayStandsWhereTheRecordingEnded) {
    TemporaryDirectory directory;
    std::string text = InputLog::kHeaderLine;
    for (int f = 0; f < 150; ++f)
        text += (f % 9 == 0 ? "V" + std::to_string((f * 37) % 4096 & ~15) : std::string()) + "_";
    shell_test::writeBytes(directory / "run.inputs", std::vector<uint8_t>(text.begin(), text.end()));
    std::filesystem::create_directories(directory / "out");
    const shell_test::ProgramRun recording = shell_test::runProgram(
        {"-rom", PADECHO_IMAGE, "-replay", directory / "run.inputs", "-rollback-mode", "1",
         "-rollback-snapshot-period", "60", "-rollback-output-dir", directory / "out", "-no-audio",
         "-no-cpurender"});
    ASSERT_EQ(recording.exitStatus, 0) << recording.output;
    uint32_t total = 0, pairs = 0;
    for (; std::filesystem::exists(directory / ("out/" + std::to_string(pairs) + ".inputs")); ++pairs) {
        const std::string name = "out/" + std::to_string(pairs) + ".inputs";
        const std::string segment = shell_test::readText(directory / name);
        std::smatch match;
        ASSERT_TRUE(std::regex_search(segment, match, std::regex("\\(frame (\\d+)\\)\n$"))) << segment;
        total += uint32_t(std::stoul(match[1]));
    }
    ASSERT_EQ(pairs, 3u) << "150 frames and the quit frame in 60-frame segments";
    const std::vector<uint8_t> last = shell_test::readBinary((directory / "out/3.break").c_str());

    // The replay, in this process so that the machine can be looked at before the teardown.
    shell_test::InProcessProgram program({"-rom", PADECHO_IMAGE, "-rollback-mode", "2", "-rollback-input-dir",
                                          directory / "out", "-during-frames", std::to_string(total),
                                          "--rollback-ui", VIDEO_ATLAS_FIXTURES, "-no-audio",
                                          "-no-cpurender"});
    ASSERT_EQ(program.Start(), 0);
    EXPECT_EQ(program.Run(), 0);
    ASSERT_NE(g_rollbackRecorder, nullptr);
    EXPECT_EQ(g_rollbackRecorder->count, 4u);
    EXPECT_EQ(g_rollbackRecorder->GetPlaybackFrame(), total);
    ASSERT_NE(KMRDEmuCore::s_system, nullptr);
    const std::vector<uint8_t> replayed = shell_test::machineDigest();
    ASSERT_TRUE(statesaver::Load(*KMRDEmuCore::s_system, last.data(), uint32_t(last.size()), 0));
    EXPECT_EQ(replayed, shell_test::machineDigest()) << "the replayed machine equals the recording's final state";
    program.Finish();
    EXPECT_EQ(g_rollbackRecorder, nullptr);
}

// The replay controls against a ring of five 60-frame segments (the last the final state); states
// load through a seam that only counts.
class RollbackControls : public ::testing::Test {
protected:
    void SetUp() override {
        resetStartupDefaults();
        previousLoad = rollbackseams::loadState;
        previousCapture = rollbackseams::captureSnapshot;
        rollbackseams::loadState = [](const ByteBuffer&) { return true; };
        rollbackseams::captureSnapshot = [](RollbackEntry&) {};
        for (int i = 0; i < 5; ++i) recorder.NextEntry().frames = i < 4 ? 60 : 0;
        recorder.snapshotPeriod = 60;
        recorder.mode = 2;
    }
    void TearDown() override {
        rollbackseams::loadState = previousLoad;
        rollbackseams::captureSnapshot = previousCapture;
        resetStartupDefaults();
    }
    // One Update with `button` down now and `held` down in the poll before.
    int32_t press(int button, bool held = false) {
        input.rawButtons[input.rawCurrent][0][button] = 1;
        input.rawButtons[input.rawCurrent ^ 1][0][button] = held ? 1 : 0;
        const int32_t result = recorder.Update(input);
        input.rawButtons[input.rawCurrent][0][button] = 0;
        input.rawButtons[input.rawCurrent ^ 1][0][button] = 0;
        return result;
    }
    bool (*previousLoad)(const ByteBuffer&) = nullptr;
    void (*previousCapture)(RollbackEntry&) = nullptr;
    RollbackRecorder recorder;
    SdlInput input;
};

constexpr int kB = 1, kY = 3, kBack = 4, kStart = 6, kLeft = 9, kRight = 10;

TEST_F(RollbackControls, SeeksByButton) {
    struct Row {
        const char* what;
        int button;
        bool held;
        uint32_t current;
        int32_t frameCount;
        bool paused;
        float repeat;
        uint32_t expected;
    } rows[] = {
        {"back at frame 0 of a middle segment", kBack, false, 2, 0, false, 0, 2},
        {"back inside a segment: its start", kBack, false, 2, 30, false, 0, 2},
        {"back at the final state", kBack, false, 4, 0, false, 0, 3},
        {"left shoulder playing, 50 frames into segment 3", kLeft, false, 3, 50, false, 0, 1},
        {"left shoulder paused at a segment start", kLeft, false, 3, 0, true, 0, 2},
        {"left shoulder at the very start", kLeft, false, 0, 0, false, 0, 0},
        {"right shoulder", kRight, false, 1, 10, false, 0, 2},
        {"right shoulder held, too soon", kRight, true, 1, 10, false, 0.3f, 1},
        {"right shoulder held past the repeat time", kRight, true, 1, 10, false, 0.4f, 2},
        {"right shoulder at the final state", kRight, false, 4, 0, false, 0, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        recorder.current = row.current;
        recorder.log.frameCount = row.frameCount;
        recorder.paused = row.paused;
        recorder.overlay.forwardRepeatTime = recorder.overlay.backRepeatTime = row.repeat;
        g_settings.paused = 0;
        ASSERT_EQ(press(row.button, row.held), 0);
        EXPECT_EQ(recorder.current, row.expected);
    }
}

TEST_F(RollbackControls, PauseTakeOverAndQuit) {
    recorder.current = 1;
    press(kY);
    EXPECT_TRUE(recorder.paused);
    EXPECT_EQ(g_settings.paused, 1);
    press(kY);
    EXPECT_FALSE(recorder.paused);

    press(kStart);
    EXPECT_TRUE(recorder.takeOverPending);
    for (int f = 0; f < 59; ++f) recorder.Update(input);
    EXPECT_EQ(recorder.mode, 2);
    recorder.Update(input);
    EXPECT_EQ(recorder.mode, 1) << "the 60th frame takes over";
    EXPECT_EQ(recorder.count, 2u) << "appending: the entries after the current one are dropped";
    EXPECT_EQ(g_settings.paused, 0);

    recorder.mode = 2;
    g_settings.runMode.store(kRunModeFrame);
    press(kB);
    for (int f = 0; f < 9; ++f) recorder.Update(input);
    EXPECT_EQ(g_settings.runMode.load(), kRunModeFrame);
    recorder.Update(input);
    EXPECT_EQ(g_settings.runMode.load(), kRunModeQuit);
}

TEST_F(RollbackControls, InvalidSegmentEndsTheReplay) {
    recorder.EntryAt(1).inputsInvalid = true;
    recorder.current = 0;
    recorder.log.frameCount = 60;
    EXPECT_EQ(recorder.Update(input), 4);
}

} // namespace
