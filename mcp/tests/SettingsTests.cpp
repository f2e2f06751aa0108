/*
 * Tests readSettings on built argument lists and desktop-style config files, and the parsers
 * parseDelaySetting and parseDisplayMode. Arguments pass through readWith and config lines through
 * configText. The cases pin command line over file, which flag spellings count, and how malformed
 * or out-of-range numbers come out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mcp/Settings.h"
#include "mcp/tests/TestFiles.h"

using zund::tamsel::parseDelaySetting;
using zund::tamsel::parseDisplayMode;
using zund::tamsel::readSettings;
using zund::tamsel::Settings;

namespace {

// The argv pointers point into words, which lives until readSettings returns; argc counts the
// program name but not the null terminator.
Settings readWith(std::vector<std::string> words) {
    words.insert(words.begin(), "tamsel-mcp");
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    argv.push_back(nullptr);
    return readSettings(int(words.size()), argv.data());
}

// Puts the given lines in the X-TAMSEL Settings group, after a Desktop Entry group that holds
// other keys.
std::string configText(const std::string& settingsLines) {
    return "[Desktop Entry]\nName=tamsel-mcp\n[X-TAMSEL Settings]\n" + settingsLines;
}

TEST(Settings, Defaults) {
    // A config path that does not exist leaves every setting at its default.
    const Settings settings = readWith({"--config", "/nonexistent/tamsel-mcp.desktop"});
    EXPECT_EQ(Settings().configPath, "/usr/share/applications/tamsel-mcp.desktop");
    EXPECT_FALSE(settings.debugMode);
    EXPECT_TRUE(settings.daemonMode);
    EXPECT_FALSE(settings.quietChildren);
    EXPECT_FALSE(settings.singleChild);
    EXPECT_EQ(settings.gamesFolder, "");
    EXPECT_EQ(settings.defaultDimmingDelay, 0u);
    EXPECT_EQ(settings.menuResolution, 0);
    EXPECT_EQ(settings.menuExec, "");
}

// An option given last with no value after it is ignored instead of failing.
TEST(Settings, FinalConfigAndLanguageIgnored) {
    EXPECT_EQ(readWith({"--config"}).configPath, Settings().configPath);
    EXPECT_EQ(readWith({"--language"}).language, "");
}

// The word after --config is taken as the path and is still scanned as an option, so here it both
// names the file and turns daemon mode off.
TEST(Settings, ConfigValueIsAlsoSeenAsFlag) {
    const Settings settings = readWith({"--config", "--no-daemon"});
    EXPECT_EQ(settings.configPath, "--no-daemon");
    EXPECT_FALSE(settings.daemonMode);
}

TEST(Settings, CommandLineOverridesFile) {
    mcp_test::TemporaryDirectory directory;
    const std::string config = directory.write("c.desktop", configText("GUI=from-file\nDaemonMode=true\n"));
    const Settings fromFile = readWith({"--config", config});
    EXPECT_EQ(fromFile.gui, "from-file");
    EXPECT_TRUE(fromFile.daemonMode);

    // --unknown is accepted among the options without changing the checked fields.
    const Settings overridden =
        readWith({"--config", config, "--gui", "from-option", "--no-daemon", "--quiet-children",
                  "--single-child", "--language", "de_DE", "--unknown"});
    EXPECT_EQ(overridden.gui, "from-option");
    EXPECT_FALSE(overridden.daemonMode);
    EXPECT_TRUE(overridden.quietChildren);
    EXPECT_TRUE(overridden.singleChild);
    EXPECT_EQ(overridden.language, "de_DE");
    // A trailing --gui without a value keeps the file's value.
    EXPECT_EQ(readWith({"--config", config, "--gui"}).gui, "from-file");
}

TEST(Settings, FlagValues) {
    struct Case {
        std::string lines;
        bool debugMode;
        bool daemonMode;
    };
    // Only the exact lowercase values true and false change a flag; no, yes, True and a trailing
    // space all leave the defaults (debug off, daemon on).
    const Case cases[] = {
        {"", false, true},
        {"DaemonMode=no\nDebugMode=yes\n", false, true},
        {"DaemonMode=false\nDebugMode=true\n", true, false},
        {"DaemonMode=False\nDebugMode=True\n", false, true},
        {"DaemonMode=false \n", false, true},
    };
    mcp_test::TemporaryDirectory directory;
    for (const Case& c : cases) {
        const Settings settings = readWith({"--config", directory.write("c.desktop", configText(c.lines))});
        EXPECT_EQ(settings.debugMode, c.debugMode) << "lines: " << c.lines;
        EXPECT_EQ(settings.daemonMode, c.daemonMode) << "lines: " << c.lines;
    }
}

TEST(Settings, DelayConversion) {
    struct Case {
        std::string text;
        uint32_t expected;
    };
    // The text is read as a signed 32-bit decimal after optional blanks and sign, stopping at the
    // first non-digit, then cast to unsigned: -5 wraps to 2^32 - 5 = 4294967291. A value outside
    // the int32 range, or no digits at all, gives 0 rather than a clamped value.
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"12abc", 12},
        {"-5", 4'294'967'291u},
        {"  +42", 42},
        {"\t7", 7},
        {"2147483647", 2147483647u},
        {"2147483648", 0},
        {"-2147483648", 0x80000000u},
        {"-2147483649", 0},
        {"99999999999999999999", 0},
        {"- 5", 0},
        {"600", 600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDelaySetting(c.text), c.expected) << "text '" << c.text << "'";
}

// Of these inputs only 720x480-60 maps to 1; the mode without its rate, another mode and the empty
// string all give 0.
TEST(Settings, DisplayModes) {
    EXPECT_EQ(parseDisplayMode("720x480-60"), 1);
    EXPECT_EQ(parseDisplayMode("1280x720-60"), 0);
    EXPECT_EQ(parseDisplayMode("720x480"), 0);
    EXPECT_EQ(parseDisplayMode(""), 0);
}

// Program entries are read from the desktop files the config names: menu and test menu give Exec
// and Path, while a file without a Desktop Entry group or a missing file leaves them empty.
// DefaultDimmingDelay goes through the same parser, so 12abc gives 12.
TEST(Settings, AllKeysAndProgramEntries) {
    mcp_test::TemporaryDirectory directory;
    const std::string menu =
        directory.write("menu.desktop", "[Desktop Entry]\nExec=/usr/bin/menu --x\nPath=/menu\n");
    const std::string test = directory.write("test.desktop", "[Desktop Entry]\nExec=diagmenu\nPath=/diag\n");
    const std::string reset = directory.write("reset.desktop", "[Foo]\nExec=unusable\n");
    const std::string config = directory.write(
        "c.desktop",
        configText("GamesFolder=/games\nStateFile=/state\nCommandFile=/command\nMenuLuaFile=/menu.lua\n"
                   "DefaultLangFile=/lang\nUserLangFile=/user-lang\nDefaultAutoShutdownDelay=3600\n"
                   "UserAutoShutdownDelayFile=/auto\nDefaultDimmingDelay=12abc\n"
                   "UserDimmingDelayFile=/dim\nSaveGameVolatilePath=/save\n"
                   "SaveGameVolatileBackupPath=/backup\nDispDevPath=/dev/disp\n"
                   "FramebufferPath=/dev/fb0\nMenuResolution=720x480-60\nSplashResolution=720x480\n"
                   "MenuDesktop=" +
                   menu + "\nTestMenuDesktop=" + test + "\nFactoryResetDesktop=" + reset +
                   "\nMenuResetDesktop=/nonexistent\nSplashShutdown=/splash.lz4\n"));
    const Settings s = readWith({"--config", config});
    EXPECT_EQ(s.gamesFolder, "/games");
    EXPECT_EQ(s.stateFile, "/state");
    EXPECT_EQ(s.commandFile, "/command");
    EXPECT_EQ(s.menuLuaFile, "/menu.lua");
    EXPECT_EQ(s.defaultLangFile, "/lang");
    EXPECT_EQ(s.userLangFile, "/user-lang");
    EXPECT_EQ(s.defaultAutoShutdownDelay, 3600u);
    EXPECT_EQ(s.userAutoShutdownDelayFile, "/auto");
    EXPECT_EQ(s.defaultDimmingDelay, 12u);
    EXPECT_EQ(s.userDimmingDelayFile, "/dim");
    EXPECT_EQ(s.saveGameVolatilePath, "/save");
    EXPECT_EQ(s.saveGameVolatileBackupPath, "/backup");
    EXPECT_EQ(s.dispDevPath, "/dev/disp");
    EXPECT_EQ(s.framebufferPath, "/dev/fb0");
    EXPECT_EQ(s.menuResolution, 1);
    EXPECT_EQ(s.splashResolution, 0);
    EXPECT_EQ(s.menuExec, "/usr/bin/menu --x");
    EXPECT_EQ(s.menuPath, "/menu");
    EXPECT_EQ(s.testMenuExec, "diagmenu");
    EXPECT_EQ(s.testMenuPath, "/diag");
    EXPECT_EQ(s.factoryResetExec, "");
    EXPECT_EQ(s.menuResetExec, "");
    EXPECT_EQ(s.menuResetPath, "");
    EXPECT_EQ(s.splashShutdown, "") << "read only by checkSettings";
}

} // namespace
