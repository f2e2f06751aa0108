// The replay controls played on an SDL virtual pad, frame by frame as the frame loop runs them: the
// recorder's step, the input poll, the frame's count and a present of the overlay (which advances the
// seek timers). States load through a seam that only says yes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/Startup.h"
#include "emulator/shell/input/PollInput.h"
#include "emulator/shell/input/VelquorianController.h"
#include "emulator/shell/input/tests/TestEmu.h"
#include "emulator/shell/rollback/RollbackRecorder.h"

namespace rollback_pad_test {
namespace {

// Counts state loads, one per seek that lands; the stub still returns true.
int s_loads = 0;

// Five 60-frame segments, the fourth (age 3) the final state's predecessor; age 4 is the final state.
class RollbackPad : public ::testing::Test {
public:
    // Stubs the keyboard and the seams, then attaches a virtual SDL pad with every controller
    // button; the first loop frame's poll opens it.
    void SetUp() override {
        resetStartupDefaults();
        std::memset(input_test::s_keys, 0, sizeof input_test::s_keys);
        previousKeys = keyboardState;
        keyboardState = input_test::testKeys;
        previousLoad = rollbackseams::loadState;
        previousCapture = rollbackseams::captureSnapshot;
        rollbackseams::loadState = [](const ByteBuffer&) { return ++s_loads != 0; };
        rollbackseams::captureSnapshot = [](RollbackEntry&) {};
        g_settings.emu = &emu;
        g_settings.runMode.store(kRunModeFrame);
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "replay pad";
        device = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(device, 0) << SDL_GetError();
        newRing();
        frames(1); // the pad arrives in slot 0
        ASSERT_NE(controller.gameControllers[0], nullptr);
    }
    void TearDown() override {
        recorder.reset();
        controller.CloseAll();
        SDL_JoystickDetachVirtual(device);
        SDL_Quit();
        rollbackseams::loadState = previousLoad;
        rollbackseams::captureSnapshot = previousCapture;
        keyboardState = previousKeys;
        resetStartupDefaults();
    }
    // Replaces the recorder so each scenario starts on a fresh ring in replay mode (2). The
    // 0-frame fifth entry is the final state.
    void newRing() {
        recorder = std::make_unique<RollbackRecorder>();
        for (int i = 0; i < 5; ++i)
            recorder->NextEntry().frames = i < 4 ? 60 : 0;
        recorder->snapshotPeriod = 60;
        recorder->mode = 2;
    }
    // Takes effect at the next SDL_GameControllerUpdate inside frames.
    void hold(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(SDL_GameControllerGetJoystick(controller.gameControllers[0]), button,
                                     down);
    }
    // n frames of the loop; false when the recorder's step failed.
    bool frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The recorder's step runs before the poll, so it acts on the previous frame's
            // buttons: in tap, the press is seen on the second frame.
            if (recorder->Update(controller) != 0) return false;
            SDL_GameControllerUpdate();
            pollInput(controller);
            // The log counts a frame only while the game runs, as in the frame loop.
            if (!g_settings.paused) recorder->log.EndFrame();
            SpriteList sprites;
            drawRollbackUi(sprites, recorder->overlay);
        }
        return true;
    }
    // A press: down for one frame, then up.
    bool tap(SDL_GameControllerButton button) {
        hold(button, true);
        if (!frames(1)) return false;
        hold(button, false);
        return frames(1);
    }
    // Places the replay at an entry and a frame within it.
    void at(uint32_t current, int32_t frameCount) {
        recorder->current = current;
        recorder->log.frameCount = frameCount;
    }

    input_test::TestEmu emu;
    velquorian_controller controller;
    std::unique_ptr<RollbackRecorder> recorder;
    int device = -1;
    const uint8_t* (*previousKeys)() = nullptr;
    bool (*previousLoad)(const ByteBuffer&) = nullptr;
    void (*previousCapture)(RollbackEntry&) = nullptr;
};

// Each row checks the resulting entry, the number of loads, the recorder's mode and the run mode.
TEST_F(RollbackPad, Scenarios) {
    struct Row {
        const char* what;
        std::function<void(RollbackPad&)> run;
        uint32_t current;
        int loads;
        int32_t mode;
        int32_t runMode;
    };
    const Row rows[] = {
        {"Back at frame 0 of a middle segment does nothing",
         [](RollbackPad& t) {
             t.at(2, 0);
             g_settings.paused = 1; // stays at frame 0
             EXPECT_TRUE(t.tap(SDL_CONTROLLER_BUTTON_BACK));
         },
         2, 0, 2, kRunModeFrame},
        {"Back at the final entry goes back one",
         [](RollbackPad& t) {
             // At entry 4's first frame, Back lands on entry 3 with one load.
             t.at(4, 0);
             EXPECT_TRUE(t.tap(SDL_CONTROLLER_BUTTON_BACK));
         },
         3, 1, 2, kRunModeFrame},
        {"the left shoulder, playing, 50 frames into segment 3 goes to segment 1",
         [](RollbackPad& t) {
             // Playing about 50 frames into entry 3, the left shoulder steps back past at least
             // 120 frames: 110 at entry 2, then 170 at entry 1, with one load.
             t.at(3, 50);
             EXPECT_TRUE(t.tap(SDL_CONTROLLER_BUTTON_LEFTSHOULDER));
         },
         1, 1, 2, kRunModeFrame},
        {"a held right shoulder seeks again after 0.35 s of presents",
         [](RollbackPad& t) {
             // Paused, so only seeks move the replay: the press lands on entry 1, and the held
             // button repeats once to entry 2, for two loads.
             t.at(0, 0);
             g_settings.paused = 1;
             t.recorder->paused = true;
             t.hold(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
             EXPECT_TRUE(t.frames(2));
             EXPECT_EQ(t.recorder->current, 1u) << "the press";
             EXPECT_TRUE(t.frames(19));
             EXPECT_EQ(t.recorder->current, 1u) << "0.33 s later: no repeat yet";
             EXPECT_TRUE(t.frames(2));
             t.hold(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
             EXPECT_TRUE(t.frames(1));
         },
         2, 2, 2, kRunModeFrame},
        {"Start takes over 60 frames later",
         [](RollbackPad& t) {
             // The take-over at entry 1 loads nothing and leaves the recorder in mode 1.
             t.at(1, 10);
             EXPECT_TRUE(t.tap(SDL_CONTROLLER_BUTTON_START));
             EXPECT_TRUE(t.frames(59));
             EXPECT_EQ(t.recorder->mode, 2) << "still counting down";
             EXPECT_TRUE(t.frames(1));
         },
         1, 0, 1, kRunModeFrame},
        {"B quits 10 frames later",
         [](RollbackPad& t) {
             // B arms a 10-frame countdown, after which the run mode becomes quit while the
             // recorder stays in mode 2.
             t.at(1, 10);
             EXPECT_TRUE(t.tap(SDL_CONTROLLER_BUTTON_B));
             EXPECT_TRUE(t.frames(9));
             EXPECT_EQ(g_settings.runMode.load(), kRunModeFrame);
             EXPECT_TRUE(t.frames(1));
         },
         1, 0, 2, kRunModeQuit},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets a fresh ring and unpaused, frame-run settings.
        newRing();
        g_settings.paused = 0;
        g_settings.runMode.store(kRunModeFrame);
        s_loads = 0;
        row.run(*this);
        EXPECT_EQ(recorder->current, row.current);
        EXPECT_EQ(s_loads, row.loads);
        EXPECT_EQ(recorder->mode, row.mode);
        EXPECT_EQ(g_settings.runMode.load(), row.runMode);
    }
}

// Taking over at frame 0 of a segment whose predecessor is shorter than the period continues the
// predecessor's text.
TEST_F(RollbackPad, TakeOverAfterAShortSegmentContinuesIt) {
    // A 40-frame segment's text: the header, a V value, one underscore per frame, then its total
    // line.
    const std::string text =
        std::string(InputLog::kHeaderLine) + "V16" + std::string(40, '_') + "\n# Total 0m00s (frame 40)\n";
    RollbackEntry& shortOne = recorder->EntryAt(1);
    ASSERT_EQ(shortOne.inputs.Resize(uint32_t(text.size())), zund::kResultSuccess);
    std::memcpy(shortOne.inputs.data(), text.data(), text.size());
    // Shorter than the 60-frame period.
    shortOne.frames = 40;
    // Standing at frame 0 of entry 2 makes the take-over append to entry 1's text.
    ASSERT_TRUE(recorder->SeekTo(2));
    recorder->paused = true; // standing at the segment's first frame
    g_settings.paused = 1;
    ASSERT_TRUE(tap(SDL_CONTROLLER_BUTTON_START));
    // Sixty more frames finish Start's countdown.
    ASSERT_TRUE(frames(60));
    EXPECT_EQ(recorder->mode, 1);
    EXPECT_EQ(recorder->count, 2u) << "segment 2 and later are gone, 1 is open again";
    EXPECT_EQ(recorder->current, 1u);
    EXPECT_EQ(recorder->log.frameCount, 41) << "its 40 frames and the take-over's own frame, recorded";
    EXPECT_EQ(recorder->log.mode, InputLog::kRecord);
    const std::string continued(recorder->log.Text());
    // rfind at position 0 checks that the text begins with the predecessor's frames.
    EXPECT_EQ(continued.rfind(std::string(InputLog::kHeaderLine) + "V16" + std::string(40, '_'), 0), 0u)
        << continued;
}

} // namespace
} // namespace rollback_pad_test
