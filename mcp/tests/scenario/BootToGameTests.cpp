// The road from boot to a game and back to the menu, with the hand-over order and its time-outs.
#include <iostream>

#include "Scenario.h"

namespace zund::tamsel::testing {
namespace {

using boot_to_game = Scenario;
using handover = Scenario;

TEST_F(boot_to_game, VisitsEveryStateOfOneGameAndShutsDown) {
    // The 30-unit sleep between start and finish keeps the first menu alive after its start write,
    // so the game has to wait for the finish.
    menuScript("command=" + startGameCommand() + ";start;sleep=30;finish;exit=0", 1);
    menuScript("wait", 2);
    // The game blocks on "wait" until the machine lets it through, then waits for the "quit" cue
    // from the test before writing its own start and finish.
    gameScript("unblock;wait;cue=quit;start;finish;exit=0");
    start();
    ASSERT_TRUE(waitForState(21)) << visitedStates();
    cue("quit");
    ASSERT_TRUE(waitForState(14, 2)) << visitedStates();
    // The second menu must be waiting for its turn before the power key is pressed; otherwise the
    // shutdown could overtake the hand-over being checked.
    ASSERT_TRUE(waitForLog("menu2 wait"));
    pushKey(SDL_KEYUP, SDLK_POWER);
    ASSERT_TRUE(waitForEnd()) << visitedStates();

    std::cout << "visited states: " << visitedStates() << std::endl;
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 15 19 21 13 14 16 3");
    const std::string log = fakeLog();
    std::cout << log;
    // Both markers must exist before their positions are compared, since a missing one would give
    // npos and make the order check meaningless.
    ASSERT_NE(log.find("menu1 finish"), std::string::npos);
    ASSERT_NE(log.find("game1 wait"), std::string::npos);
    // Positions in the log stand for order in time: the menu's finish has to appear before the
    // game is allowed past its wait.
    EXPECT_LT(log.find("menu1 finish"), log.find("game1 wait"))
        << "the game showed itself before the menu finished";
    EXPECT_LT(log.find("game1 finish"), log.find("menu2 wait"))
        << "the menu showed itself before the game finished";
    EXPECT_NE(log.find("menu2 return 0"), std::string::npos);
    // The state file keeps the played title, and a power-key shutdown leaves "normal" once the
    // machine has stopped running.
    EXPECT_EQ(readText("state"), "AB-12\nnormal\n");
    EXPECT_EQ(powerOff.count.load(), 1);
    EXPECT_TRUE(zombieChildren().empty());
}

TEST_F(handover, StartWriteIsSeenAfterItIsWritten) {
    menuScript("command=" + startGameCommand() + ";start", 1);
    gameScript("unblock");
    start();
    ASSERT_TRUE(waitForState(15)) << visitedStates();
    ASSERT_TRUE(waitForLog("menu1 start"));
    const int64_t written = logTime("menu1 start");
    // logTime gives a negative value for an absent line, so a positive one proves the start write
    // was logged.
    ASSERT_GT(written, 0);
    const int64_t seen = lastVisit(15).at;
    // The machine reacts to the start write, never before it; how fast is measured by the benchmark.
    EXPECT_GT(seen, written) << "start written at " << written << ", state 15 at " << seen;
}

TEST_F(handover, OldMenuStillRunningAfterItsFinishIsKilled) {
    // The first menu finishes but ignores SIGTERM, so only a kill removes it; the game keeps
    // running meanwhile.
    menuScript("command=" + startGameCommand() + ";start;finish;ignoreterm", 1);
    gameScript("unblock;wait");
    start();
    ASSERT_TRUE(waitForState(21)) << visitedStates();
    waitForChildrenGone("mcp_test_fake_m");
    const int64_t gone = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    EXPECT_EQ(childrenNamed("mcp_test_fake_m"), 0) << "the old menu is still there";
    // 10 s scaled by the test clock.
    EXPECT_GE(gone - logTime("menu1 finish"), 400'000'000);
    EXPECT_TRUE(waitForLog("game1 wait"));
    EXPECT_EQ(lastVisit(19).state, 19);
    // The killed old menu must not disturb the game: the last recorded visit is still 21.
    EXPECT_EQ(visits().back().state, 21) << "the game keeps running: " << visitedStates();
}

TEST_F(handover, MenuThatNeverFinishesIsKilledWithTheGameAndRestarts) {
    // The menu writes start but never finish, so the game is never let past its wait. Both
    // children are killed, and the road goes through 7 back to a fresh menu.
    menuScript("command=" + startGameCommand() + ";start", 1);
    gameScript("unblock;wait");
    start();
    ASSERT_TRUE(waitForState(14, 2)) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 15 19 21 7 13 14");
    EXPECT_EQ(fakeLog().find("game1 wait"), std::string::npos) << "the game was let through";
    EXPECT_EQ(childrenNamed("mcp_test_fake_g"), 0);
    // Exactly one fake menu process remains, the restarted one, and no game process is left.
    EXPECT_EQ(childrenNamed("mcp_test_fake_m"), 1) << "only the new menu runs";
    EXPECT_TRUE(zombieChildren().empty());
}

TEST_F(handover, GameThatNeverFinishesIsKilledWithTheMenuAndTheMenuResets) {
    menuScript("command=" + startGameCommand() + ";start;finish;exit=0", 1);
    // The game writes start but never finish, so the second menu is never let through. It is
    // killed with the game, and the road ends in 6 with the unknown-error image.
    gameScript("unblock;wait;start");
    start();
    ASSERT_TRUE(waitForState(6)) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 15 19 21 13 14 6");
    EXPECT_EQ(lastVisit(6).errorImage, path("error-unknown.picture"));
    EXPECT_EQ(fakeLog().find("menu2 wait"), std::string::npos);
    pushKey(SDL_KEYDOWN, SDLK_VOLUMEUP);
    // The third visit of 14 comes after the volume-up reset restarts the menu once more.
    ASSERT_TRUE(waitForState(14, 3)) << visitedStates();
    EXPECT_EQ(childrenNamed("mcp_test_fake_g"), 0);
    EXPECT_EQ(childrenNamed("mcp_test_fake_m"), 1);
}

} // namespace
} // namespace zund::tamsel::testing
