/*
 * Tests the game launch planner and the start functions built on it. planGame turns an Mcp's
 * title, display mode and save settings into a GamePlan, which holds the argument vector and the
 * directories to create. It returns nothing when a launch kind does not fit those settings. The
 * golden table renders each plan as '|'-joined text, using fixed descriptor numbers in place of
 * real transition descriptors. The GameStart fixture then runs startGame and startSuperPlay
 * against a helper program, checking created directory modes, process state, descriptors and the
 * error image set on failure.
 */
#include "mcp/GameLaunch.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "mcp/Mcp.h"
#include "TitleDatabaseTestSupport.h"
#include "mcp/tests/ProcessTestSupport.h"

namespace zund::tamsel {
namespace {

using mcp_test::TemporaryDirectory;
using Words = std::vector<std::string>;

// Descriptor numbers for the option goldens; nothing is opened or closed.
struct NumberedEvents {
    process::TransitionEvents events;
    // Only stores the three numbers so the goldens can show descriptor options.
    NumberedEvents(int32_t wait, int32_t start, int32_t finish) {
        events.wait = wait;
        events.start = start;
        events.finish = finish;
    }
    // The destructor body runs before the events member is destroyed, so that member ends up
    // holding -1 in each field.
    ~NumberedEvents() { events.wait = events.start = events.finish = -1; }
};

// Every word, the last included, is followed by '|', so an empty list renders as "" and words with
// inner spaces stay visible.
std::string joined(const Words& words) {
    std::string text;
    for (const std::string& word : words) text += word + "|";
    return text;
}

// A refused plan prints "(refused)". Otherwise it prints the arguments, then " dirs ", then the
// directories to create.
std::string planText(const std::optional<GamePlan>& plan) {
    if (!plan) return "(refused)";
    return joined(plan->arguments) + " dirs " + joined(plan->directories);
}

// A title AB-12 whose exec line is split on spaces into the program and its image, as the exec
// prefix of the goldens shows.
Mcp titleContext() {
    Settings settings;
    Mcp mcp(settings);
    mcp.titleExec["AB-12"] = "/usr/bin/ravik-launch /g/AB-12/AB12.vxrom";
    mcp.titlePath["AB-12"] = "/g/AB-12";
    mcp.title_id = "AB-12";
    mcp.display_mode = "pixel-perfect";
    mcp.sram_filename = "/s/AB-12/sram";
    return mcp;
}

TEST(GameLaunch, Goldens) {
    // Order seen in the goldens: exec words, save backing file, title and video mode, raw options,
    // frame, time paths, descriptor options, screenshot, then the state load or save options.
    const std::string exec = "/usr/bin/ravik-launch|/g/AB-12/AB12.vxrom|";
    const std::string common = "--title-code|AB-12|--video-mode|pixel-perfect|";
    const std::string fds = "--wait-transition-fd|5|--start-transition-fd|6|--finish-transition-fd|7|";
    struct Row {
        const char* name;
        GameLaunch launch;
        void (*set)(Mcp&);
        bool descriptors;
        std::string expected;
    };
    const Row rows[] = {
        {"minimal start-game", GameLaunch::StartGame,
         [](Mcp& m) { m.save_suspendpoint_filename = "/s/AB-12/q.break"; }, true,
         exec + "--save-data-backing-file|/s/AB-12/sram|" + common + fds +
             "--save-on-quit|/s/AB-12/q.break| dirs /s/AB-12|"},
        {"start-game with every optional value", GameLaunch::StartGame,
         [](Mcp& m) {
             m.save_suspendpoint_filename = "/s/AB-12/q.break";
             // The raw options are split on runs of blanks, but the quoted part stays one word
             // with its quotes kept, giving -fp, 0 and "two words".
             m.raw_options = "-fp  0 \"two words\"";
             m.decorative_filename = "/f/frame one";
             m.save_time_filename = "/t/AB-12/time";
             m.screenshot_filename = "/p/shot.png";
             m.display_mode = "crt-filter";
         },
         false,
         exec + "--save-data-backing-file|/s/AB-12/sram|--title-code|AB-12|--video-mode|crt-filter|-fp|0|"
                "\"two words\"|--decorative-frame-path|/f/frame one|--save-time-path|/t/AB-12/time|"
                "--save-screenshot-on-quit|/p/shot.png|--save-on-quit|/s/AB-12/q.break| dirs /s/AB-12|/t/AB-12|"},
        {"rollback wins over save-on-quit", GameLaunch::StartGame,
         [](Mcp& m) {
             m.save_suspendpoint_filename = "/s/AB-12/q.break";
             // With a rollback mode set, --save-on-quit is left out even though a save point is
             // set. The directories are then the rollback output directory and the time file's
             // directory.
             m.rollback_mode = "record";
             m.save_rollbackdata_path = "/r/AB-12";
             m.save_time_filename = "/t/time";
         },
         false,
         exec + "--save-data-backing-file|/s/AB-12/sram|" + common +
             "--save-time-path|/t/time|--rollback-mode|record|--rollback-output-dir|/r/AB-12| dirs /r/AB-12|/t|"},
        {"start-game replay refused", GameLaunch::StartGame,
         [](Mcp& m) {
             // A plain start rejects the replay rollback mode.
             m.rollback_mode = "replay";
             m.save_rollbackdata_path = "/r";
         },
         false, "(refused)"},
        {"resume plain", GameLaunch::ResumeGame,
         [](Mcp& m) {
             // A plain resume loads the saved state and saves a new one. The directories are those
             // of the save point and of the save time file.
             m.load_suspendpoint_filename = "/s/AB-12/q.break";
             m.save_suspendpoint_filename = "/s/AB-12/q2.break";
             m.load_time_filename = "/t/time";
             m.save_time_filename = "/t/time";
         },
         true,
         exec + "--save-data-backing-file|/s/AB-12/sram|" + common + "--load-time-path|/t/time|--save-time-path|" +
             "/t/time|" + fds + "--load-state-file|/s/AB-12/q.break|--save-on-quit|/s/AB-12/q2.break| dirs " +
             "/s/AB-12|/t|"},
        {"resume rollback", GameLaunch::ResumeGame,
         [](Mcp& m) {
             m.rollback_mode = "replay";
             m.save_rollbackdata_path = "/r/out";
             m.load_rollbackdata_path = "/r/in";
             m.save_time_filename = "/t/time";
         },
         false,
         exec + "--save-data-backing-file|/s/AB-12/sram|" + common +
             "--save-time-path|/t/time|--rollback-mode|replay|--rollback-output-dir|/r/out|--rollback-input-dir|"
             "/r/in| dirs /r/out|/r/in|/t|"},
        {"resume without a save point needs rollback", GameLaunch::ResumeGame,
         [](Mcp& m) { m.load_suspendpoint_filename = "/s/q.break"; }, false, "(refused)"},
        {"super-play", GameLaunch::SuperPlay,
         [](Mcp& m) {
             // Super-play puts the state and input files first, skips the save backing file and
             // the save point, and creates no directories.
             m.load_suspendpoint_filename = "/d/demo.break";
             m.keyinput_filename = "/d/demo.inputs";
             m.save_suspendpoint_filename = "/s/ignored";
         },
         true,
         exec + "--load-state-file|/d/demo.break|--replay-inputs|/d/demo.inputs|" + common + fds + " dirs "},
        {"invalid display mode", GameLaunch::StartGame,
         [](Mcp& m) {
             m.save_suspendpoint_filename = "/s/q";
             // Display modes are matched case-sensitively, so this capitalised form is refused.
             m.display_mode = "Pixel-Perfect";
         },
         true, "(refused)"},
        {"empty display mode", GameLaunch::SuperPlay,
         [](Mcp& m) {
             m.display_mode.clear();
             m.load_suspendpoint_filename = "/d/demo.break";
             m.keyinput_filename = "/d/demo.inputs";
         },
         false, "(refused)"},
        {"relative path", GameLaunch::StartGame, [](Mcp& m) { m.save_suspendpoint_filename = "s/q.break"; }, false,
         "(refused)"},
        {"dot-dot component", GameLaunch::StartGame,
         [](Mcp& m) { m.save_suspendpoint_filename = "/s/../../etc/q.break"; }, false, "(refused)"},
        {"unknown title", GameLaunch::StartGame,
         [](Mcp& m) {
             // A title id missing from titleExec refuses the plan.
             m.title_id = "ZZ";
             m.save_suspendpoint_filename = "/s/q";
         },
         false, "(refused)"},
    };
    for (const Row& row : rows) {
        // Each row starts from a fresh context, so field changes do not leak between rows.
        Mcp mcp = titleContext();
        row.set(mcp);
        // Rows with descriptors use 5, 6 and 7; the others use -1, which produces no descriptor
        // options at all.
        const NumberedEvents numbered = row.descriptors ? NumberedEvents(5, 6, 7) : NumberedEvents(-1, -1, -1);
        EXPECT_EQ(planText(planGame(mcp, row.launch, numbered.events)), row.expected) << row.name;
    }
}

TEST(GameLaunch, GameOptionsErrorAndWaitlessDescriptors) {
    Mcp mcp = titleContext();
    // Each descriptor option is emitted on its own: wait is -1 here, so only the start and finish
    // options appear.
    const NumberedEvents none(-1, 6, 7);
    auto options = buildGameOptions(mcp, none.events);
    ASSERT_TRUE(options.ok());
    EXPECT_EQ(joined(*options), "--title-code|AB-12|--video-mode|pixel-perfect|--start-transition-fd|6|"
                                "--finish-transition-fd|7|");
    mcp.display_mode = "stretch";
    // An unknown display mode is reported as DisplayModeRejected instead of producing options.
    EXPECT_EQ(buildGameOptions(mcp, none.events).error(), DisplayModeRejected);
}

TEST(GameLaunch, AcceptedSavePaths) {
    // Only whole ".." components are refused, so "/a/b..c" and "/a/..b/c" pass. The root "/"
    // passes, while empty and relative paths, including "./a", do not.
    const std::pair<const char*, bool> rows[] = {
        {"/a/b", true},   {"/a/b..c", true},  {"/a/..b/c", true}, {"/", true},     {"", false},
        {"a/b", false},   {"/a/../b", false}, {"/a/..", false},   {"/../a", false}, {"./a", false},
    };
    for (const auto& [path, accepted] : rows) EXPECT_EQ(isAcceptedSavePath(path), accepted) << "path " << path;
}

// Points one title, T, at a helper program that prints its arguments. Every save and time path
// lies inside a temporary directory, so startGame creates real directories there.
class GameStart : public testing::Test {
public:
    TemporaryDirectory directory;
    Mcp mcp{mcp_test::settingsIn(directory)};

    void SetUp() override {
        mcp.settings.quietChildren = true;
        // The tests expect failed starts to copy this value into mcp.errorImage.
        mcp.settings.errorUnknown = "unknown.img";
        mcp.titleExec["T"] = mcp_test::testProgram("mcp_test_print_argv");
        mcp.titlePath["T"] = directory / "run/T";
        mcp.title_id = "T";
        mcp.display_mode = "keep-aspect-ratio";
        mcp.sram_filename = directory / "saves/T/sram";
        mcp.save_time_filename = directory / "times/T/time";
        mcp.save_suspendpoint_filename = directory / "saves/T/points/q.break";
    }

    // Returns 0 when stat fails, so a missing directory never matches an expected mode.
    static unsigned modeOf(const std::string& path) {
        struct stat info{};
        if (stat(path.c_str(), &info) != 0) return 0;
        return info.st_mode & 07777;
    }
};

TEST_F(GameStart, CreatesSaveDirectoriesAndStarts) {
    // With umask 0 the created directories must be exactly 0755. The old mask is restored right
    // after the call.
    const mode_t previous = umask(0);
    const int32_t result = startGame(mcp);
    umask(previous);
    // A return of 1 means the child was started; the wait below reaps it and checks it exited with
    // 0.
    ASSERT_EQ(result, 1);
    ASSERT_GE(mcp.gameChild.pid, 0);
    const process::Status status = mcp.gameChild.wait();
    EXPECT_TRUE(status.exited && status.exitCode == 0);
    EXPECT_EQ(modeOf(directory / "saves/T/points"), 0755u);
    EXPECT_EQ(modeOf(directory / "saves/T"), 0755u);
    EXPECT_EQ(modeOf(directory / "times/T"), 0755u);
    EXPECT_FALSE(mcp.superPlayRunning);
}

// Each row breaks one input, and a failed start must return 0, leave no child pid, and set the
// error image.
TEST_F(GameStart, FailuresStartNothing) {
    struct Row {
        const char* name;
        void (*set)(GameStart&);
    };
    const Row rows[] = {
        {"display mode", [](GameStart& t) { t.mcp.display_mode = "wide"; }},
        {"save directory is a file",
         [](GameStart& t) { t.mcp.save_suspendpoint_filename = t.directory.write("file", "") + "/q.break"; }},
        {"program missing", [](GameStart& t) { t.mcp.titleExec["T"] = t.directory / "no-such-game"; }},
    };
    for (const Row& row : rows) {
        // SetUp runs again so the fields it sets, including the title program, are reset from the
        // previous row.
        SetUp();
        row.set(*this);
        EXPECT_EQ(startGame(mcp), 0) << row.name;
        EXPECT_LT(mcp.gameChild.pid, 0) << row.name;
        EXPECT_EQ(mcp.errorImage, "unknown.img") << row.name;
    }
}

TEST_F(GameStart, DescriptorsOnlyWithoutSingleChild) {
    // A normal start opens all three transition descriptors for the child.
    ASSERT_EQ(startGame(mcp), 1);
    EXPECT_GE(mcp.gameChild.events.wait, 0);
    EXPECT_GE(mcp.gameChild.events.start, 0);
    EXPECT_GE(mcp.gameChild.events.finish, 0);
    // The first child is reaped before the second start reuses gameChild.
    mcp.gameChild.wait();

    // With singleChild set, no transition descriptors are opened, and each field stays -1.
    mcp.settings.singleChild = true;
    ASSERT_EQ(startGame(mcp), 1);
    EXPECT_EQ(mcp.gameChild.events.wait, -1);
    EXPECT_EQ(mcp.gameChild.events.start, -1);
    EXPECT_EQ(mcp.gameChild.events.finish, -1);
    mcp.gameChild.wait();
}

TEST_F(GameStart, SuperPlayMarksTheDemo) {
    mcp.load_suspendpoint_filename = "/d/demo.break";
    mcp.keyinput_filename = "/d/demo.inputs";
    // Starting a super-play must clear an interrupted flag left from an earlier run.
    mcp.superPlayInterrupted = true;
    ASSERT_EQ(startSuperPlay(mcp), 1);
    EXPECT_TRUE(mcp.superPlayRunning);
    EXPECT_FALSE(mcp.superPlayInterrupted);
    mcp.gameChild.wait();
    // SetUp still sets save paths, but super-play creates no save directories.
    EXPECT_FALSE(mcp_test::fileExists(directory / "saves"));
}

} // namespace
} // namespace zund::tamsel
