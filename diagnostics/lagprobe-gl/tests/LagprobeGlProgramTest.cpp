// The built lagprobe-gl under its event scripts: the surface, captured idle and pressed frames, the end
// by START, and an EGL that cannot start.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <string>

#include "base/tests/TemporaryDirectory.h"
#include "diagnostics/framework/tests/ScriptedProgram.h"

namespace {

using zund::testing::ProgramResult;
using zund::testing::TemporaryDirectory;

// Pixels of the captured frame that are not the grey level `level`; -1 when it cannot be read.
long pixelsOtherThan(const std::string& path, int level) {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    if (pixels == nullptr || width != 1280 || height != 720) {
        stbi_image_free(pixels);
        return -1;
    }
    long others = 0;
    for (std::size_t i = 0; i < std::size_t(width) * std::size_t(height); ++i) {
        const unsigned char* p = pixels + i * 3;
        others += p[0] != level || p[1] != level || p[2] != level;
    }
    stbi_image_free(pixels);
    return others;
}

// A pressed in frame 6, captured with its frame; frame 2 captured idle.
TEST(LagprobeGl, PressedFrameIsWhiteAndIdleFramesBlack) {
    TemporaryDirectory folder;
    const ProgramResult result = zund::diag::testing::runScriptedProgram(
        folder, LAGPROBE_GL_PROGRAM,
        "@0 plug 1\n@50 capture idle.png\n@100 press 1 a\n@110 capture pressed.png\n@200 press 1 start\n");
    EXPECT_EQ(result.standardOutput, "Surface size: 1280x720\n");
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(pixelsOtherThan(folder / "scripts/idle.png", 0), 0);
    EXPECT_EQ(pixelsOtherThan(folder / "scripts/pressed.png", 255), 0);
}

TEST(LagprobeGl, EglThatCannotStartExitsWith255) {
    TemporaryDirectory folder;
    const ProgramResult result = zund::diag::testing::runScriptedProgram(
        folder, LAGPROBE_GL_PROGRAM, "@0 plug 1\n", {{"EGL_PLATFORM", "x11"}, {"DISPLAY", ""}});
    EXPECT_EQ(result.standardError, "Error: eglInitialise failed!\n");
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.exitStatus, 255);
}

} // namespace
