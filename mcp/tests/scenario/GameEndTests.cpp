// How a game's end reaches the menu as TITLE_RETURN_CODE: its own exit, the reset key and super play.
#include "Scenario.h"

namespace zund::tamsel::testing {
namespace {

// Each case gives the game's script and the TITLE_RETURN_CODE text the next menu's data file must
// hold.
struct GameEndCase {
    const char* name;
    const char* gameScript;
    const char* returnCode;
};

// Makes failing assertions show the game script instead of the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const GameEndCase& c) {
    return out << "game script '" << c.gameScript << "'";
}

class return_code : public Scenario, public ::testing::WithParamInterface<GameEndCase> {};

TEST_P(return_code, GameEndingByItselfIsReportedInTheNextMenuDataFile) {
    menuScript("command=" + startGameCommand() + ";start;finish;exit=0", 1);
    gameScript(GetParam().gameScript);
    start();
    ASSERT_TRUE(waitForState(14, 2)) << visitedStates();
    // The game ends on its own here, so the road passes 7 instead of 22 on its way back to the
    // menu.
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 15 19 21 7 13 14");
    EXPECT_EQ(menuDataReturnCode(), GetParam().returnCode) << GetParam();
    EXPECT_TRUE(zombieChildren().empty());
}

INSTANTIATE_TEST_SUITE_P(GameEnds, return_code,
                         ::testing::Values(GameEndCase{"Exit0", "unblock;wait;exit=0", "0"},
                                           GameEndCase{"Exit255", "unblock;wait;exit=255", "-1"},
                                           GameEndCase{"Signal11", "unblock;wait;signal=11", "-139"},
                                           GameEndCase{"Signal5", "unblock;wait;signal=5", "-255"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ResetCase {
    const char* name;
    const char* gameScript;
    const char* states;
    const char* returnCode;
};

class reset_key : public Scenario, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(reset_key, StopsTheGameAndReturnsToTheMenu) {
    menuScript("command=" + startGameCommand() + ";start;finish;exit=0", 1);
    gameScript(GetParam().gameScript);
    start();
    ASSERT_TRUE(waitForState(21)) << visitedStates();
    // The reset key is pressed only after the game is past its wait, so it stops a running game
    // rather than one still held at the hand-over.
    ASSERT_TRUE(waitForLog("game1 wait"));
    pushKey(SDL_KEYDOWN, SDLK_VOLUMEUP);
    ASSERT_TRUE(waitForState(14, 2)) << visitedStates();
    // Only the stretch between 21 and the final 14 varies. "22 13" gives "2 8 9 13 14 15 19 21 22
    // 13 14".
    EXPECT_EQ(visitedStates(), std::string("2 8 9 13 14 15 19 21 ") + GetParam().states + " 14")
        << GetParam().name;
    EXPECT_EQ(menuDataReturnCode(), GetParam().returnCode) << GetParam().name;
    EXPECT_TRUE(zombieChildren().empty());
}

INSTANTIATE_TEST_SUITE_P(Stops, reset_key,
                         ::testing::Values(ResetCase{"EndsBySigterm", "unblock;wait", "22 13", "0"},
                                           ResetCase{"ExitsWith254", "termexit=254;unblock;wait", "22 13",
                                                     "-2"},
                                           // The emulator's quit deadline: ended within the wait, battery save kept.
                                           ResetCase{"ExitsWith250", "termexit=250;unblock;wait", "22 13",
                                                     "-6"},
                                           ResetCase{"ExitsWith251", "termexit=251;unblock;wait", "22 7 13", "-5"},
                                           ResetCase{"ExitsWith3", "termexit=3;unblock;wait", "22 7 13", "3"},
                                           // Keeps the signals blocked, as a game that never unblocks them.
                                           ResetCase{"IgnoresSigterm", "wait", "22 7 13", "-137"}),
                         [](const auto& info) { return std::string(info.param.name); });

using reset = Scenario;

TEST_F(reset, KeyDuringSuperPlayEndsTheDemoWithOne) {
    // The command text after the first "command=" names super-play, which FakeSteps maps to 10;
    // the road then takes 20 instead of 19.
    menuScript(
        "command=command=super-play|title_id=CD-34|display_mode=crt-filter|load_suspendpoint_filename=/tmp/s"
        "|keyinput_filename=/tmp/k;start;finish;exit=0",
        1);
    gameScript("unblock;wait");
    start();
    ASSERT_TRUE(waitForState(21)) << visitedStates();
    ASSERT_TRUE(waitForLog("game1 wait"));
    // Any key during super play ends the demo, and the menu is told "1" instead of the game's own
    // code.
    pushKey(SDL_KEYDOWN, SDLK_a);
    ASSERT_TRUE(waitForState(14, 2)) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 15 20 21 22 13 14");
    EXPECT_EQ(menuDataReturnCode(), "1");
}

TEST_F(reset, RightStickDuringSuperPlayDoesNotEndTheDemo) {
    menuScript(
        "command=command=super-play|title_id=CD-34|display_mode=crt-filter|load_suspendpoint_filename=/tmp/s"
        "|keyinput_filename=/tmp/k;start;finish;exit=0",
        1);
    gameScript("unblock;wait;cue=quit;start;finish;exit=0");
    start();
    ASSERT_TRUE(waitForState(21)) << visitedStates();
    ASSERT_TRUE(waitForLog("game1 wait"));
    // Right-stick motion alone must not count as input that ends the demo.
    pushAxis(SDL_CONTROLLER_AXIS_RIGHTY, -20000);
    pushAxis(SDL_CONTROLLER_AXIS_RIGHTX, 20000);
    // Gives the machine time to handle the axis events before the quit cue, so a wrongly ended
    // demo would show up in the road.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cue("quit");
    ASSERT_TRUE(waitForState(14, 2)) << visitedStates();
    // The game's own quit ends it here, so the road has no 22 and the code is "0".
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 15 20 21 13 14");
    EXPECT_EQ(menuDataReturnCode(), "0");
}

} // namespace
} // namespace zund::tamsel::testing
