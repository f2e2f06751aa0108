// The built lagprobe-fb under its event scripts: the pressed frame read back from the fake framebuffer's
// memory, and a run without any framebuffer or LED files.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "base/tests/TemporaryDirectory.h"
#include "diagnostics/framework/tests/ScriptedProgram.h"

namespace {

using zund::testing::ProgramResult;
using zund::testing::TemporaryDirectory;

constexpr std::size_t kPageBytes = 1280 * 720 * 4;

std::size_t bytesOtherThan(const std::vector<char>& memory, std::size_t page, char value) {
    return std::size_t(std::count_if(memory.begin() + std::ptrdiff_t(page),
                                     memory.begin() + std::ptrdiff_t(page + kPageBytes),
                                     [value](char byte) { return byte != value; }));
}

// A pressed in frame 6 and START in frame 7. Frames alternate the pages from y offset 720: the even
// frame 6 went to page 1, the frame before it to page 0, and START ends the run before frame 7 shows.
TEST(LagprobeFb, PressedFrameIsTheWhitePage) {
    TemporaryDirectory folder;
    for (const char* led : {"led1", "led2"}) {
        std::filesystem::create_directories(folder.Path() / "root/sys/class/leds" / led);
        std::ofstream(folder.Path() / "root/sys/class/leds" / led / "trigger") << "none\n";
    }
    const std::string memoryFile = folder / "framebuffer";
    const ProgramResult result = zund::diag::testing::runScriptedProgram(
        folder, LAGPROBE_FB_PROGRAM, "@0 plug 1\n@100 press 1 a\n@116 press 1 start\n",
        {{"TAMSEL_FAKE_FB", memoryFile}});
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(result.exitStatus, 0);
    std::ifstream file(memoryFile, std::ios::binary);
    const std::vector<char> memory{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    ASSERT_EQ(memory.size(), 2 * kPageBytes);
    EXPECT_EQ(bytesOtherThan(memory, kPageBytes, char(0xFF)), 0u) << "page 1 white";
    EXPECT_EQ(bytesOtherThan(memory, 0, 0), 0u) << "page 0 black";
}

// Frames are skipped without the device and the pads still end the run. Each LED switch logs its missing
// file: two a frame, three more for the pressed frame.
TEST(LagprobeFb, WithoutFramebufferOrLedsThePadsStillEndIt) {
    TemporaryDirectory folder;
    const ProgramResult result =
        zund::diag::testing::runScriptedProgram(folder, LAGPROBE_FB_PROGRAM, "@0 plug 1\n@100 press 1 a\n@116 press 1 start\n");
    const std::string led1 = "error: failed opening " + (folder / "root/sys/class/leds/led1/trigger") + "\n";
    const std::string led2 = "error: failed opening " + (folder / "root/sys/class/leds/led2/trigger") + "\n";
    std::string expected;
    for (int frame = 0; frame <= 7; ++frame) {
        expected += led1 + led2;
        if (frame == 6) expected += led1 + led2 + led2;
    }
    EXPECT_EQ(result.standardError, expected);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.exitStatus, 0);
}

} // namespace
