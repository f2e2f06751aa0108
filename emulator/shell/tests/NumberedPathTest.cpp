// Checkpoint numbering: splitNumberedPath, the numbered paths and their start-up options.
#include <unistd.h>

#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/input/InputLog.h"
#include "emulator/shell/Startup.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace shell_test {
namespace {

TEST(NumberedPath, Split) {
    struct Row {
        const char* path;
        NumberFormat format;
        int32_t number;
        const char* numberFormat;
    };
    // With Replace, the digits that end the file name become the number, and the path becomes a
    // format padded to the same width, with literal % doubled, so "out/run07.break" gives 7 and
    // "out/run%02d". With Keep, only "%03d" is kept. A name with no digits gives 0 and keeps the
    // path as it is, and fourteen nines clamp to 2147483647.
    const Row rows[] = {
        {"out/run07.break", NumberFormat::Replace, 7, "out/run%02d"},
        {"out/run07.break", NumberFormat::Keep, 7, "%03d"},
        {"3.break", NumberFormat::Replace, 3, "%01d"},
        {"a.b/name", NumberFormat::Replace, 0, "a.b/name"},       // the dot is not in the file name
        {"dir\\12x0042", NumberFormat::Replace, 42, "dir\\12x%04d"},
        {"100%/a%s07.inputs", NumberFormat::Replace, 7, "100%%/a%%s%02d"},  // text stays text
        {"99999999999999.break", NumberFormat::Replace, 2147483647, "%014d"},
    };
    for (const Row& row : rows) {
        // splitNumberedPath writes into the global log, so each row starts from a fresh one.
        g_inputLog = InputLog();
        splitNumberedPath(row.path, row.format);
        EXPECT_EQ(g_inputLog.fileNumber, row.number) << row.path;
        EXPECT_EQ(g_inputLog.numberFormat, row.numberFormat) << row.path;
    }
    g_inputLog = InputLog();
}

TEST(NumberedPath, MakePaths) {
    InputLog log;
    log.numberFormat = "out/run%02d";
    log.fileNumber = 4;
    // 'i' gives the .inputs extension and 's' gives .break; a prefix goes before the file name,
    // not before the directory.
    EXPECT_EQ(log.MakeCurrentNumberedPath('i'), "out/run04.inputs");
    EXPECT_EQ(log.MakeNumberedPath(5, 's', "Re-"), "out/Re-run05.break");
    // A default log formats its number as three padded digits.
    EXPECT_EQ(InputLog().MakeNumberedPath(12, 's', "State-"), "State-012.break");
    splitNumberedPath("100%/a%s%n07.inputs", NumberFormat::Replace);
    // The literal % signs in the directory and name come back unchanged, so the path text is never
    // treated as a format.
    EXPECT_EQ(g_inputLog.MakeNumberedPath(8, 's'), "100%/a%s%n08.break");
    const std::string longBase(400, 'x');  // no fixed-size buffer: nothing is cut
    splitNumberedPath(longBase + "1.break", NumberFormat::Replace);
    EXPECT_EQ(g_inputLog.MakeCurrentNumberedPath('s'), longBase + "1.break");
    g_inputLog = InputLog();
}

// Runs start-up in a temporary working directory holding the given files.
class NumberedOptions : public ::testing::Test {
protected:
    void SetUp() override {
        previous = std::filesystem::current_path();
        // Relative option names such as game.vxrom then resolve inside the temporary directory;
        // TearDown restores the previous directory.
        std::filesystem::current_path(directory.Path());
        writeBytes(directory / "game.vxrom", {0x00, 0x01});
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        resetStartupDefaults();
    }
    void touch(const std::string& name) { writeBytes(directory / name, {0}); }

    TemporaryDirectory directory;
    std::filesystem::path previous;
};

TEST_F(NumberedOptions, RecordNextResumesFromTheEndOfTheFirstRun) {
    // 003.break is missing, so the run from 001 ends at 002, which becomes the resume point; 004
    // is ignored.
    for (const char* name : {"001.break", "002.break", "004.break"}) touch(name);
    const Parsed parsed = parseStartup({"-record-next", "-rom", "game.vxrom"});
    EXPECT_EQ(parsed.status, 0) << parsed.output;
    EXPECT_EQ(g_settings.resumePath, "002.break");
    EXPECT_EQ(g_inputLog.fileNumber, 2);
    EXPECT_EQ(g_inputLog.mode, InputLog::kRecord);
    // A fresh recording holds only the header line and the ROM's MD5 line.
    EXPECT_EQ(g_inputLog.Text(), std::string(InputLog::kHeaderLine) + "# RomMd5: " + g_settings.romMd5Hex + "\n");
}

TEST_F(NumberedOptions, RecordNextTwoDigitFallback) {
    // With no three-digit file present, the two-digit name is found and its width, %02d, is kept.
    touch("01.break");
    EXPECT_EQ(parseStartup({"-record-next", "-rom", "game.vxrom"}).status, 0);
    EXPECT_EQ(g_settings.resumePath, "01.break");
    EXPECT_EQ(g_inputLog.fileNumber, 1);
    EXPECT_EQ(g_inputLog.numberFormat, "%02d");
}

TEST_F(NumberedOptions, RecordNextWithNothingFound) {
    EXPECT_EQ(parseStartup({"-record-next", "-rom", "game.vxrom"}).status, 0);
    EXPECT_FALSE(g_settings.resumePath);
    EXPECT_EQ(g_inputLog.fileNumber, 0);
    EXPECT_EQ(g_inputLog.numberFormat, "%03d");
}

TEST_F(NumberedOptions, ReplayAndResumeForms) {
    // One stem gives both the .break resume file and the .inputs replay file, and turns on
    // playAllInTurn.
    EXPECT_EQ(parseStartup({"-re", "run07", "-rom", "game.vxrom"}).status, 0);
    EXPECT_TRUE(g_settings.playAllInTurn);
    EXPECT_EQ(g_settings.resumePath, "run07.break");
    EXPECT_EQ(g_settings.replayPath, "run07.inputs");

    // The replay path reuses the resume path's directory and number, with .inputs in place of
    // .break.
    EXPECT_EQ(parseStartup({"-resume", "save/5.break", "-replay-all", "-rom", "game.vxrom"}).status, 0);
    EXPECT_TRUE(g_inputLog.replayAll);
    EXPECT_EQ(g_inputLog.fileNumber, 5);
    EXPECT_EQ(g_settings.replayPath, "save/5.inputs");

    EXPECT_EQ(parseStartup({"-replay", "in/033.inputs", "-rom", "game.vxrom"}).status, 0);
    EXPECT_EQ(g_inputLog.fileNumber, 33);
    EXPECT_EQ(g_inputLog.numberFormat, "in/%03d");
}

TEST_F(NumberedOptions, RomBesideTheResumePath) {
    // The ROM is found in the resume file's directory when that directory is named by four capital
    // letters and holds a .vxrom of the same name.
    writeBytes(directory / "save/ABCD/ABCD.vxrom", {0x00, 0x01});
    const std::string resume = directory / "save/ABCD/3.break";
    EXPECT_EQ(parseStartup({"-resume", resume}).status, 0);
    EXPECT_EQ(g_settings.romPath, directory / "save/ABCD/ABCD.vxrom");

    // Lower case, five letters or a missing file do not fit.
    EXPECT_FALSE(findVxromPath(directory / "save/abcd/3.break"));
    EXPECT_FALSE(findVxromPath(directory / "save/XABCD/3.break"));
    EXPECT_FALSE(findVxromPath(directory / "save/WXYZ/3.break"));
    writeBytes(directory / "ABCD/ABCD.vxrom", {0x00, 0x01});
    EXPECT_EQ(findVxromPath("ABCD/x/y.break"), "ABCD/ABCD.vxrom");  // the four may start the path
}

} // namespace
} // namespace shell_test
