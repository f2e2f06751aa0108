// Unusable commands, menus that crash or cannot start, and the single-child mode.
#include <filesystem>
#include <fstream>

#include "Scenario.h"

namespace zund::tamsel::testing {
namespace {

// Each case names a test suffix and the text placed after the "command=" step of the first menu's
// script. That text becomes the command file the machine reads when the menu exits.
struct CommandCase {
    const char* name;
    const char* command;
};

class bad_command : public Scenario, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(bad_command, LeadsToTheMenuResetPathAndTheResetKeyRestartsTheMenu) {
    // The second argument picks which menu run the script drives. Here it is the first one; the
    // production test menu case gives a separate script to run 2.
    menuScript(std::string("command=") + GetParam().command + ";start;finish;exit=0", 1);
    start();
    ASSERT_TRUE(waitForState(6)) << visitedStates();
    // None of the three texts yields a command that FakeSteps::readCommand maps to a nonzero
    // result. "Start-Game" differs in case, "start-game" comes without sram_filename, and "|"
    // holds no usable key=value pair. So the road ends at 6 instead of reaching a game.
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 15 6") << GetParam().name;
    EXPECT_EQ(lastVisit(6).errorImage, path("error-unknown.picture"));
    // Volume-up pressed in state 6 must run the menu reset program (it leaves the menu-reset-ran
    // marker) and then start the menu again, which appends "13 14" to the road.
    pushKey(SDL_KEYDOWN, SDLK_VOLUMEUP);
    ASSERT_TRUE(waitForState(14, 2)) << visitedStates();
    EXPECT_TRUE(std::filesystem::exists(path("menu-reset-ran")));
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 15 6 13 14");
    EXPECT_TRUE(zombieChildren().empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, bad_command,
                         ::testing::Values(CommandCase{"unknown", "command=Start-Game|title_id=AB-12"},
                                           CommandCase{"incomplete", "command=start-game|title_id=AB-12"},
                                           CommandCase{"empty", "|"}),
                         [](const auto& info) { return std::string(info.param.name); });

using command = Scenario;

TEST_F(command, FactoryResetRunsItsProgramAndShutsDown) {
    // The first "command=" is the script step and the rest is the file's content. readCommand maps
    // factory-reset to 11, and the road goes through 17 to 3 with exactly one power-off.
    menuScript("command=command=factory-reset;start;finish;exit=0", 1);
    start();
    ASSERT_TRUE(waitForEnd()) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 15 17 3");
    EXPECT_TRUE(std::filesystem::exists(path("factory-reset-ran")));
    EXPECT_EQ(powerOff.count.load(), 1);
}

TEST_F(command, ProductionTestMenuCommandStartsTheTestMenu) {
    menuScript("command=command=start-production-diagmenu;start;finish;exit=0", 1);
    // The test menu is started as menu run 2, so its "exit=0" script is what later appears as
    // "menu2 exit 0" in the fake log.
    menuScript("exit=0", 2);
    start();
    ASSERT_TRUE(waitForEnd()) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 15 11 12 3");
    EXPECT_NE(fakeLog().find("menu2 exit 0"), std::string::npos);
    EXPECT_TRUE(zombieChildren().empty());
}

using menu_crash = Scenario;

TEST_F(menu_crash, MenuDyingBySignalShowsTheErrorAndPowerKeyShutsDown) {
    // The menu dies before writing any command, so the road stops at 14 without 15 and goes
    // straight to the error state.
    menuScript("signal=11", 1);
    start();
    ASSERT_TRUE(waitForState(6)) << visitedStates();
    EXPECT_EQ(lastVisit(6).errorImage, path("error-unknown.picture"));
    EXPECT_TRUE(zombieChildren().empty());
    pushKey(SDL_KEYUP, SDLK_POWER);
    ASSERT_TRUE(waitForEnd()) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 6 3");
}

TEST_F(menu_crash, EmptyMenuExecShowsStartupFailed) {
    // The desktop file is written before start() so the machine reads the empty Exec when it
    // launches the menu, and the road stops at 5 with the startup-failed image.
    config["MenuDesktop"] = path("empty-menu.desktop");
    std::ofstream(path("empty-menu.desktop")) << "[Desktop Entry]\nExec=\n";
    start();
    ASSERT_TRUE(waitForState(5)) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 13 5");
    EXPECT_EQ(lastVisit(5).errorImage, path("error-startup.picture"));
}

using single_child = Scenario;

TEST_F(single_child, MenuExitReadsTheCommandAndGameExitGoesThroughTheStopState) {
    // In single-child mode FakeSteps creates no transition descriptors, so the menu's data file
    // carries none of the three *_TRANSITION_FD keys and the game goes through 22 on its way back.
    extraOptions = {"--single-child"};
    menuScript("command=" + startGameCommand() + ";exit=0", 1);
    gameScript("unblock;exit=0");
    start();
    ASSERT_TRUE(waitForState(14, 2)) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 15 19 21 22 13 14");
    EXPECT_EQ(menuDataReturnCode(), "0");
    // One search for "TRANSITION_FD" covers the WAIT_, START_ and FINISH_ keys at once.
    EXPECT_EQ(readText("menu.lua").find("TRANSITION_FD"), std::string::npos);
    EXPECT_TRUE(zombieChildren().empty());
}

TEST_F(single_child, ChildrenKilledBySignalsAreCrashesNotHangs) {
    extraOptions = {"--single-child"};
    menuScript("command=" + startGameCommand() + ";exit=0", 1);
    // The second menu is killed by signal 9 while the game dies by signal 11. The game's end is
    // recorded at the second visit of 13 as -139, and the killed menu then leads from 14 to 6
    // instead of hanging.
    menuScript("signal=9", 2);
    gameScript("unblock;signal=11");
    start();
    ASSERT_TRUE(waitForState(6)) << visitedStates();
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 15 19 21 22 13 14 6");
    EXPECT_EQ(lastVisit(13).returnCode, -139);
    EXPECT_TRUE(zombieChildren().empty());
}

} // namespace
} // namespace zund::tamsel::testing
