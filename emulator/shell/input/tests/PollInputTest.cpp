// The input poll with SDL virtual pads (dummy video driver): hot-plug into slots, the reset hold, the
// hot keys, pause, the mapping files and the non-pad channels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/tests/TemporaryDirectory.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/Startup.h"
#include "emulator/shell/input/InputSeams.h"
#include "emulator/shell/input/PollInput.h"
#include "emulator/shell/input/VelquorianController.h"
#include "emulator/shell/input/tests/TestEmu.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace {

using input_test::TestEmu;
using zund::testing::TemporaryDirectory;

using input_test::s_keys;
using input_test::testKeys;
// Holds the keyboardState function found before the tests replaced it with testKeys, so TearDown
// can put it back.
const uint8_t* (*s_sdlKeys)() = nullptr;

std::vector<std::string> s_logLines;
// Collects SDL log messages so the mapping tests can count the 'loaded' lines.
void captureLog(void*, int, SDL_LogPriority, const char* message) { s_logLines.emplace_back(message); }

class PollInput : public ::testing::Test {
public:
    void SetUp() override {
        resetStartupDefaults();
        std::memset(s_keys, 0, sizeof s_keys);
        // The function is saved only when it is not already testKeys, so a second SetUp without
        // TearDown cannot overwrite the saved original.
        if (keyboardState != testKeys) s_sdlKeys = keyboardState;
        keyboardState = testKeys;
        // Clears the globals that pollInput and earlier tests write, so each test starts with no
        // log and zero counters.
        g_inputLog = InputLog();
        screenshotCounter = 0;
        saveCounter = 0;
        // Hints must be set before SDL_Init to apply to it.
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
        // pollInput reaches the emulator through g_settings.emu, so resets and mutes land in this
        // TestEmu's counters; the frame run mode lets the quit cases see a change.
        emu = TestEmu();
        g_settings.emu = &emu;
        g_settings.runMode.store(kRunModeFrame);
    }
    void TearDown() override {
        // Controllers are closed before their virtual joysticks are detached and SDL is shut down.
        controller.CloseAll();
        for (int index : attached) SDL_JoystickDetachVirtual(index);
        attached.clear();
        SDL_Quit();
        keyboardState = s_sdlKeys;
        resetStartupDefaults();
        g_inputLog = InputLog();
        // Undoes the log capture that the mapping tests install.
        SDL_LogSetOutputFunction(previousOutput, nullptr);
    }

    // A virtual game controller; returns its joystick instance id.
    SDL_JoystickID attach(const char* name) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        // SDL requires the version field; the game-controller type and a full button count let the
        // pad open as a game controller with every button.
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        // Device indices are kept for TearDown's detach; tests also index this vector, so attach
        // order matters.
        attached.push_back(index);
        return SDL_JoystickGetDeviceInstanceID(index);
    }
    void press(int slot, std::initializer_list<SDL_GameControllerButton> buttons, bool down = true) {
        SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller.gameControllers[slot]);
        // Virtual button states are only seen after the next SDL_GameControllerUpdate, which poll
        // does.
        for (SDL_GameControllerButton b : buttons) SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
    }
    void poll(int times = 1) {
        for (int i = 0; i < times; ++i) {
            // One poll is one frame: SDL's controller state is refreshed before pollInput reads
            // it.
            SDL_GameControllerUpdate();
            pollInput(controller);
        }
    }
    std::string slotName(int slot) {
        SDL_GameController* c = controller.gameControllers[slot];
        return c != nullptr ? SDL_GameControllerName(c) : "";
    }

    TestEmu emu;
    velquorian_controller controller;
    std::vector<int> attached;
    SDL_LogOutputFunction previousOutput = nullptr;
};

TEST_F(PollInput, HotPlugSlots) {
    // Controllers take free slots in attach order.
    attach("first");
    attach("second");
    poll();
    EXPECT_EQ(slotName(0), "first");
    EXPECT_EQ(slotName(1), "second");

    // A controller named kSlotNames[1] takes slot 1 over from 'second', which does not move on to
    // slot 2.
    attach(SdlInput::kSlotNames[1]);
    poll();
    EXPECT_EQ(slotName(1), SdlInput::kSlotNames[1]) << "controller2 replaces slot 1";
    EXPECT_EQ(controller.gameControllers[2], nullptr);

    attach("third");
    attach("fourth");
    // Four slots are filled by now, so the fifth controller gets none.
    const SDL_JoystickID fifth = attach("fifth");
    poll();
    EXPECT_EQ(slotName(2), "third");
    EXPECT_EQ(slotName(3), "fourth");
    EXPECT_EQ(SDL_GameControllerFromInstanceID(fifth), nullptr) << "a fifth controller is closed";

    attach(SdlInput::kSlotNames[0]);
    poll();
    EXPECT_EQ(slotName(0), SdlInput::kSlotNames[0]);
    EXPECT_TRUE(controller.IsConnected(3));
    EXPECT_FALSE(controller.IsConnected(4));

    SDL_JoystickDetachVirtual(attached[3]);  // "third"
    poll();
    // Detaching empties only that slot; slot 3 keeps its pad.
    EXPECT_EQ(controller.gameControllers[2], nullptr);
    EXPECT_EQ(controller.padConnected[2], 0);
    EXPECT_EQ(controller.padConnected[3], 1);
}

TEST_F(PollInput, ButtonsBecomePadWords) {
    attach("pad");
    poll();
    controller.SetPlayerCount(2);
    press(0, {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
              SDL_CONTROLLER_BUTTON_BACK});
    poll();
    // Each pressed SDL button maps to one padbits flag: A, Left, L and Select.
    EXPECT_EQ(controller.getPortState(0), padbits::A | padbits::Left | padbits::L | padbits::Select);
    EXPECT_EQ(controller.getPortState(1), 0);
    EXPECT_TRUE(controller.RawButton(0, SDL_CONTROLLER_BUTTON_A));
    // With the third argument true, the same held button reads false.
    EXPECT_FALSE(controller.RawButton(0, SDL_CONTROLLER_BUTTON_A, true));
}

TEST_F(PollInput, Scenarios) {
    struct Row {
        const char* what;
        std::function<void(PollInput&)> run;
    };
    // Each row runs on a fresh fixture, because the loop below calls TearDown and SetUp before it.
    const Row rows[] = {
        {"reset hold: nothing for 59 polls, one reset on the 60th, none while held", [](PollInput& t) {
             t.attach("pad");
             t.poll();
             // With all four buttons held, the reset comes only on the 60th poll; another reset
             // needs Start released and then held for 60 polls again.
             t.press(0, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                         SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK});
             t.poll(59);
             EXPECT_EQ(t.emu.resets, 0);
             t.poll();
             EXPECT_EQ(t.emu.resets, 1);
             t.poll(100);
             EXPECT_EQ(t.emu.resets, 1);
             t.press(0, {SDL_CONTROLLER_BUTTON_START}, false);
             t.poll();
             t.press(0, {SDL_CONTROLLER_BUTTON_START});
             t.poll(60);
             EXPECT_EQ(t.emu.resets, 2);
         }},
        {"three of the four buttons do nothing", [](PollInput& t) {
             t.attach("pad");
             t.poll();
             t.press(0, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                         SDL_CONTROLLER_BUTTON_START});
             t.poll(120);
             EXPECT_EQ(t.emu.resets, 0);
         }},
        {"F10 resets once per press", [](PollInput& t) {
             // The key stays down for five polls, yet only its first poll counts as a press.
             s_keys[SDL_SCANCODE_F10] = 1;
             t.poll(5);
             EXPECT_EQ(t.emu.resets, 1);
         }},
        {"F8 held writes one Shot00001.png", [](PollInput& t) {
             TemporaryDirectory directory;
             const auto previous = std::filesystem::current_path();
             // Screenshots go to the current directory, which is switched to the temporary one and
             // restored before the checks run.
             std::filesystem::current_path(directory.Path());
             s_keys[SDL_SCANCODE_F8] = 1;
             t.poll(10);
             std::vector<std::string> names;
             for (const auto& entry : std::filesystem::directory_iterator(directory.Path()))
                 names.push_back(entry.path().filename().string());
             std::filesystem::current_path(previous);
             EXPECT_EQ(names, std::vector<std::string>{"Shot00001.png"});
             EXPECT_EQ(screenshotCounter, 1u);
         }},
        {"Escape quits", [](PollInput& t) {
             s_keys[SDL_SCANCODE_ESCAPE] = 1;
             t.poll();
             EXPECT_EQ(g_settings.runMode.load(), kRunModeQuit);
         }},
        {"guide quits", [](PollInput& t) {
             t.attach("pad");
             t.poll();
             EXPECT_EQ(g_settings.runMode.load(), kRunModeFrame);
             t.press(0, {SDL_CONTROLLER_BUTTON_GUIDE});
             t.poll();
             EXPECT_EQ(g_settings.runMode.load(), kRunModeQuit);
         }},
        {"SDL_QUIT quits", [](PollInput& t) {
             SDL_Event quit;
             SDL_zero(quit);
             quit.type = SDL_QUIT;
             SDL_PushEvent(&quit);
             t.poll();
             EXPECT_EQ(g_settings.runMode.load(), kRunModeQuit);
         }},
        {"F5 pauses and mutes, again resumes", [](PollInput& t) {
             // Held for three polls, F5 toggles pause once; released for a poll and pressed again,
             // it resumes, and each toggle sets mute to match.
             s_keys[SDL_SCANCODE_F5] = 1;
             t.poll(3);
             EXPECT_EQ(g_settings.paused, 1);
             s_keys[SDL_SCANCODE_F5] = 0;
             t.poll();
             s_keys[SDL_SCANCODE_F5] = 1;
             t.poll();
             EXPECT_EQ(g_settings.paused, 0);
             EXPECT_EQ(t.emu.mutes, (std::vector<int32_t>{1, 0}));
         }},
        {"key repeat marks the held key and gives no press", [](PollInput& t) {
             s_keys[SDL_SCANCODE_F8] = 1;
             t.poll();
             SDL_Event repeat;
             SDL_zero(repeat);
             repeat.type = SDL_KEYDOWN;
             repeat.key.repeat = 1;
             repeat.key.keysym.scancode = SDL_SCANCODE_F8;
             SDL_PushEvent(&repeat);
             t.poll();
             EXPECT_EQ(t.controller.heldKeys[SDL_SCANCODE_F8], 0x11);
             EXPECT_EQ(t.controller.pressedKeys[SDL_SCANCODE_F8], 0);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        row.run(*this);
    }
}

TEST_F(PollInput, HomeMappingFileReadOnce) {
    TemporaryDirectory home;
    // The mapping file is found through HOME, which is pointed at the temporary directory below.
    const std::string file = home / ".config/sdl2/gamecontrollerdb.txt";
    shell_test::writeBytes(file, {});
    const std::string mapping =
        "03000000aaaa0000bbbb000000000000,Test Pad,a:b0,b:b1,x:b2,y:b3,platform:Linux,\n";
    shell_test::writeBytes(file, std::vector<uint8_t>(mapping.begin(), mapping.end()));
    const char* previousHome = std::getenv("HOME");
    const std::optional<std::string> savedHome = previousHome ? std::optional<std::string>(previousHome) : std::nullopt;
    setenv("HOME", home.Path().c_str(), 1);
    SDL_LogGetOutputFunction(&previousOutput, nullptr);
    SDL_LogSetOutputFunction(captureLog, nullptr);
    // The 'loaded' message is logged at info priority in the input category, so that priority must
    // be let through to captureLog.
    SDL_LogSetPriority(SDL_LOG_CATEGORY_INPUT, SDL_LOG_PRIORITY_INFO);
    s_logLines.clear();

    // Two controllers are opened on separate polls, yet the file is read only once.
    attach("one");
    poll();
    attach("two");
    poll();
    // HOME is restored right after the polls, before any expectation can fail.
    if (savedHome) setenv("HOME", savedHome->c_str(), 1); else unsetenv("HOME");

    const std::string expected = "loaded 1 mappings from " + file;
    int count = 0;
    for (const std::string& line : s_logLines) count += line == expected ? 1 : 0;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(controller.mappingsLoaded, 1);
    EXPECT_EQ(slotName(1), "two");
}

TEST_F(PollInput, UnreadableMappingFileAddsNothing) {
    TemporaryDirectory home;
    // A directory at the file's path cannot be read as mappings.
    std::filesystem::create_directories(home / ".config/sdl2/gamecontrollerdb.txt");  // a directory
    const char* previousHome = std::getenv("HOME");
    const std::optional<std::string> savedHome = previousHome ? std::optional<std::string>(previousHome) : std::nullopt;
    setenv("HOME", home.Path().c_str(), 1);
    SDL_LogGetOutputFunction(&previousOutput, nullptr);
    SDL_LogSetOutputFunction(captureLog, nullptr);
    SDL_LogSetPriority(SDL_LOG_CATEGORY_INPUT, SDL_LOG_PRIORITY_INFO);
    s_logLines.clear();
    attach("one");
    poll();
    // The counter is cleared and HOME removed before the second pad, so that poll also finds no
    // mappings to read.
    unsetenv("HOME");
    controller.mappingsLoaded = 0;
    attach("two");
    poll();
    if (savedHome) setenv("HOME", savedHome->c_str(), 1);
    // No 'loaded' line appears, yet both pads still open in their slots.
    for (const std::string& line : s_logLines) EXPECT_EQ(line.find("loaded"), std::string::npos) << line;
    EXPECT_EQ(slotName(0), "one");
    EXPECT_EQ(slotName(1), "two");
}

TEST_F(PollInput, ChannelsPlayedFromTheLog) {
    int restores = 0;
    // The seams are plain function pointers, so the lambdas cannot capture; they reach the
    // counters through statics.
    static int* s_restores = nullptr;
    s_restores = &restores;
    const auto previousRestore = inputseams::restorePadRegisters;
    inputseams::restorePadRegisters = [] { ++*s_restores; };
    static std::vector<std::string> s_saves;
    s_saves.clear();
    const auto previousSave = inputseams::writeSaveFile;
    inputseams::writeSaveFile = [](const std::string& path) {
        s_saves.push_back(path);
        return true;
    };

    // Four frames: presence and cleared buttons, then Resume1, Save2 and pad 2's presence, then
    // Reset1, then Reset0. The fifth poll finds the end.
    const char text[] = "TrellA1TrellB0Reset0Shot0Resume0Save0_Resume1Save2TrellB1_Reset1_Reset0_";
    ASSERT_TRUE(g_inputLog.Load(text, sizeof text - 1, false));
    poll();
    EXPECT_EQ(controller.padConnected[0], 1) << "played presence, no controller attached";
    EXPECT_EQ(controller.padConnected[1], 0);
    poll();
    // Resume1 calls the restore seam once, and Save2 writes the numbered save 'Save002.break'
    // through the save seam.
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(s_saves, std::vector<std::string>{"Save002.break"});
    EXPECT_EQ(controller.padConnected[1], 1);
    poll();
    EXPECT_EQ(emu.resets, 1);
    poll();
    // Reset0 releases the channel, so no second reset follows.
    EXPECT_EQ(emu.resets, 1);
    EXPECT_EQ(g_settings.runMode.load(), kRunModeFrame);
    poll();
    EXPECT_EQ(g_settings.runMode.load(), kRunModeQuit) << "the end of the log ends the run";

    inputseams::restorePadRegisters = previousRestore;
    inputseams::writeSaveFile = previousSave;
}

TEST_F(PollInput, LiveChannelsAreRecorded) {
    attach("pad");
    // Begin makes the live poll record, and EndFrame closes the frame with one '_'.
    g_inputLog.Begin();
    poll();
    g_inputLog.EndFrame();
    const std::string firstFrame(g_inputLog.Text().substr(std::strlen(InputLog::kHeaderLine)));
    // With one attached pad, pad 1 is present and pads 2 to 4 absent; the four non-pad channels
    // are recorded as 0.
    EXPECT_EQ(firstFrame, "TrellA1TrellB0TrellC0TrellD0Reset0Shot0Resume0Save0_");
}

} // namespace
