/*
 * Runs buildTitleDatabase end to end on fake display and framebuffer devices with SDL's dummy
 * video driver, checking both a full start-up and failures that must leave the system not running
 * and no state file written.
 */
#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "mcp/Mcp.h"
#include "mcp/TitleDatabase.h"
#include "mcp/display/Display.h"
#include "platform/display/DisplayDriver.h"
#include "platform/framebuffer/FramebufferDevice.h"
#include "TitleDatabaseTestSupport.h"

namespace zund::tamsel {
namespace {

using mcp_test::TemporaryDirectory;

// DisplayControl is installed globally in SetUp and removed in TearDown after SDL_Quit, so no test
// leaves the fakes installed.
class TitleDatabaseStart : public testing::Test {
protected:
    platform::FakeDisplayDriver driver;
    platform::FakeFramebufferDevice framebuffer;
    DisplayControl control{driver, framebuffer};
    TemporaryDirectory directory;
    Settings settings = mcp_test::settingsIn(directory);

    void SetUp() override {
        // The last argument 0 keeps any video driver already set in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        installDisplayControlForTesting(&control);
        settings.framebufferPath = directory / "framebuffer";
        settings.defaultAutoShutdownDelay = 600;
        settings.defaultDimmingDelay = 60;
        settings.saveGameVolatilePath = directory / "volatile";
        settings.saveGameVolatileBackupPath = directory / "backup";
    }
    void TearDown() override {
        SDL_Quit();
        installDisplayControlForTesting(nullptr);
    }
};

TEST_F(TitleDatabaseStart, BringsTheSystemUp) {
    mcp_test::addTitle(directory, "A", "[Desktop Entry]\nExec=run\n");
    directory.write("state", "A\ncrash\n");
    std::filesystem::create_directories(settings.saveGameVolatileBackupPath);
    directory.write("backup/save.dat", "kept");
    Mcp mcp(settings);
    const int64_t before = systemClockNanoseconds();
    // The focus comes back from the state file, which is rewritten with unknown because the system
    // now runs; the backup save is copied to the volatile path.
    ASSERT_EQ(buildTitleDatabase(mcp), 1);
    EXPECT_TRUE(mcp.displayReady);
    EXPECT_TRUE(mcp.systemRunning);
    EXPECT_EQ(mcp.locale.language, "en");
    EXPECT_EQ(mcp.titleIds, std::vector<std::string>{"A"});
    EXPECT_EQ(mcp.title_id, "A");
    EXPECT_EQ(mcp.lastShutdownReason, "unknown");
    EXPECT_EQ(mcp_test::readFile(settings.stateFile), "A\nunknown\n");
    EXPECT_EQ(mcp_test::readFile(directory / "volatile/save.dat"), "kept");
    // Default delays of 600 s and 60 s put each deadline within 60 s after the clock reading taken
    // before the build.
    EXPECT_GE(mcp.autoShutdownDeadline, before + 600'000'000'000);
    EXPECT_LT(mcp.autoShutdownDeadline, before + 660'000'000'000);
    EXPECT_GE(mcp.dimmingDeadline, before + 60'000'000'000);
    EXPECT_LT(mcp.dimmingDeadline, before + 120'000'000'000);
}

TEST_F(TitleDatabaseStart, Failures) {
    struct Row {
        const char* name;
        void (*set)(Settings&, const TemporaryDirectory&);
        bool displayReady;
    };
    // Each row breaks one setting; displayReady stays false when language or display device fails,
    // and is true when only the games folder is missing.
    const Row rows[] = {
        {"unusable language", [](Settings& s, const TemporaryDirectory& d) { s.defaultLangFile = d / "none"; },
         false},
        {"display device", [](Settings& s, const TemporaryDirectory&) { s.framebufferPath = "/dev/fb0"; }, false},
        {"games folder", [](Settings& s, const TemporaryDirectory& d) { s.gamesFolder = d / "none"; }, true},
    };
    for (const Row& row : rows) {
        // Each row copies the fixture settings, so a change never carries over to the next row.
        Settings changed = settings;
        row.set(changed, directory);
        driver.setOpenFails(true);
        changed.errorStartupFailed = "startup.img";
        Mcp mcp(changed);
        EXPECT_EQ(buildTitleDatabase(mcp), 0) << row.name;
        EXPECT_EQ(mcp.displayReady, row.displayReady) << row.name;
        EXPECT_FALSE(mcp.systemRunning) << row.name;
        EXPECT_FALSE(mcp_test::fileExists(changed.stateFile)) << row.name;
    }
}

} // namespace
} // namespace zund::tamsel
