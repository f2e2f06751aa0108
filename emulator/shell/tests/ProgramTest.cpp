// The ravik-kmrd program itself: statuses, the assertion report and the version.
#include <poll.h>
#include <regex>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "emulator/apu/AudioOutput.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/ShellUtilities.h"
#include "emulator/shell/Startup.h"
#include <stb_image.h>
#include "emulator/shell/tests/ShellTestSupport.h"

namespace shell_test {
namespace {

// The exit status 86 and the exact opening lines are checked; the newline count also pins the
// length of the whole usage text, so adding or dropping an option line fails here as well as in
// the golden usage test.
TEST(Program, MissingValueShowsUsage) {
    const ProgramRun run = runProgram({"-fp"});
    EXPECT_EQ(run.exitStatus, 86);
    // rfind with position 0 only matches at the start, so this is a prefix check: the output must
    // begin with these two lines, not merely contain them.
    EXPECT_EQ(run.output.rfind("Missing value after -fp\nUsage: ravik-kmrd [options]\n", 0), 0u) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 2 + 1 + 50);
}

TEST(Program, MissingRomFile) {
    TemporaryDirectory directory;
    const ProgramRun run = runProgram({"-rom", directory / "none.vxrom"});
    // 241 is -15 taken modulo 256, the status readRomImage returns for a file it cannot read (see
    // RomImageTest).
    EXPECT_EQ(run.exitStatus, 241);
    EXPECT_NE(run.output.find("Couldn't load ROM " + directory / "none.vxrom"), std::string::npos);
}

TEST(Program, Version) {
    // --version is answered before the missing value after -fp is reported, so the run exits 0 and
    // prints only 40 lowercase hex digits and a newline.
    const ProgramRun run = runProgram({"--version", "-fp"});
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(std::regex_match(run.output, std::regex("[0-9a-f]{40}\n"))) << run.output;
}

TEST(Program, StartsThenRefusesTheContainer) {
    TemporaryDirectory directory;
    // RomImageTest refuses 00 02 but accepts a file starting 00 01, so the refusal with status 15
    // here comes from the 44-byte section table at offset 0 not fitting in two bytes.
    writeBytes(directory / "a.vxrom", {0x00, 0x01});  // passes start-up, too short for a container
    const ProgramRun run = runProgram({"-rom", directory / "a.vxrom", "-no-audio"});
    EXPECT_EQ(run.exitStatus, 15) << run.output;
    EXPECT_NE(run.output.find("section table at 0x0, 44 bytes, outside the"), std::string::npos) << run.output;
}

// The program ends normally, with the screenshot and the play time written.
TEST(Program, SigtermEndsTheRunWithScreenshotAndPlayTime) {
    TemporaryDirectory directory;
    // The same file is both read and written, so after the run it holds at least the 123 seconds
    // it started with.
    writeBytes(directory / "time", {'1', '2', '3'});
    const ProgramRun run = runUntilTerminated(
        LOADCHECK_IMAGE, {"--save-screenshot-on-quit", directory / "shot.png", "--load-time-path", directory / "time",
                          "--save-time-path", directory / "time"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(directory / "shot.png"));
    const std::string time = readText(directory / "time");
    EXPECT_TRUE(std::regex_match(time, std::regex("[0-9]+"))) << time;
    EXPECT_GE(std::stoul(time), 123u);
}

// The screenshot of a SIGTERM run is the picture unit's frame export: the same image loaded here,
// its frame exported by GetFrame, gives the PNG's size and pixels (the fixture's picture does not
// change from frame to frame). Wide and cropped titles give their own sizes.
TEST(Program, ScreenshotIsTheFrameExport) {
    struct Row {
        const char* image;
        int width, height;
    };
    const Row rows[] = {{LOADCHECK_IMAGE, 256, 224}, {LOADCHECK_4272_IMAGE, 512, 224}, {LOADCHECK_4115_IMAGE, 256, 220}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.image);
        TemporaryDirectory directory;
        const ProgramRun run = runUntilTerminated(row.image, {"--save-screenshot-on-quit", directory / "shot.png"});
        ASSERT_EQ(run.exitStatus, 0) << run.output;
        int width = 0, height = 0, channels = 0;
        uint8_t* png = stbi_load((directory / "shot.png").c_str(), &width, &height, &channels, 4);
        ASSERT_NE(png, nullptr);
        const std::vector<uint8_t> shot(png, png + size_t(width) * size_t(height) * 4);
        stbi_image_free(png);
        EXPECT_EQ(width, row.width);
        EXPECT_EQ(height, row.height);

        // The image is loaded again in-process: acceptRomImage fills g_settings.romImage, which
        // Load reads below, and releaseRomImage frees it once the frame has been exported.
        const std::string bytes = readText(row.image);
        uint32_t capacity = 0;
        uint8_t* data = allocateRomImage(bytes.size(), capacity);
        ASSERT_NE(data, nullptr);
        std::copy(bytes.begin(), bytes.end(), data);
        ASSERT_EQ(acceptRomImage(data, uint32_t(bytes.size()), capacity, row.image), 0);
        AudioOutput::s_noAudio = 1;
        KMRDEmu emu;
        ASSERT_EQ(emu.Load(g_settings.romImage.data, uint32_t(g_settings.romFileSize), nullptr), 0);
        for (int frame = 0; frame < 10; ++frame) emu.RunFrame();
        int32_t exportWidth = 0, exportHeight = 0;
        emu.GetScreenSize(&exportWidth, &exportHeight);
        // 480 rows leave room for any exported height; only width times height pixels are compared
        // below.
        std::vector<uint32_t> pixels(size_t(exportWidth) * 480, 0);
        emu.GetFrame(pixels.data());
        emu.Unload();
        releaseRomImage(g_settings.romImage);
        ASSERT_EQ(exportWidth, width);
        ASSERT_EQ(exportHeight, height);
        auto* exported = reinterpret_cast<uint8_t*>(pixels.data());
        // The fourth byte of each exported pixel is set to 0xFF, so the comparison with the PNG
        // decoded as RGBA does not depend on what GetFrame writes there.
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i) exported[4 * i + 3] = 0xFF;
        EXPECT_TRUE(std::equal(shot.begin(), shot.end(), exported));
    }
}

TEST(AssertionReport, BoundedDemangledStackOnStderr) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child's stderr goes into the pipe, so the report assertionFailed prints can be read
        // by the parent.
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        assertionFailed();
    }
    // The parent closes its copy of the write end, so read returns 0 once the child has died
    // instead of blocking forever.
    close(pipeEnds[1]);
    std::string report;
    char buffer[1024];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // The report must end in SIGABRT, begin with the failed expression and name the frame
    // assertionFailed()+offset, and it must stay within 4 KiB.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
    EXPECT_EQ(report.rfind("Assertion failed: \n(0)\n", 0), 0u) << report;
    EXPECT_NE(report.find("assertionFailed()+0x"), std::string::npos) << report;
    EXPECT_LE(report.size(), 4096u);
}

} // namespace
} // namespace shell_test
