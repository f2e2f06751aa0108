// Idle timers (dimming and automatic shutdown) and the power switch.
#include <filesystem>
#include <fstream>

#include "Scenario.h"

namespace zund::tamsel::testing {
namespace {

using idle = Scenario;
using power = Scenario;

int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void makeSaveData(const std::string& directory) {
    std::filesystem::create_directories(directory);
    std::ofstream(directory + "/slot1.srm") << "save";
}

TEST_F(idle, DimsAfterTheDelayAndAKeyUndimsAndRearmsBothDeadlines) {
    config["DefaultDimmingDelay"] = "1";
    config["DefaultAutoShutdownDelay"] = "2";
    start();
    ASSERT_TRUE(waitForState(14)) << visitedStates();
    // prepareDisplay and the title database switch dimming off first.
    ASSERT_TRUE(waitUntil([&] { return !dimmingRequests().empty() && dimmingRequests().back() == 1; }));
    const size_t dimmedRequests = dimmingRequests().size();

    pushAxis(SDL_CONTROLLER_AXIS_RIGHTY, 30000);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(dimmingRequests().size(), dimmedRequests) << "right-stick motion woke the screen";

    const int64_t keyTime = steadyNanoseconds();
    pushKey(SDL_KEYDOWN, SDLK_a);
    ASSERT_TRUE(waitUntil([&] { return dimmingRequests().size() > dimmedRequests; }));
    EXPECT_EQ(dimmingRequests().back(), 0u);

    // Without the re-arm the 2 s shutdown deadline from the start would fire about 1 s from now.
    ASSERT_TRUE(waitForEnd()) << visitedStates();
    EXPECT_GE(lastVisit(16).at - keyTime, 1'900'000'000);
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 16 3");
    EXPECT_EQ(readText("state"), "\nauto\n");
}

TEST_F(idle, AutoShutdownWhileAGameRunsMovesTheVolatileSaves) {
    config["DefaultAutoShutdownDelay"] = "1";
    makeSaveData(path("saves"));
    menuScript("command=" + startGameCommand() + ";start;finish;exit=0", 1);
    gameScript("unblock;wait");
    start();
    ASSERT_TRUE(waitForState(13)) << visitedStates(); // SDL's event queue is running
    // Activity keeps the deadline away until the game runs, however long the children take to start.
    const auto giveUp = std::chrono::steady_clock::now() + kHangDeadline;
    while (logTime("game1 wait") < 0 && std::chrono::steady_clock::now() < giveUp) {
        pushKey(SDL_KEYDOWN, SDLK_a);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(waitForEnd()) << visitedStates() << "\n" << fakeLog();
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 15 19 21 23 3") << fakeLog();
    EXPECT_EQ(readText("state"), "AB-12\nauto\n");
    EXPECT_TRUE(std::filesystem::exists(path("saves.backup/slot1.srm")));
    EXPECT_FALSE(std::filesystem::exists(path("saves")));
    EXPECT_EQ(powerOff.count.load(), 1);
    EXPECT_TRUE(zombieChildren().empty());
}

struct PowerCase {
    const char* name;
    bool keyUp; // the switch's key-up event, else the held key released in the keyboard state
};

class power_switch : public Scenario, public ::testing::WithParamInterface<PowerCase> {};

TEST_P(power_switch, TurnedOffWhileTheMenuRunsShutsDownNormally) {
    makeSaveData(path("saves"));
    start();
    ASSERT_TRUE(waitForState(14)) << visitedStates();
    ASSERT_TRUE(waitForLog("menu1 started"));
    if (GetParam().keyUp)
        pushKey(SDL_KEYUP, SDLK_POWER);
    else
        powerSwitch.on = false;
    ASSERT_TRUE(waitForEnd()) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 16 3") << GetParam().name;
    EXPECT_EQ(readText("state"), "\nnormal\n");
    EXPECT_TRUE(std::filesystem::exists(path("saves/slot1.srm"))) << "saves moved on a normal shutdown";
    EXPECT_FALSE(std::filesystem::exists(path("saves.backup")));
    EXPECT_EQ(powerOff.count.load(), 1);
    EXPECT_TRUE(zombieChildren().empty());
}

INSTANTIATE_TEST_SUITE_P(Switch, power_switch,
                         ::testing::Values(PowerCase{"key-up", true}, PowerCase{"key state", false}),
                         [](const auto& info) { return info.param.keyUp ? "KeyUp" : "KeyState"; });

// The menu's stop at power-off against the supervisor's wait for it: 2 s on the console's clock (no
// scale), where a menu that takes longer is killed and the console shows the error screen instead of
// powering off; ten times that on the clock of the whole-console tests (TAMSEL_TIME_SCALE), where the
// same menu taking 3 s still powers off.
struct SlowStopCase {
    const char* name;
    double timeScale;
    int stopMilliseconds;
    const char* road;
    friend void PrintTo(const SlowStopCase& c, std::ostream* out) { *out << c.name; }
};

class slow_menu_stop : public Scenario, public ::testing::WithParamInterface<SlowStopCase> {};

TEST_P(slow_menu_stop, AtPowerOff) {
    const SlowStopCase& c = GetParam();
    timeScale = c.timeScale;
    menuScript("slowstop=" + std::to_string(c.stopMilliseconds));
    start();
    ASSERT_TRUE(waitForState(14)) << visitedStates();
    ASSERT_TRUE(waitForLog("menu1 slowstop"));
    pushKey(SDL_KEYUP, SDLK_POWER);
    ASSERT_TRUE(waitForPowerOffRoadEnd()) << visitedStates();
    EXPECT_EQ(visitedStates(), c.road) << fakeLog();
    EXPECT_TRUE(waitForChildrenGone("mcp_test_fake_m"));
    EXPECT_TRUE(zombieChildren().empty());
    if (std::string(c.road).find(" 5 ") != std::string::npos) {
        EXPECT_EQ(lastVisit(5).errorImage, path("error-unknown.picture"));
        // The whole budget was given, and the menu was killed before it could end its stop.
        EXPECT_GE(lastVisit(5).at - lastVisit(16).at, 2'000'000'000);
        EXPECT_EQ(fakeLog().find("menu1 exit"), std::string::npos) << fakeLog();
    } else {
        EXPECT_NE(fakeLog().find("menu1 exit 0"), std::string::npos) << fakeLog();
    }
    EXPECT_EQ(powerOff.count.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Budget, slow_menu_stop,
                         ::testing::Values(SlowStopCase{"ConsoleClockShowsTheErrorScreen", 1.0, 60'000,
                                                        "2 8 9 13 14 16 5 3"},
                                           SlowStopCase{"WholeConsoleTestClockPowersOff", 10.0, 3'000,
                                                        "2 8 9 13 14 16 3"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(power, KeyDownOfThePowerKeyDuringAGameIsIgnored) {
    menuScript("command=" + startGameCommand() + ";start;finish;exit=0", 1);
    gameScript("unblock;wait");
    start();
    ASSERT_TRUE(waitForState(21)) << visitedStates();
    ASSERT_TRUE(waitForLog("game1 wait"));
    pushKey(SDL_KEYDOWN, SDLK_POWER);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(visits().back().state, 21);
    pushKey(SDL_KEYUP, SDLK_POWER);
    ASSERT_TRUE(waitForEnd()) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 15 19 21 23 3");
    EXPECT_EQ(readText("state"), "AB-12\nnormal\n");
    EXPECT_TRUE(zombieChildren().empty());
}

// A game stopped for the power-off: the quit deadline's status (the game ended within the wait with its
// battery save written) powers off as a status 0 does; the status beside it shows the error screen.
struct GameShutdownCase {
    const char* name;
    const char* gameScript;
    const char* road;
};

class game_shutdown : public Scenario, public ::testing::WithParamInterface<GameShutdownCase> {};

TEST_P(game_shutdown, PowerOffDuringAGame) {
    menuScript("command=" + startGameCommand() + ";start;finish;exit=0", 1);
    gameScript(GetParam().gameScript);
    start();
    ASSERT_TRUE(waitForState(21)) << visitedStates();
    ASSERT_TRUE(waitForLog("game1 wait"));
    pushKey(SDL_KEYUP, SDLK_POWER);
    ASSERT_TRUE(waitForPowerOffRoadEnd()) << visitedStates();
    EXPECT_EQ(visitedStates(), GetParam().road) << fakeLog();
    EXPECT_TRUE(zombieChildren().empty());
}

INSTANTIATE_TEST_SUITE_P(Statuses, game_shutdown,
                         ::testing::Values(GameShutdownCase{"ExitsWith250", "termexit=250;unblock;wait",
                                                            "2 8 9 13 14 15 19 21 23 3"},
                                           GameShutdownCase{"ExitsWith251", "termexit=251;unblock;wait",
                                                            "2 8 9 13 14 15 19 21 23 5 3"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zund::tamsel::testing
