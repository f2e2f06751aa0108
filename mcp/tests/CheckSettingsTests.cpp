/*
 * Tests Mcp's settings check and its delay reloads against files written into a fresh temporary
 * directory for each test. The fixture's settings point the language, dimming and auto-shutdown
 * files into that directory and supply a configuration whose Settings and Errors groups carry
 * plain keys next to keys tagged with a locale in brackets. checkSettings picks a locale from the
 * language option, the user file or the default file, then resolves the tagged image paths for it;
 * the tests show which source wins and what stays untouched when the check fails.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "mcp/Mcp.h"
#include "mcp/tests/TestFiles.h"

using zund::tamsel::LanguageFileUnusable;
using zund::tamsel::Locale;
using zund::tamsel::Mcp;
using zund::tamsel::Settings;
using zund::tamsel::systemClockNanoseconds;

namespace {

// Deadlines are compared in nanoseconds from systemClockNanoseconds, so a delay of 600 seconds
// moves the deadline by 600 * kSecond.
constexpr int64_t kSecond = 1'000'000'000;

class CheckSettings : public testing::Test {
protected:
    mcp_test::TemporaryDirectory directory;

    Settings settings() const {
        Settings s;
        s.configPath = directory.write(
            "tamsel-mcp.desktop",
            "[Desktop Entry]\nName=tamsel-mcp\n[X-TAMSEL Settings]\nSplashShutdown=/splash/en.lz4\n"
            "SplashShutdown[fr_FR]=/splash/fr.lz4\n[X-TAMSEL Errors]\nUnknown=/error/unknown.lz4\n"
            "Unknown[de]=/error/unknown-de.lz4\nStartupFailed=/error/startup.lz4\n");
        // None of these files exist until a test writes them; directory / name only builds the
        // path.
        s.defaultLangFile = directory / "default-lang";
        s.userLangFile = directory / "user-lang";
        s.defaultDimmingDelay = 600;
        s.defaultAutoShutdownDelay = 3600;
        s.userDimmingDelayFile = directory / "dimming";
        s.userAutoShutdownDelayFile = directory / "auto-shutdown";
        return s;
    }
};

// A default of "en" has no territory and fails the check. The test presets every field a success
// would change and checks that the locale, delay, deadline, error image, splash path and the user
// file all keep their earlier values.
TEST_F(CheckSettings, DefaultWithoutTerritoryFailsAndChangesNothing) {
    directory.write("default-lang", "en\n");
    directory.write("user-lang", "fr_FR\n");
    Mcp mcp(settings());
    mcp.locale = {"xx", "YY", "", ""};
    mcp.dimmingDelay = 5;
    mcp.errorImage = "before";
    EXPECT_EQ(mcp.checkSettings().error(), LanguageFileUnusable);
    EXPECT_EQ(mcp.locale, (Locale{"xx", "YY", "", ""}));
    EXPECT_EQ(mcp.dimmingDelay, 5);
    EXPECT_EQ(mcp.dimmingDeadline, 0);
    EXPECT_EQ(mcp.errorImage, "before");
    EXPECT_EQ(mcp.settings.splashShutdown, "");
    EXPECT_EQ(mcp_test::readFile(directory / "user-lang"), "fr_FR\n");
}

// A missing default file gives the same error as an unusable one.
TEST_F(CheckSettings, MissingDefaultFileFails) {
    Mcp mcp(settings());
    EXPECT_EQ(mcp.checkSettings().error(), LanguageFileUnusable);
}

// A user file holding only a language ("fr") is deleted and the default wins. Only the first line
// of the default counts, and its ".UTF-8" lands in the third Locale field; with no key tagged for
// en_US, the plain paths are taken and errorImage starts as errorUnknown.
TEST_F(CheckSettings, UnusableUserFileIsRemoved) {
    directory.write("default-lang", "en_US.UTF-8\nsecond line\n");
    directory.write("user-lang", "fr\n");
    Mcp mcp(settings());
    ASSERT_TRUE(mcp.checkSettings().ok());
    EXPECT_EQ(mcp.locale, (Locale{"en", "US", "UTF-8", ""}));
    EXPECT_FALSE(mcp_test::fileExists(directory / "user-lang"));
    EXPECT_EQ(mcp.settings.splashShutdown, "/splash/en.lz4");
    EXPECT_EQ(mcp.settings.errorUnknown, "/error/unknown.lz4");
    EXPECT_EQ(mcp.settings.errorStartupFailed, "/error/startup.lz4");
    EXPECT_EQ(mcp.errorImage, "/error/unknown.lz4");
}

// A user file without a final newline still reads as fr_FR. SplashShutdown[fr_FR] matches exactly,
// while Unknown has no French key and falls back to the plain path.
TEST_F(CheckSettings, UserFileSelectsLocalizedImages) {
    directory.write("default-lang", "en_US\n");
    directory.write("user-lang", "fr_FR");
    Mcp mcp(settings());
    ASSERT_TRUE(mcp.checkSettings().ok());
    EXPECT_EQ(mcp.locale, (Locale{"fr", "FR", "", ""}));
    EXPECT_TRUE(mcp_test::fileExists(directory / "user-lang"));
    EXPECT_EQ(mcp.settings.splashShutdown, "/splash/fr.lz4");
    EXPECT_EQ(mcp.settings.errorUnknown, "/error/unknown.lz4");
}

// The de_DE locale finds no Unknown[de_DE] key and takes Unknown[de], so a tag naming the language
// alone also matches.
TEST_F(CheckSettings, LanguageOptionOverridesBothFiles) {
    directory.write("default-lang", "en_US\n");
    directory.write("user-lang", "fr_FR\n");
    Settings s = settings();
    s.language = "de_DE";
    Mcp mcp(std::move(s));
    ASSERT_TRUE(mcp.checkSettings().ok());
    EXPECT_EQ(mcp.locale, (Locale{"de", "DE", "", ""}));
    EXPECT_EQ(mcp.settings.errorUnknown, "/error/unknown-de.lz4");
    EXPECT_EQ(mcp.errorImage, "/error/unknown-de.lz4");

    // Calling checkSettings again reads the sources anew: an option without territory is passed
    // over for the user file's fr_FR rather than failing.
    mcp.settings.language = "de";
    ASSERT_TRUE(mcp.checkSettings().ok());
    EXPECT_EQ(mcp.locale, (Locale{"fr", "FR", "", ""})) << "a language without territory is ignored";
}

// Only the auto-shutdown file exists, so the dimming delay takes its default of 600; the deadline
// is bracketed by clock readings taken just before and after the call.
TEST_F(CheckSettings, SetsBothDelays) {
    directory.write("default-lang", "en_US\n");
    directory.write("auto-shutdown", "7200\n");
    Mcp mcp(settings());
    const int64_t before = systemClockNanoseconds();
    ASSERT_TRUE(mcp.checkSettings().ok());
    const int64_t after = systemClockNanoseconds();
    EXPECT_EQ(mcp.autoShutdownDelay, 7200);
    EXPECT_EQ(mcp.dimmingDelay, 600);
    EXPECT_GE(mcp.dimmingDeadline, before + 600 * kSecond);
    EXPECT_LE(mcp.dimmingDeadline, after + 600 * kSecond);
}

// The returns seen here: true when the file turns 600 into 300 and arms the deadline; false for an
// unchanged file, with the deadline left alone; false for a removed file, which still falls back
// to the default 600 and re-arms; false again while the file stays missing, moving nothing.
TEST_F(CheckSettings, DelayReloadSequence) {
    Mcp mcp(settings());
    mcp.dimmingDelay = 600;
    directory.write("dimming", "300\n");

    int64_t before = systemClockNanoseconds();
    EXPECT_TRUE(mcp.reloadDimmingDelay());
    int64_t after = systemClockNanoseconds();
    EXPECT_EQ(mcp.dimmingDelay, 300);
    EXPECT_GE(mcp.dimmingDeadline, before + 300 * kSecond);
    EXPECT_LE(mcp.dimmingDeadline, after + 300 * kSecond);

    const int64_t armed = mcp.dimmingDeadline;
    EXPECT_FALSE(mcp.reloadDimmingDelay());
    EXPECT_EQ(mcp.dimmingDeadline, armed);

    std::remove((directory / "dimming").c_str());
    before = systemClockNanoseconds();
    EXPECT_FALSE(mcp.reloadDimmingDelay());
    after = systemClockNanoseconds();
    EXPECT_EQ(mcp.dimmingDelay, 600);
    EXPECT_GE(mcp.dimmingDeadline, before + 600 * kSecond);
    EXPECT_LE(mcp.dimmingDeadline, after + 600 * kSecond);

    const int64_t rearmed = mcp.dimmingDeadline;
    EXPECT_FALSE(mcp.reloadDimmingDelay());
    EXPECT_EQ(mcp.dimmingDeadline, rearmed);
    EXPECT_EQ(mcp.autoShutdownDelay, 0) << "the twin keeps its own fields";
}

// Leading blanks are skipped, reading stops at the first non-digit, text without a number or an
// empty file gives 0, and values past the 32-bit range clamp to its ends, so 99999999999 becomes
// 2147483647.
TEST_F(CheckSettings, DelayFileContents) {
    struct Case {
        std::string content;
        int64_t expected;
    };
    const Case cases[] = {
        {"  42 trailing", 42},
        {"abc", 0},
        {"", 0},
        {"-5", -5},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483648LL},
        {"+8\n9", 8},
        {std::string("\0", 1), 0},
    };
    for (const Case& c : cases) {
        Mcp mcp(settings());
        // 123456 is in no case, so every expectation proves the reload overwrote the field; a file
        // present but without a number gives 0, not the default of 3600.
        mcp.autoShutdownDelay = 123456;
        directory.write("auto-shutdown", c.content);
        mcp.reloadAutoShutdownDelay();
        EXPECT_EQ(mcp.autoShutdownDelay, c.expected) << "content '" << c.content << "'";
    }
}

} // namespace
