/*
 * Table-driven tests of both mappings. Each row feeds an input word list through a mapping and
 * compares a one-string rendering of the result: words become "[a][b]" and a refusal becomes
 * "refused: <message>". This lets one field expect either outcome and puts the input into any
 * failure message.
 */
#include "mcp/launchers/LauncherOptions.h"

#include <gtest/gtest.h>

namespace zund::tamsel::launcher {
namespace {

using Words = std::vector<std::string>;

std::string joined(const Words& words) {
    std::string text;
    // Brackets keep word boundaries visible, so an empty word shows as "[]" and "/a b/sram" stays
    // one word.
    for (const std::string& word : words) text += "[" + word + "]";
    return text;
}

// Mapped words joined as [a][b]..., or "refused: <message>".
std::string describe(const MappedArguments& mapped) {
    // Only refusals carry the "refused: " prefix, so a refusal can never match an expected word
    // list.
    if (const auto* message = std::get_if<std::string>(&mapped)) return "refused: " + *message;
    return joined(std::get<Words>(mapped));
}

// One row: the arguments after the program name, and the expected rendering.
struct Case {
    Words input;
    std::string expected;
};

TEST(LauncherOptions, EmulatorMapping) {
    // Covers each translation, both kinds of refusal, pass-through of untranslated options, a
    // value that looks like an option, a value with a space, and an option with no value.
    const Case cases[] = {
        {{"/g/ABCD/ABCD.vxrom", "--save-data-backing-file", "/s/sram", "--title-code", "ABCD", "--video-mode",
          "pixel-perfect"},
         "[/g/ABCD/ABCD.vxrom][--sram-file][/s/sram][--pixel-perfect]"},
        {{"--video-mode", "crt-filter"}, "[-filter][3]"},
        {{"--video-mode", "keep-aspect-ratio"}, ""},
        {{"--video-mode", "stretch"}, "refused: unknown video mode stretch"},
        {{"--decorative-frame-path", "/f/frame"}, "[--use-decorative-frame][/f/frame]"},
        {{"--load-state-file", "/s/a.break", "--replay-inputs", "/d/1.inputs"},
         "[-resume][/s/a.break][-replay][/d/1.inputs]"},
        {{"--rollback-mode", "record", "--rollback-output-dir", "/o", "--rollback-input-dir", "/i"},
         "[-rollback-mode][1][-rollback-output-dir][/o][-rollback-input-dir][/i]"},
        {{"--rollback-mode", "replay"}, "[-rollback-mode][2]"},
        {{"--rollback-mode", "2"}, "refused: unknown rollback mode 2"},
        {{"--load-time-path", "/t/l", "--save-time-path", "/t/s", "--save-screenshot-on-quit", "/p.png",
          "--save-on-quit", "/s/q.break", "--wait-transition-fd", "5", "--start-transition-fd", "6",
          "--finish-transition-fd", "7"},
         "[--load-time-path][/t/l][--save-time-path][/t/s][--save-screenshot-on-quit][/p.png][--save-on-quit]"
         "[/s/q.break][--wait-transition-fd][5][--start-transition-fd][6][--finish-transition-fd][7]"},
        // A value that looks like an option is still the value; raw options pass through.
        {{"--save-on-quit", "--video-mode", "-fp", "0"}, "[--save-on-quit][--video-mode][-fp][0]"},
        {{"--save-data-backing-file", "/a b/sram"}, "[--sram-file][/a b/sram]"},
        {{"--save-data-backing-file"}, "refused: missing value after --save-data-backing-file"},
    };
    // Every row runs even after one fails, and the streamed input names the failing row.
    for (const Case& row : cases)
        EXPECT_EQ(describe(emulatorArguments(row.input)), row.expected) << "input " << joined(row.input);
}

TEST(LauncherOptions, MenuRuntimeMapping) {
    // Rows check the "=" forms, --region becoming --country, a "--region=" word passing untouched
    // beside a --region pair, empty values being dropped, and a missing value.
    const Case cases[] = {
        {{"--bootapp=/menu", "--ui", "tv", "--script-file", "/tmp/menu data.lua", "--language", "fr", "--region",
          "FR"},
         "[--bootapp=/menu][--script-file=/tmp/menu data.lua][--language=fr][--country=FR]"},
        // The territory never reaches the runtime's --region, which reads a platform region code.
        {{"--language", "en", "--region", "US"}, "[--language=en][--country=US]"},
        {{"--region=JPN", "--region", "GB"}, "[--region=JPN][--country=GB]"},
        {{"--ui", "", "--script-file", "/m.lua", "--language", "", "--region", ""}, "[--script-file=/m.lua]"},
        {{"--region"}, "refused: missing value after --region"},
    };
    for (const Case& row : cases)
        EXPECT_EQ(describe(menuRuntimeArguments(row.input)), row.expected) << "input " << joined(row.input);
}

} // namespace
} // namespace zund::tamsel::launcher
