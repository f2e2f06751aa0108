// The frame loop with a test emulator object: frame counts, mute switching, exit statuses,
// descriptors, screenshots and the prepare step's per-title choices and geometry.
#include <atomic>
#include <cstring>
#include <stb_image.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "emulator/apu/AudioOutput.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/Startup.h"
#include "emulator/shell/tests/ShellTestSupport.h"
#include "emulator/video/SdlDisplay.h"

namespace shell_test {
namespace {

// An emulator object that counts frames, records mute calls and fills a pattern.
class TestEmu : public Emu {
public:
    // Load hands this value back; with 80 the loop must end with exit status 80 before any frame
    // runs and before any transition is written.
    int32_t loadResult = 0;
    int runFrames = 0;
    // Counts presents; the render-thread tests use it to show that a present did or did not reach
    // the emulator.
    int getFrames = 0;
    // Holds each SetAudioMuted flag in call order, so a test can check both the values and that a
    // repeated mode made no call.
    std::vector<int32_t> mutes;

    // Keeps the low 24 bits of the mixed index, so alpha is always 0; index 0 gives 0, which the
    // screenshot test expects to read back as 0xFF000000.
    static uint32_t pattern(size_t i) { return uint32_t(i * 2654435761u) & 0x00FFFFFFu; }  // alpha 0

    int32_t Load(const uint8_t*, uint32_t, KMRD_controller*) override { return loadResult; }
    void Unload() override {}
    void RunFrame() override { ++runFrames; }
    void Reset() override {}
    // Always writes 256 × 224 = 57344 pixels to match GetScreenSize, so the caller's buffer must
    // hold at least that many.
    void GetFrame(uint32_t* pixels) override {
        ++getFrames;
        for (size_t i = 0; i < 256 * 224; ++i) pixels[i] = pattern(i);
    }
    uint32_t LoadData(int32_t, const uint8_t*, uint32_t, int32_t, uint32_t*) override { return 0; }
    uint32_t SaveData(int32_t, uint8_t*, uint32_t, int32_t) override { return 0; }
    void CaptureSnapshot(void*) override {}
    uint32_t WriteSnapshotState(void*, uint8_t*, uint32_t) override { return 0; }
    uint32_t WriteState(uint8_t*, uint32_t) override { return 0; }
    bool IsStateSaverData(const uint8_t*, uint32_t) override { return false; }
    int32_t VerifyStateSaverData(const uint8_t*, uint32_t) override { return 0; }
    bool LoadStateSaverData(const uint8_t*, uint32_t, int32_t) override { return false; }
    void Unused15(int32_t) override {}
    int32_t GetScreenSize(int32_t* width, int32_t* height) override {
        *width = 256;
        *height = 224;
        return 256;
    }
    void SetAudioMuted(int32_t flag) override { mutes.push_back(flag); }
    uint8_t IsSramModified() override { return 0; }
    int32_t Unused19(int32_t) override { return 0; }
    void ApplyFlashingFilter() override {}
    int32_t Unused21(int32_t) override { return 0; }
    int32_t Unused22(int32_t) override { return 0; }
    void Unused23(int32_t) override {}
    void SetWriteCallback(void (*)(void*, int32_t), void*) override {}
};

// Reads until the non-blocking eventfd would block; in semaphore mode each read yields 1, so the
// sum is the number of pending writes and the counter ends at zero.
uint64_t drain(int descriptor) {
    uint64_t total = 0;
    eventfd_t value = 0;
    while (eventfd_read(descriptor, &value) == 0) total += value;
    return total;
}

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override {
        resetStartupDefaults();
        g_settings.emu = &emu;
        // Semaphore mode lets drain count writes one by one, and non-blocking lets it stop at zero
        // instead of hanging.
        start = eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
        finish = eventfd(0, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
        g_gamescreen.startTransitionFd = start;
        g_gamescreen.finishTransitionFd = finish;
        // requestSem starts empty, so no present is asked for yet; doneSem starts at 1, so the
        // first request need not wait for an earlier present.
        g_gamescreen.requestSem = SDL_CreateSemaphore(0);
        g_gamescreen.doneSem = SDL_CreateSemaphore(1);
    }
    void TearDown() override {
        // Runs before the descriptors are closed, so nothing started by the loop still uses them.
        teardownEmulator();
        close(start);
        close(finish);
        // emu is a member that dies with the fixture, so the global must not keep pointing at it.
        g_settings.emu = nullptr;
        resetStartupDefaults();
    }

    TestEmu emu;
    TemporaryDirectory directory;
    int start = -1;
    int finish = -1;
};

TEST_F(MainLoop, Runs) {
    struct Row {
        const char* name;
        // This is the frame limit; in the resume row with -re, 3 counted frames plus the resume's
        // own frame give 4.
        int32_t duringFrames;
        int32_t loadResult;
        bool lowLatency;
        int expectedFrames;
        int32_t expectedStatus;
        uint64_t expectedTransitionWrites;
        bool resume = false;
        bool playAllInTurn = false;
    };
    // Without -re, an unreadable resume file ends the run with status -3 before any frame or
    // transition.
    const Row rows[] = {
        {"three frames, low latency", 3, 0, true, 3, 0, 1},
        {"three frames, render thread", 3, 0, false, 3, 0, 1},
        {"a load result of 80", 3, 80, true, 0, 80, 0},
        // A resume runs one frame of its own before the counted ones.
        {"unreadable resume file with -re", 3, 0, true, 4, 0, 1, true, true},
        {"unreadable resume file", 3, 0, true, 0, -3, 0, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One test covers all rows, so each row rebuilds the fixture by hand to get fresh
        // descriptors and defaults.
        TearDown();
        SetUp();
        emu.loadResult = row.loadResult;
        g_settings.duringFrames = row.duringFrames;
        g_settings.screenshotPath = directory / "shot.png";
        g_settings.saveTimePath = directory / "time";
        g_gamescreen.lowLatency = row.lowLatency;
        g_gamescreen.lowLatencyExplicit = true;
        // With -1 there is no wait descriptor to read before the first present.
        g_gamescreen.waitTransitionFd = -1;
        if (row.resume) g_settings.resumePath = directory / "missing.state";
        g_settings.playAllInTurn = row.playAllInTurn;
        runMainLoop();
        EXPECT_EQ(g_settings.exitStatus, row.expectedStatus);
        EXPECT_EQ(emu.runFrames, row.expectedFrames);
        // A run that reaches its frames writes exactly one start and one finish transition; runs
        // that stop earlier write none.
        EXPECT_EQ(drain(start), row.expectedTransitionWrites);
        EXPECT_EQ(drain(finish), row.expectedTransitionWrites);
        // The frame limit skips every quit step: no screenshot, no play-time file.
        EXPECT_FALSE(std::filesystem::exists(directory / "shot.png"));
        EXPECT_FALSE(std::filesystem::exists(directory / "time"));
        // Resets the counters and mutes for the next row; g_settings.emu still points at this same
        // member.
        emu = TestEmu();
    }
}

// The frame after a resume runs even while paused, and leaves the pause and the mute as they were.
TEST_F(MainLoop, FirstFrameAfterAResumeRunsWhilePaused) {
    // Records the pause flag seen by each frame, then clears the mute and asks to quit, so only
    // one frame runs.
    struct RecordingEmu : TestEmu {
        std::vector<uint8_t> pausedDuringFrames;
        void RunFrame() override {
            ++runFrames;
            pausedDuringFrames.push_back(g_settings.paused);
            // Cleared inside the frame so the test can show the loop puts the mute back
            // afterwards.
            AudioOutput::s_output.muted = 0;
            requestQuit();
        }
    } recording;
    g_settings.emu = &recording;
    g_settings.resumePath = directory / "missing.state";
    g_settings.playAllInTurn = true;
    g_settings.paused = 1;
    g_gamescreen.lowLatency = true;
    g_gamescreen.lowLatencyExplicit = true;
    g_gamescreen.waitTransitionFd = -1;
    runMainLoop();
    EXPECT_EQ(g_settings.exitStatus, 0);
    // The single frame saw paused as 0, even though paused was 1 before the loop and is 1 again
    // after it.
    EXPECT_EQ(recording.pausedDuringFrames, std::vector<uint8_t>{0});
    EXPECT_EQ(g_settings.paused, 1);
    EXPECT_EQ(AudioOutput::s_output.muted, 1);
    // Joins anything still using `recording` while it lives, then points the global back at the
    // fixture's emulator for TearDown.
    teardownEmulator();
    g_settings.emu = &emu;
}

TEST_F(MainLoop, QuitWritesScreenshotAndPlayTime) {
    g_settings.screenshotPath = directory / "shot.png";
    g_settings.saveTimePath = directory / "time";
    g_settings.playTimeSeconds = 41;
    // The chained assignment sets both flags to true.
    g_gamescreen.lowLatency = g_gamescreen.lowLatencyExplicit = true;
    // Quit from inside the third frame, as the input poll would.
    struct QuittingEmu : TestEmu {
        void RunFrame() override {
            // Quitting from within a frame makes the loop finish through its quit steps, unlike
            // the frame limit in Runs.
            if (++runFrames == 3) requestQuit();
        }
    } quitting;
    g_settings.emu = &quitting;
    runMainLoop();
    EXPECT_EQ(g_settings.exitStatus, 0);
    EXPECT_EQ(quitting.runFrames, 3);
    EXPECT_EQ(drain(start), 1u);
    EXPECT_EQ(drain(finish), 1u);
    // Play time only grows from the 41 it started with, so the file must hold at least 41.
    EXPECT_GE(std::stoul(readText(directory / "time")), 41u);
    int width = 0, height = 0, channels = 0;
    // Four channels are requested whatever the file holds, so each pixel is exactly 4 bytes.
    uint8_t* pixels = stbi_load((directory / "shot.png").c_str(), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 224);
    size_t mismatches = 0;
    for (size_t i = 0; i < size_t(width * height); ++i) {
        // Each pixel, read as a native uint32_t, must equal the emulator's value with alpha forced
        // to 0xFF.
        uint32_t expected = TestEmu::pattern(i) | 0xFF000000u;
        uint32_t actual;
        std::memcpy(&actual, pixels + i * 4, 4);
        mismatches += actual != expected;
    }
    EXPECT_EQ(mismatches, 0u);
    stbi_image_free(pixels);
    g_settings.emu = &emu;
}

// Prepare to frame records 0 and frame to quit records 1; the first prepare and the repeated frame
// record nothing, and the last call leaves quit in place.
TEST_F(MainLoop, MuteFollowsFrameMode) {
    setRunMode(kRunModePrepare);
    setRunMode(kRunModeFrame);
    setRunMode(kRunModeFrame);  // unchanged: no call
    setRunMode(kRunModeQuit);
    setRunMode(kRunModeFrame);  // quitting cannot be undone
    EXPECT_EQ(emu.mutes, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(g_settings.runMode.load(), kRunModeQuit);
}

TEST_F(MainLoop, RenderThreadStopsWithoutPresent) {
    g_gamescreen.emu = &emu;
    // running is set and then cleared before the wake-up, so the thread must leave without calling
    // GetFrame and without marking graphics ready.
    g_gamescreen.running.store(true);
    SDL_Thread* thread = SDL_CreateThread(SdlDisplay::RenderThreadMain, "RendererSdlDisplay", &g_gamescreen);
    g_gamescreen.running.store(false);
    g_gamescreen.frameBufferBytes = 0;
    // Wakes the thread from its wait on requestSem so it can see that running is false.
    SDL_SemPost(g_gamescreen.requestSem);
    SDL_WaitThread(thread, nullptr);
    EXPECT_EQ(emu.getFrames, 0);
    EXPECT_FALSE(g_gamescreen.graphicsReady.load());
}

TEST_F(MainLoop, NeverTwoPresentsInFlight) {
    // Presents run on the render thread and take a while; the loop may only post the next request once
    // the previous present is done, so no present overlaps another and no request queues behind one.
    struct SlowPresentEmu : TestEmu {
        std::atomic<int> inFlight{0};
        std::atomic<int> overlaps{0};
        std::atomic<int> queuedRequests{0};
        std::atomic<int> presents{0};
        int semaphoreFaults = 0;
        void RunFrame() override {
            ++runFrames;
            // A value above 1 on either semaphore means a post was made twice without being
            // consumed.
            if (SDL_SemValue(g_gamescreen.requestSem) > 1 || SDL_SemValue(g_gamescreen.doneSem) > 1)
                ++semaphoreFaults;
        }
        void GetFrame(uint32_t* pixels) override {
            // fetch_add returns the earlier count, so any non-zero value means another present is
            // still running.
            if (inFlight.fetch_add(1) != 0) ++overlaps;
            // The teardown's wake-up (posted after `running` is cleared) may meet the last present.
            if (SDL_SemValue(g_gamescreen.requestSem) != 0 && g_gamescreen.running.load()) ++queuedRequests;
            // The 2 ms delay widens the window in which an early post or overlap would show.
            SDL_Delay(2);
            TestEmu::GetFrame(pixels);
            ++presents;
            inFlight.fetch_sub(1);
        }
    } slow;
    g_settings.emu = &slow;
    // Twenty frames on the render thread, ended by the frame limit.
    g_settings.duringFrames = 20;
    g_gamescreen.lowLatency = false;
    g_gamescreen.lowLatencyExplicit = true;
    runMainLoop();
    teardownEmulator();  // joins the render thread while `slow` still lives
    EXPECT_EQ(g_settings.exitStatus, 0);
    EXPECT_EQ(slow.runFrames, 20);
    EXPECT_GE(slow.presents.load(), 19);  // the last request may still be pending at the frame limit
    EXPECT_EQ(slow.overlaps.load(), 0);
    EXPECT_EQ(slow.queuedRequests.load(), 0);
    EXPECT_EQ(slow.semaphoreFaults, 0);
    g_settings.emu = &emu;
}

TEST_F(MainLoop, WaitDescriptorReadOnceBeforeTheFirstPresent) {
    // Semaphore mode with a start value of 2 lets each read take one; two presents must leave
    // exactly one.
    const int wait = eventfd(2, EFD_SEMAPHORE | EFD_NONBLOCK | EFD_CLOEXEC);
    std::vector<uint32_t> buffer(256 * 256);
    g_gamescreen.emu = &emu;
    g_gamescreen.frameBuffer = nullptr;
    g_gamescreen.waitTransitionFd = wait;
    g_gamescreen.PresentFrame();
    g_gamescreen.PresentFrame();
    EXPECT_EQ(drain(wait), 1u);  // two were there, one was read
    close(wait);
    g_gamescreen.waitTransitionFd = -1;
}

TEST(PrepareChoices, FlashFilterAndLatencyByTitle) {
    // Numbers with no listed choice, such as 4000, get mode 0; among those tried, only 4255 keeps
    // low latency off.
    EXPECT_EQ(titleFlashFilterMode(4139), 5);
    EXPECT_EQ(titleFlashFilterMode(4255), 5);
    EXPECT_EQ(titleFlashFilterMode(4496), -1);
    EXPECT_EQ(titleFlashFilterMode(4206), 3);
    EXPECT_EQ(titleFlashFilterMode(4000), 0);
    EXPECT_TRUE(titleKeepsLowLatencyOff(4255));
    EXPECT_FALSE(titleKeepsLowLatencyOff(4139));
    EXPECT_FALSE(titleKeepsLowLatencyOff(4496));
}

TEST(PrepareChoices, Viewports) {
    struct Row {
        int32_t filter;
        bool pixelPerfect;
        int32_t widthFactor;
        int32_t lines;
        int32_t viewport[4];
    };
    // Viewports are x, y, width, height centred in 1280 × 720; for example, 239 lines give a
    // height of 3·239 = 717 and a width of 3·256·256/239 = 822, so x = (1280 − 822)/2 = 229 and y
    // = 1.
    const Row rows[] = {
        {1, false, 1, 224, {201, 24, 877, 672}},
        {1, true, 1, 224, {256, 24, 768, 672}},
        {3, false, 1, 224, {170, 0, 940, 720}},
        {1, false, 1, 239, {(1280 - 3 * 239 * 256 * 256 / (239 * 239)) / 2, (720 - 717) / 2,
                            3 * 239 * 256 * 256 / (239 * 239), 717}},
        {1, false, 2, 224, {201, 24, 877, 672}},
    };
    for (const Row& row : rows) {
        resetStartupDefaults();
        g_gamescreen.filter = row.filter;
        g_gamescreen.pixelPerfect = row.pixelPerfect;
        computeGeometry(row.widthFactor, row.lines);
        EXPECT_EQ(std::vector<int32_t>(g_gamescreen.viewport, g_gamescreen.viewport + 4),
                  std::vector<int32_t>(row.viewport, row.viewport + 4))
            << "filter " << row.filter << " pixel-perfect " << row.pixelPerfect << " factor " << row.widthFactor
            << " lines " << row.lines;
        // Only the source rectangle widens with the width factor (256 becomes 512); the viewport
        // stays the same.
        EXPECT_EQ(g_gamescreen.sourceRect[2], 256 * row.widthFactor);
        EXPECT_EQ(g_gamescreen.sourceRect[3], row.lines);
    }
    resetStartupDefaults();
}

} // namespace
} // namespace shell_test
