// Start-up over argument vectors: statuses, messages and where each value lands.
#include <functional>

#include "emulator/apu/AudioOutput.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/RollbackOptions.h"
#include "emulator/shell/Startup.h"
#include "emulator/shell/tests/ShellTestSupport.h"
#include "emulator/video/SdlDisplay.h"

namespace shell_test {
namespace {

class StartupOptions : public ::testing::Test {
protected:
    void SetUp() override {
        rom = directory / "game.vxrom";
        // These three bytes start with 00 01, which readRomImage accepts, so each row that names
        // the ROM can reach status 0.
        writeBytes(rom, {0x00, 0x01, 0x02});
    }
    // Start-up writes to statics such as g_settings, g_gamescreen and AudioOutput, so they are
    // reset after each test.
    void TearDown() override { resetStartupDefaults(); }

    TemporaryDirectory directory;
    std::string rom;
};

// Gives read-only access to the display settings that start-up fills in.
const SdlDisplay& display() {
    return g_gamescreen;
}

// Each row is parsed starting from the reset defaults. Its output only has to contain the row's
// text, and its check then looks at the stored values. For example, -boost-fx 1:30 is stored as
// 90.0, -during 2 is stored as 120 frames, and -during-frames 5 still wins when -during comes
// after it.
TEST_F(StartupOptions, Table) {
    const std::string usage = "Usage: ravik-kmrd [options]\nwhere options are:\n";
    struct Row {
        std::vector<std::string> words;
        int32_t status;
        std::string output;                  // must appear in the output
        std::function<void()> check;         // further expectations, may be empty
    };
    const Row rows[] = {
        {{"-help"}, 72, usage, nullptr},
        {{"-rom", rom, "-fp"}, 86, "Missing value after -fp\n" + usage, nullptr},
        {{"-rom", rom, "--FP"}, 86, "Missing value after --FP\n", nullptr},
        {{"-filter", "2x", "-fp", "0", "-rom", rom}, 85, "Integer expected after -filter\n" + usage,
         [] {
             EXPECT_EQ(display().filter, 2);  // stored even though the conversion stopped early
             // 100 is the default (see the row with only -rom), so parsing stopped at the bad
             // -filter value: neither -fp 0 nor the later -rom was applied.
             EXPECT_EQ(display().flashFilterMode, 100);
             EXPECT_FALSE(g_settings.romPath);
         }},
        {{"--ROM", rom}, 0, "", [&] { EXPECT_EQ(g_settings.romPath, rom); }},
        {{"--resume", "x.break", "-rom", rom}, 0, "", [] { EXPECT_EQ(g_settings.resumePath, "x.break"); }},
        {{rom}, 0, "", [&] { EXPECT_EQ(g_settings.romPath, rom); }},
        {{rom, "second"}, 85, "Unknown argument 2: second\n" + usage, nullptr},
        {{"-rom", rom, "-bogus"}, 85, "Unknown argument 3: -bogus\n", nullptr},
        {{}, 65, "Missing argument -rom\n" + usage, nullptr},
        {{"-rollback-mode", "3"}, -15, "-rollback-mode: invalid value 3\n", nullptr},
        {{"--enable-sram-file-hash", "-rom", rom}, -15,
         "--enable-sram-file-hash: cannot be used without --sram-file, --save-on-quit or -rollback-mode\n", nullptr},
        {{"--enable-sram-file-hash", "-rollback-mode", "1", "-rom", rom}, 0, "", nullptr},
        {{"--volume", "250", "-rom", rom}, 0, "", [] { EXPECT_EQ(AudioOutput::s_output.volumePercent, 100); }},
        {{"--volume", "-3", "-rom", rom}, 0, "", [] { EXPECT_EQ(AudioOutput::s_output.volumePercent, 0); }},
        {{"--volume", "0x20", "-no-audio", "-rom", rom}, 0, "",
         [] {
             // "0x20" is read as 32, so the volume accepts hex; the rows above show that 250 is
             // clamped to 100 and -3 to 0.
             EXPECT_EQ(AudioOutput::s_output.volumePercent, 32);
             EXPECT_EQ(AudioOutput::s_noAudio, 1);
         }},
        {{"-boost-fx", "1.5", "-rom", rom}, 0, "", [] { EXPECT_FLOAT_EQ(KMRD::System::s_load.graphicsClockFactor, 1.5f); }},
        {{"-boost-fx", "1:30", "-rom", rom}, 0, "", [] { EXPECT_FLOAT_EQ(KMRD::System::s_load.graphicsClockFactor, 90.0f); }},
        {{"-boost-fx", "2x", "-rom", rom}, 85, "Number expected after -boost-fx\n" + usage, nullptr},
        {{"-during", "2", "-rom", rom}, 0, "", [] { EXPECT_EQ(g_settings.duringFrames, 120); }},
        {{"-during-frames", "5", "-during", "2", "-rom", rom}, 0, "", [] { EXPECT_EQ(g_settings.duringFrames, 5); }},
        {{"-filter", "2", "-filter", "3", "--pixel-perfect", "--pixel-perfect", "-rom", rom}, 0, "",
         [] {
             // The last -filter wins, and a repeated flag does no harm. With a filter above 1 and
             // no -magfilter, magFilter becomes 1; an explicit -magfilter 0 or filter 1 gives 0
             // (next two rows).
             EXPECT_EQ(display().filter, 3);
             EXPECT_TRUE(display().pixelPerfect);
             EXPECT_EQ(display().magFilter, 1);
         }},
        {{"-filter", "2", "-magfilter", "0", "-rom", rom}, 0, "", [] { EXPECT_EQ(display().magFilter, 0); }},
        {{"-filter", "1", "-rom", rom}, 0, "", [] { EXPECT_EQ(display().magFilter, 0); }},
        {{"-glFinish", "-no-glFinish", "-no-cpurender", "-lowlatency", "-show-minimized", "-rom", rom}, 0, "",
         [] {
             // The later -no-glFinish undoes -glFinish. lowLatencyExplicit records that a
             // low-latency flag was given in either direction, as the next row shows for
             // -no-lowlatency.
             EXPECT_FALSE(display().glFinishAfterSwap);
             EXPECT_FALSE(display().cpuRender);
             EXPECT_TRUE(display().lowLatency);
             EXPECT_TRUE(display().lowLatencyExplicit);
             EXPECT_TRUE(display().showMinimized);
         }},
        {{"-no-lowlatency", "-rom", rom}, 0, "",
         [] {
             EXPECT_FALSE(display().lowLatency);
             EXPECT_TRUE(display().lowLatencyExplicit);
         }},
        {{"-rom", rom}, 0, "",
         [] {
             // The defaults with nothing but a ROM: the wait descriptor is -1 and the snapshot
             // period is the all-ones value.
             EXPECT_TRUE(display().cpuRender);
             EXPECT_TRUE(display().glFinishAfterSwap);
             EXPECT_EQ(display().filter, 1);
             EXPECT_EQ(display().flashFilterMode, 100);
             EXPECT_EQ(display().waitTransitionFd, -1);
             EXPECT_EQ(g_settings.duringFrames, 0);
             EXPECT_EQ(g_settings.rollbackSnapshotPeriod, 0xFFFFFFFFu);
         }},
        {{"-rollback-mode", "2", "-rollback-snapshot-period", "60", "-rollback-input-dir", "/r/in",
          "-rollback-output-dir", "/r/out", "-rollback-discard-data", "-rom", rom},
         0, "",
         [] {
             // The parsed values only show up through s_published once they are published.
             // -rollback-discard-data turns append off.
             publishRollbackOptions();
             const RollbackOptions* options = RollbackOptions::s_published.load();
             ASSERT_NE(options, nullptr);
             EXPECT_EQ(options->requestedMode.load(), 2u);
             EXPECT_EQ(options->snapshotPeriod, 60u);
             EXPECT_EQ(options->inputDirectory, "/r/in");
             EXPECT_EQ(options->outputDirectory, "/r/out");
             EXPECT_FALSE(options->append);
         }},
    };
    for (const Row& row : rows) {
        std::string words;
        for (const std::string& word : row.words) words += " " + word;
        SCOPED_TRACE("ravik-kmrd" + words);
        const Parsed parsed = parseStartup(row.words);
        EXPECT_EQ(parsed.status, row.status);
        EXPECT_NE(parsed.output.find(row.output), std::string::npos) << parsed.output;
        // Refusals with status -15 come from checks on the values given, and they print their
        // message without the usage text.
        if (row.status == -15) {
            EXPECT_EQ(parsed.output.find("Usage:"), std::string::npos);
        }
        if (row.check) row.check();
    }
}

// With the program name counted as entry 0, the 126 words fill entries 1 to 126. So "-filter 3"
// and "unclaimed" are never looked at: filter stays at 1, and the stray word is not reported as
// unknown.
TEST_F(StartupOptions, ArgumentsPast127AreIgnored) {
    std::vector<std::string> words{"-rom", rom};
    while (words.size() < 126) words.push_back("--pixel-perfect");
    words.insert(words.end(), {"-filter", "3", "unclaimed"});  // entries 127 and later
    const Parsed parsed = parseStartup(words);
    EXPECT_EQ(parsed.status, 0) << parsed.output;
    EXPECT_EQ(display().filter, 1);
}

TEST_F(StartupOptions, PlayTimeFile) {
    // The trailing newline is accepted and the value is read as 42. A missing file only prints a
    // message: the status stays 0 and the play time is 0.
    writeBytes(directory / "time", {'4', '2', '\n'});
    Parsed parsed = parseStartup({"--load-time-path", directory / "time", "-rom", rom});
    EXPECT_EQ(parsed.status, 0);
    EXPECT_EQ(g_settings.playTimeSeconds, 42u);
    EXPECT_NE(parsed.output.find("Loading Play Time file " + directory / "time"), std::string::npos);
    parsed = parseStartup({"--load-time-path", directory / "none", "-rom", rom});
    EXPECT_EQ(parsed.status, 0);
    EXPECT_EQ(g_settings.playTimeSeconds, 0u);
    EXPECT_NE(parsed.output.find("Couldn't load Play Time file " + directory / "none"), std::string::npos);
}

TEST_F(StartupOptions, UsageMatchesGolden) {
    const Parsed parsed = parseStartup({"-help"});
    EXPECT_EQ(parsed.status, 72);
    // The whole -help output must match the fixture file byte for byte.
    EXPECT_EQ(parsed.output, readText(SHELL_TEST_FIXTURES "/usage.txt"));
}

} // namespace
} // namespace shell_test
