// The vectors tamsel-mcp builds for a game, through ravik-launch's mapping, parse in ravik-kmrd.
#include <variant>

#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/Startup.h"
#include "emulator/shell/tests/ShellTestSupport.h"
#include "emulator/video/SdlDisplay.h"
#include "mcp/launchers/LauncherOptions.h"

namespace shell_test {
namespace {

using Words = std::vector<std::string>;

// Each row is a vector as given to the launcher; it is mapped by emulatorArguments, parsed by
// parseStartup, and then checked against the globals the parse wrote. The ROM path names a real
// two-byte file written in the temporary directory.
TEST(LauncherContract, GameVectorsParse) {
    TemporaryDirectory directory;
    const std::string rom = directory / "AB12.vxrom";
    writeBytes(rom, {0x00, 0x01});
    // common holds the title code and video mode shared by most rows; descriptors holds the three
    // transition descriptors, which the first row reads back as 5, 6 and 7.
    const Words common{"--title-code", "AB-12", "--video-mode", "pixel-perfect"};
    const Words descriptors{"--wait-transition-fd", "5", "--start-transition-fd", "6", "--finish-transition-fd", "7"};
    // Concatenates the word lists in the order given, so a row's vector is built from parts, e.g.
    // the ROM and backing file, then common, then descriptors.
    const auto join = [](std::initializer_list<Words> parts) {
        Words words;
        for (const Words& part : parts) words.insert(words.end(), part.begin(), part.end());
        return words;
    };
    // check runs after the parse and reads only g_settings and g_gamescreen; rows that capture rom
    // or directory by reference use them inside this test, while both are alive.
    struct Row {
        const char* name;
        Words launch;  // what tamsel-mcp passes to ravik-launch
        std::function<void()> check;
    };
    const Row rows[] = {
        {"start-game",
         join({{rom, "--save-data-backing-file", "/s/AB-12/sram"}, common, descriptors,
               {"--save-on-quit", "/s/AB-12/q.break"}}),
         [&] {
             // The positional ROM path comes through the mapping unchanged.
             EXPECT_EQ(g_settings.romPath, rom);
             EXPECT_EQ(g_settings.sramFile, "/s/AB-12/sram");
             // "pixel-perfect" from common turns pixelPerfect on.
             EXPECT_TRUE(g_gamescreen.pixelPerfect);
             EXPECT_EQ(g_gamescreen.waitTransitionFd, 5);
             EXPECT_EQ(g_gamescreen.startTransitionFd, 6);
             EXPECT_EQ(g_gamescreen.finishTransitionFd, 7);
             EXPECT_EQ(g_settings.saveOnQuit, "/s/AB-12/q.break");
         }},
        {"start-game with every optional value",
         join({{rom, "--save-data-backing-file", "/s/sram", "--title-code", "AB-12", "--video-mode", "crt-filter",
                "--decorative-frame-path", "/f/frame one", "--save-time-path", "/t/time",
                "--save-screenshot-on-quit", "/p/shot.png", "--save-on-quit", "/s/q.break"}}),
         [] {
             // With "crt-filter" the filter is 3 and pixel-perfect is off; this row passes no
             // descriptors, so waitTransitionFd stays -1.
             EXPECT_EQ(g_gamescreen.filter, 3);
             EXPECT_FALSE(g_gamescreen.pixelPerfect);
             // A path holding a space stays one word through mapping and parse.
             EXPECT_EQ(g_gamescreen.decorativeFramePath, "/f/frame one");
             EXPECT_EQ(g_settings.saveTimePath, "/t/time");
             EXPECT_EQ(g_settings.screenshotPath, "/p/shot.png");
             EXPECT_EQ(g_gamescreen.waitTransitionFd, -1);
         }},
        {"resume plain",
         join({{rom, "--save-data-backing-file", "/s/sram"}, common,
               {"--load-time-path", directory / "time", "--save-time-path", directory / "time"}, descriptors,
               {"--load-state-file", "/s/AB-12/q.break", "--save-on-quit", "/s/AB-12/q2.break"}}),
         [&] {
             // The launcher's --load-state-file fills resumePath.
             EXPECT_EQ(g_settings.resumePath, "/s/AB-12/q.break");
             EXPECT_EQ(g_settings.loadTimePath, directory / "time");
             EXPECT_EQ(g_settings.saveTimePath, directory / "time");
             EXPECT_EQ(g_settings.saveOnQuit, "/s/AB-12/q2.break");
         }},
        {"resume rollback record",
         join({{rom, "--save-data-backing-file", "/s/sram"}, common,
               {"--rollback-mode", "record", "--rollback-output-dir", "/r/AB-12"}}),
         [] {
             // Rollback mode "record" parses as 1, and "replay" as 2 in the next row.
             EXPECT_EQ(g_settings.rollbackMode, 1u);
             EXPECT_EQ(g_settings.rollbackOutputDirectory, "/r/AB-12");
         }},
        {"resume rollback replay",
         join({{rom, "--save-data-backing-file", "/s/sram"}, common,
               {"--rollback-mode", "replay", "--rollback-output-dir", "/r/out", "--rollback-input-dir", "/r/in"}}),
         [] {
             EXPECT_EQ(g_settings.rollbackMode, 2u);
             EXPECT_EQ(g_settings.rollbackOutputDirectory, "/r/out");
             EXPECT_EQ(g_settings.rollbackInputDirectory, "/r/in");
         }},
        {"super-play",
         join({{rom, "--load-state-file", "/d/demo.break", "--replay-inputs", "/d/demo.inputs"}, common, descriptors}),
         [] {
             // Super-play also lands the state file in resumePath, with the inputs in replayPath.
             EXPECT_EQ(g_settings.resumePath, "/d/demo.break");
             EXPECT_EQ(g_settings.replayPath, "/d/demo.inputs");
         }},
        {"a value that looks like an option", {rom, "--save-on-quit", "--video-mode", "-fp", "0"},
         [] {
             // The word after --save-on-quit is taken as its value even though it starts with
             // dashes; the following "-fp 0" is still parsed as its own option and sets
             // flashFilterMode to 0.
             EXPECT_EQ(g_settings.saveOnQuit, "--video-mode");
             EXPECT_EQ(g_gamescreen.flashFilterMode, 0);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto mapped = zund::tamsel::launcher::emulatorArguments(row.launch);
        // A refused mapping comes back as a string, which is printed when the assertion fails.
        ASSERT_TRUE(std::holds_alternative<Words>(mapped)) << std::get<std::string>(mapped);
        const Parsed parsed = parseStartup(std::get<Words>(mapped));
        EXPECT_EQ(parsed.status, 0) << parsed.output;
        row.check();
    }
    // Puts the start-up globals back to their defaults so that the values these rows set do not
    // reach later tests.
    resetStartupDefaults();
}

} // namespace
} // namespace shell_test
