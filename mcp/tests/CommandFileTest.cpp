/*
 * Tests the key=value command file parser and readCommand, which reads the command file in the
 * directory that settingsIn prepares, copies the keys of the named command into Mcp and returns a
 * code for the command, 0 when the command is refused. A nonzero code goes together with a written
 * state file whose first line is the title id; a refused command writes none.
 */
#include "mcp/CommandFile.h"

#include <gtest/gtest.h>

#include "mcp/Mcp.h"
#include "TitleDatabaseTestSupport.h"

namespace zund::tamsel {
namespace {

using mcp_test::TemporaryDirectory;

// Common start-game keys; rows add the suspend point or rollback keys that decide whether the
// command is taken.
constexpr const char* kStartBase = "command=start-game\ntitle_id=AB-12\nsram_filename=/s/sram\n"
                                   "save_time_filename=/s/time\n";
constexpr const char* kResumeBase = "command=resume-game\ntitle_id=AB-12\nsram_filename=/s/sram\n"
                                    "load_time_filename=/s/time\nsave_time_filename=/s/time\n";

// Keys and values are trimmed, a trailing \r included; a line splits at its first '=', so
// raw_options keeps "--a=1 --b"; the later of two title_id lines wins; keys are case-sensitive,
// and an absent key reads as "".
TEST(CommandFile, ParseLines) {
    const CommandFile file = CommandFile::parse(" command \t= start-game \r\nraw_options=--a=1 --b\n"
                                                "title_id=A\ntitle_id=B\nsram_filename=\nno equals\n\n= value\n"
                                                "Key=Case");
    EXPECT_EQ(file["command"], "start-game");
    EXPECT_EQ(file["raw_options"], "--a=1 --b");
    EXPECT_EQ(file["title_id"], "B");
    EXPECT_EQ(file["sram_filename"], "");
    EXPECT_EQ(file[""], "value");
    EXPECT_EQ(file["Key"], "Case");
    EXPECT_EQ(file["key"], "");
    EXPECT_EQ(file.values().size(), 5u);
}

TEST(CommandFile, Trim) {
    // Every ASCII whitespace character is stripped from both ends, while blanks inside stay.
    EXPECT_EQ(trim(" \t\n\v\f\r a b \r\n"), "a b");
    EXPECT_EQ(trim(" \t "), "");
    EXPECT_EQ(trim("x"), "x");
}

TEST(CommandFile, ReadCommandResults) {
    struct Row {
        std::string content; // "<none>": no file
        int32_t result;
    };
    const std::string start = kStartBase;
    const std::string resume = kResumeBase;
    // Codes seen: start-game 9, resume-game 8, super-play 10, factory-reset 11,
    // start-production-diagmenu 12. start-game is taken with a suspend point file or with
    // rollback_mode=record plus its save path, and refused for replay, a path without a mode, a
    // mode without a path, an empty sram_filename or a differently cased name; resume-game needs
    // both suspend point files or a rollback mode with both rollback paths; super-play needs
    // keyinput_filename.
    const Row rows[] = {
        {start + "save_suspendpoint_filename=/s/q.break\n", 9},
        {" command = start-game \ntitle_id=A\nsram_filename=/s\nsave_time_filename=/t\n"
         "save_suspendpoint_filename=/q\n", 9},
        {"command=Start-Game\n", 0},
        {"command=start-game\nsram_filename=\nsave_time_filename=/t\nsave_suspendpoint_filename=/q\n", 0},
        {start, 0},
        {start + "save_suspendpoint_filename=/q\nrollback_mode=record\nsave_rollbackdata_path=/r\n", 9},
        {start + "rollback_mode=record\nsave_rollbackdata_path=/r\n", 9},
        {start + "save_suspendpoint_filename=/q\nrollback_mode=replay\nsave_rollbackdata_path=/r\n", 0},
        {start + "save_suspendpoint_filename=/q\nsave_rollbackdata_path=/r\n", 0},
        {start + "rollback_mode=record\n", 0},
        {resume + "load_suspendpoint_filename=/l\nsave_suspendpoint_filename=/q\n", 8},
        {resume + "rollback_mode=replay\nsave_rollbackdata_path=/o\nload_rollbackdata_path=/i\n", 8},
        {resume + "rollback_mode=record\nsave_rollbackdata_path=/o\nload_rollbackdata_path=/i\n", 8},
        {resume + "load_suspendpoint_filename=/l\n", 0},
        {resume + "load_suspendpoint_filename=/l\nsave_suspendpoint_filename=/q\nrollback_mode=record\n", 0},
        {"command=super-play\nload_suspendpoint_filename=/l\nkeyinput_filename=/k\n", 10},
        {"command=super-play\nload_suspendpoint_filename=/l\n", 0},
        {"command=factory-reset\ntitle_id=A\n", 11},
        {"command=start-production-diagmenu\n", 12},
        {"\n", 0},
        {"title_id=A\n", 0},
        {"", 0},
        {"<none>", 0},
    };
    for (const Row& row : rows) {
        TemporaryDirectory directory;
        Settings settings = mcp_test::settingsIn(directory);
        settings.errorUnknown = "unknown.img";
        settings.errorStartupFailed = "startup.img";
        Mcp mcp(settings);
        if (row.content != "<none>") directory.write("command", row.content);
        // Preset so every row shows readCommand resetting returnCode to 0, whether it takes the
        // command or not.
        mcp.returnCode = -139;
        mcp.command = "old";
        EXPECT_EQ(readCommand(mcp), row.result) << "command file:\n" << row.content;
        EXPECT_EQ(mcp.returnCode, 0);
        // The state file must exist exactly when the returned code is nonzero.
        EXPECT_EQ(mcp_test::fileExists(mcp.settings.stateFile), row.result != 0) << "command file:\n" << row.content;
    }
}

TEST(CommandFile, FieldsAndStateFile) {
    TemporaryDirectory directory;
    Mcp mcp(mcp_test::settingsIn(directory));
    // The file also carries keys that start-game does not use; those must not reach Mcp.
    directory.write("command", std::string(kStartBase) +
                                   "save_suspendpoint_filename=/s/q.break\ndisplay_mode=crt-filter\n"
                                   "raw_options=-fp 0 --x=1\nload_time_filename=/ignored\nkeyinput_filename=/k\n");
    mcp.systemRunning = true;
    // Set beforehand so the test shows readCommand clearing it.
    mcp.load_rollbackdata_path = "/old";
    ASSERT_EQ(readCommand(mcp), 9);
    EXPECT_EQ(mcp.command, "start-game");
    EXPECT_EQ(mcp.title_id, "AB-12");
    EXPECT_EQ(mcp.display_mode, "crt-filter");
    EXPECT_EQ(mcp.raw_options, "-fp 0 --x=1");
    EXPECT_EQ(mcp.save_suspendpoint_filename, "/s/q.break");
    EXPECT_EQ(mcp.load_time_filename, "");    // not a start-game key
    EXPECT_EQ(mcp.keyinput_filename, "");     // not a start-game key
    EXPECT_EQ(mcp.load_rollbackdata_path, ""); // cleared by every command
    EXPECT_EQ(mcp_test::readFile(mcp.settings.stateFile), "AB-12\nunknown\n");

    // factory-reset has no title id, so the state file's first line is empty.
    directory.write("command", "command=factory-reset\n");
    ASSERT_EQ(readCommand(mcp), 11);
    EXPECT_EQ(mcp_test::readFile(mcp.settings.stateFile), "\nunknown\n");
}

TEST(CommandFile, UnusableLanguageKeepsCommand) {
    TemporaryDirectory directory;
    Settings settings = mcp_test::settingsIn(directory);
    // A default language file holding only a newline is unusable, so readCommand returns 0, keeps
    // the previous command, shows the startup-failed image and writes no state file.
    settings.defaultLangFile = directory.write("bad-lang", "\n");
    settings.errorStartupFailed = "startup.img";
    Mcp mcp(settings);
    directory.write("command", "command=factory-reset\n");
    mcp.command = "start-game";
    EXPECT_EQ(readCommand(mcp), 0);
    EXPECT_EQ(mcp.command, "start-game");
    EXPECT_EQ(mcp.errorImage, "startup.img");
    EXPECT_FALSE(mcp_test::fileExists(mcp.settings.stateFile));
}

} // namespace
} // namespace zund::tamsel
