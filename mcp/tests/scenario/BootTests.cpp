// Boot: the remembered title, the boot key check and the production test menu combination.
#include <filesystem>
#include <fstream>

#include "Scenario.h"

namespace zund::tamsel::testing {
namespace {

// The first pad as a virtual SDL game controller, attached before the machine starts.
class boot_keys : public Scenario {
protected:
    // Must run before start() so the pad already exists when the machine looks for controllers. A
    // failed ASSERT here returns only from this helper, not from the test.
    void attachPad() {
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        SDL_VirtualJoystickDesc description{};
        description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        description.naxes = SDL_CONTROLLER_AXIS_MAX;
        description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        // Sets one bit per button index below the maximum; with a maximum of 3 this gives (1 << 3)
        // - 1 = 0b111. The axis mask is built the same way.
        description.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        description.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        description.name = "Morvane Tamselcon - controller1";
        const int index = SDL_JoystickAttachVirtualEx(&description);
        ASSERT_GE(index, 0) << SDL_GetError();
        pad_ = SDL_JoystickOpen(index);
        ASSERT_NE(pad_, nullptr);
    }
    // Buttons are only ever set to pressed, so every button stays held for the rest of the test.
    void press(SDL_GameControllerButton button) { SDL_JoystickSetVirtualButton(pad_, button, 1); }
    void tilt(SDL_GameControllerAxis axis, Sint16 value) { SDL_JoystickSetVirtualAxis(pad_, axis, value); }

    SDL_Joystick* pad_ = nullptr; // closed by SDL_Quit in the shutdown state or the fixture
};

using boot = Scenario;

TEST_F(boot, FirstBootWithAnEmptyStateFileChecksTheBootKeys) {
    // Creates an empty state file. The title read is empty, and the second getline fails, so the
    // reason becomes "unknown".
    std::ofstream(path("state")).flush();
    start();
    ASSERT_TRUE(waitForState(14)) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 13 14");
    // While the machine runs, FakeSteps::writeStateFile writes "unknown" as the reason, and the
    // cleared title leaves the first line empty.
    EXPECT_EQ(readText("state"), "\nunknown\n");
}

TEST_F(boot, RememberedTitleGoesStraightToTheMenu) {
    // "CD-34" is kept as the remembered title. The road differs from the first-boot road only by
    // the missing 9.
    std::ofstream(path("state")) << "CD-34\nnormal\n";
    start();
    ASSERT_TRUE(waitForState(14)) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 13 14");
    // The title survives the check against the title database, while the reason is rewritten as
    // "unknown" because the machine is running.
    EXPECT_EQ(readText("state"), "CD-34\nunknown\n");
}

TEST_F(boot, DebugModeChecksTheBootKeysEvenWithARememberedTitle) {
    std::ofstream(path("state")) << "CD-34\nnormal\n";
    config["DebugMode"] = "true";
    start();
    ASSERT_TRUE(waitForState(14)) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 13 14");
}

TEST_F(boot, UnreadableStateFileBootsNormally) {
    std::filesystem::create_directories(path("state")); // a directory cannot be read as the state file
    start();
    ASSERT_TRUE(waitForState(14)) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 13 14");
}

TEST_F(boot_keys, CombinationStartsTheTestMenuAndItsCleanExitShutsDown) {
    // A larger scale than the default stretches the scaled windows, so presses made after state 10
    // is seen still land inside them.
    timeScale = 0.2; // the window (at least the 2 s floor) for the test thread to press the combination
    menuScript("exit=0");
    attachPad();
    press(SDL_CONTROLLER_BUTTON_START);
    press(SDL_CONTROLLER_BUTTON_BACK);
    start();
    // START and BACK were held before start(); the rest of the combination is pressed only once
    // state 10 is reached, which proves the window accepts late presses.
    ASSERT_TRUE(waitForState(10)) << visitedStates();
    press(SDL_CONTROLLER_BUTTON_A);
    press(SDL_CONTROLLER_BUTTON_B);
    tilt(SDL_CONTROLLER_AXIS_LEFTY, -30000);
    ASSERT_TRUE(waitForEnd()) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 10 11 12 3");
    EXPECT_NE(fakeLog().find("menu1 exit 0"), std::string::npos);
    // The test menu ran in the menu resolution (720 x 480); the shutdown went back to the splash one.
    bool menuResolutionSet = false;
    // Any framebuffer put at 720 x 480 is enough; the later puts for the splash resolution do not
    // clear the flag.
    for (const fb_var_screeninfo& put : framebuffer.puts())
        menuResolutionSet |= put.xres == 720 && put.yres == 480;
    EXPECT_TRUE(menuResolutionSet);
    // The length constructor keeps the embedded '\0' separators that a const char* constructor
    // would stop at. The first message is 22 characters plus '\0' and the second is 25 plus '\0',
    // giving 23 + 26 = 49.
    EXPECT_EQ(readText("serial"), std::string("TAMSEL startup screen\n\0TAMSEL test menu started\n\0", 49));
    EXPECT_EQ(powerOff.count.load(), 1);
}

TEST_F(boot_keys, TestMenuFailingShowsTheUnknownErrorImage) {
    timeScale = 0.2;
    menuScript("exit=1");
    attachPad();
    press(SDL_CONTROLLER_BUTTON_START);
    press(SDL_CONTROLLER_BUTTON_BACK);
    press(SDL_CONTROLLER_BUTTON_A);
    press(SDL_CONTROLLER_BUTTON_B);
    // Held together with the other buttons before start(), so the whole combination is already
    // down when state 10 is entered and the test menu starts at once.
    press(SDL_GameControllerButton(12));
    start();
    ASSERT_TRUE(waitForState(5)) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 10 11 12 5");
    EXPECT_EQ(lastVisit(5).errorImage, path("error-unknown.picture"));
    // The error state 5 waits for input; a quit event takes it to 3.
    pushQuit();
    ASSERT_TRUE(waitForEnd()) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 10 11 12 5 3");
}

TEST_F(boot_keys, NothingMoreWithinTheWindowStartsTheMenu) {
    attachPad();
    press(SDL_CONTROLLER_BUTTON_START);
    press(SDL_CONTROLLER_BUTTON_BACK);
    // Without the rest of the combination the machine waits out the whole window in 10 before
    // going on to 13.
    press(SDL_CONTROLLER_BUTTON_A); // A alone is not the combination
    start();
    ASSERT_TRUE(waitForState(14)) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 10 13 14");
    const int64_t window = lastVisit(13).at - lastVisit(10).at;
    // The distance between the last visits of 10 and 13 is the time spent waiting, in nanoseconds.
    EXPECT_GE(window, 490'000'000) << "5 s as the test clock runs it";
}

TEST_F(boot_keys, PadWithoutStartAndBackGoesToTheMenu) {
    // START without BACK never enters 10, so the road matches the first-boot one.
    attachPad();
    press(SDL_CONTROLLER_BUTTON_START);
    start();
    ASSERT_TRUE(waitForState(14)) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 13 14");
}

} // namespace
} // namespace zund::tamsel::testing
