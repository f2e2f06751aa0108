// The GL and SDL 2D back ends read back from an offscreen window.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/tests/TemporaryDirectory.h"

#include "emulator/video/PictureCopy.h"
#include "emulator/video/ScanlineMesh.h"
#include "emulator/video/overlay/RollbackOverlay.h"
#include "emulator/video/tests/DisplayTestSupport.h"

using namespace videotest;

namespace {

class DisplayGlReadback : public testing::Test {
protected:
    SdlDisplay display;
    std::vector<uint32_t> picture = fixturePicture();

    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        buildScanlineMesh(120, -20, 85, 10);
        display.cpuRender = false;
        display.frameBuffer = picture.data();
        display.frameBufferBytes = uint32_t(picture.size() * 4);
    }
    void TearDown() override {
        display.ShutdownGraphics();
        display.destroyWindowAndSemaphores();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Starts the back end for the options and presents the fixture once.
    std::vector<uint8_t> present(int32_t filter, int32_t magFilter) {
        display.filter = filter;
        display.magFilter = magFilter;
        setGeometry(display);
        EXPECT_TRUE(display.createWindowAndSemaphores(0));
        display.InitGraphics();
        display.PresentFrame();
        return readScreen();
    }
};

// Source column of output column x under nearest sampling of 256 texels over 877 pixels.
int32_t nearestColumn(int32_t x) {
    return (2 * x + 1) * 256 / (2 * 877);
}

TEST_F(DisplayGlReadback, NearestGivesThreeRowsPerLine) {
    const std::vector<uint8_t> screen = present(1, 0);
    int32_t mismatches = 0;
    for (int32_t line = 0; line < kLines; ++line)
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t x = 0; x < 877; ++x) {
                if (x == 438) continue;   // its centre lies exactly on the edge of texels 127 and 128
                const uint8_t expected = fixtureValue(nearestColumn(x), line);
                const uint8_t actual = channel(screen, 201 + x, 24 + 3 * line + r);
                if (actual != expected && ++mismatches <= 5)
                    ADD_FAILURE() << "line " << line << " row " << r << " column " << x << ": " << int(actual)
                                  << " expected " << int(expected);
            }
    EXPECT_EQ(mismatches, 0);
    // Without a decorative frame the border is black, not what the buffer held before.
    for (auto [x, y] : {std::pair{0, 0}, {200, 360}, {1078, 360}, {640, 23}, {640, 696}, {1279, 719}})
        EXPECT_EQ(channel(screen, x, y, 1), 0) << x << "," << y;
}

TEST_F(DisplayGlReadback, ScanlinesShadeTheFirstRowOfEveryLine) {
    const std::vector<uint8_t> screen = present(2, 0);
    writePng("display_filter2.png", screen);
    const int32_t column = 201 + 20;   // source column 5, not a white one
    ASSERT_NE(nearestColumn(20) % 8, 0);
    struct Row {
        int32_t line, row, expected;
    } const rows[] = {{100, 0, 141}, {100, 1, 115}, {100, 2, 115}, {101, 0, 255}, {101, 1, 242}, {101, 2, 242}};
    for (const Row& row : rows) {
        const int32_t actual = channel(screen, column, 24 + 3 * row.line + row.row);
        std::printf("line %d row %d: %d (about %d)\n", row.line, row.row, actual, row.expected);
        EXPECT_NEAR(actual, row.expected, 2) << "line " << row.line << " row " << row.row;
    }
}

TEST_F(DisplayGlReadback, AntiAliasedNearestBlendsOnlyStraddlingColumns) {
    const std::vector<uint8_t> screen = present(1, 3);
    int32_t blended = 0, wrong = 0;
    const int32_t line = 40, y = 24 + 3 * line + 1;
    for (int32_t x = 0; x < 877; ++x) {
        const bool straddles = (x * 256) / 877 != ((x + 1) * 256 - 1) / 877;
        const uint8_t actual = channel(screen, 201 + x, y);
        // Linear sampling at a texel centre may be one step off the texel.
        if (std::abs(int32_t(actual) - int32_t(fixtureValue(nearestColumn(x), line))) <= 1) continue;
        ++blended;
        // llvmpipe places the sample up to about a tenth of a texel off: a column next to an edge may
        // show a trace of its neighbour, never a real blend.
        const int32_t off = std::abs(int32_t(actual) - int32_t(fixtureValue(nearestColumn(x), line)));
        if (!straddles && off > 25 && ++wrong <= 5) ADD_FAILURE() << "column " << x << " blended: " << int(actual);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(blended, 20);   // the columns beside every white source column
}

TEST_F(DisplayGlReadback, LinearCoordinatesBlendNeighbouringLines) {
    const std::vector<uint8_t> screen = present(1, 1);
    // Output column 16 samples between source columns 4 and 5 (both grey); row 3y samples a third of the
    // way from line y towards line y - 1, row 3y + 1 the centre of line y.
    const int32_t line = 50, x = 201 + 16;
    const double expected = (2.0 * fixtureGrey(line) + fixtureGrey(line - 1)) / 3.0;
    EXPECT_NEAR(channel(screen, x, 24 + 3 * line), expected, 2.0);
    EXPECT_NEAR(channel(screen, x, 24 + 3 * line + 1), fixtureGrey(line), 1.0);
}

TEST_F(DisplayGlReadback, SpriteBlendedAtItsRectangleAndListEmptied) {
    (void)present(1, 0);
    const std::vector<uint8_t> before = readScreen();
    GLuint texture = 0;
    SdlDisplay::CreateTexture(&texture);
    const uint32_t red[4] = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
    SpriteDraw sprite;
    sprite.x = 300;
    sprite.y = 300;   // from the bottom: screen rows 400 to 419 from the top
    sprite.w = 40;
    sprite.h = 20;
    sprite.alpha = 0.5f;
    sprite.texture = texture;
    display.sprites.Push(sprite);
    display.PresentFrame();
    EXPECT_TRUE(display.sprites.empty());
    const std::vector<uint8_t> screen = readScreen();
    for (int32_t y : {400, 419})
        for (int32_t x : {300, 339}) {
            EXPECT_NEAR(channel(screen, x, y, 0), (255 + channel(before, x, y, 0)) / 2.0, 1.5) << x << "," << y;
            EXPECT_NEAR(channel(screen, x, y, 1), channel(before, x, y, 1) / 2.0, 1.5) << x << "," << y;
        }
    for (auto [x, y] : {std::pair{299, 410}, {340, 410}, {320, 399}, {320, 420}})
        EXPECT_EQ(channel(screen, x, y, 1), channel(before, x, y, 1)) << "outside at " << x << "," << y;
    glDeleteTextures(1, &texture);
}

TEST_F(DisplayGlReadback, CpuRenderWithoutFramebufferPresentsThroughGl) {
    display.cpuRender = true;
    const std::vector<uint8_t> screen = present(1, 0);
    ASSERT_FALSE(display.cpuRenderer.mapped());
    EXPECT_EQ(channel(screen, 201, 24), 255);
    EXPECT_EQ(channel(screen, 201 + 876, 24 + 671), fixtureValue(255, 223));
}

// An image of one colour, width x height, as "<folder>/<name>.png"; returns the path without ".png".
std::string writeOneColour(const std::filesystem::path& folder, const char* name, int32_t width, int32_t height,
                           const uint8_t (&rgba)[4]) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = rgba[i % 4];
    const std::string path = (folder / name).string();
    EXPECT_NE(stbi_write_png((path + ".png").c_str(), width, height, 4, pixels.data(), width * 4), 0);
    return path;
}

// The frame bands are drawn from the frame texture, made for whatever presents: with the CPU renderer
// asked for but no framebuffer, GL presents and needs it. A frame image that is refused leaves no
// texture, and the border is black (not the bands drawn with texture 0).
TEST_F(DisplayGlReadback, DecorativeFrameFollowsWhatPresents) {
    zund::testing::TemporaryDirectory folder;
    const std::filesystem::path root = folder.Path();
    const uint8_t orange[4] = {200, 100, 50, 255};
    const std::string frame = writeOneColour(root, "frame", 1280, 720, orange);
    const std::string small = writeOneColour(root, "small", 64, 36, orange);
    {
        FILE* file = std::fopen((root / "broken.png").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("\x89PNG not really", file);
        std::fclose(file);
    }
    struct Row {
        const char* name;
        bool cpuRender;
        std::string frame;
        uint8_t border[3];
    };
    // (200, 100, 50) goes through the frame texture's YUV bytes: 198, 102, 45 (the GL frame test's values).
    const Row rows[] = {
        {"CPU renderer asked for, no framebuffer", true, frame, {198, 102, 45}},
        {"a refused frame size", false, small, {0, 0, 0}},
        {"an undecodable frame image", false, (root / "broken").string(), {0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        display.cpuRender = row.cpuRender;
        display.decorativeFramePath = row.frame;
        const std::vector<uint8_t> screen = present(1, 0);
        ASSERT_FALSE(display.cpuRenderer.mapped());
        for (auto [x, y] : {std::pair{0, 0}, {100, 360}, {1200, 360}, {640, 10}, {640, 710}})
            for (int32_t c = 0; c < 3; ++c)
                EXPECT_NEAR(channel(screen, x, y, c), row.border[c], 2) << x << "," << y << " channel " << c;
        EXPECT_EQ(channel(screen, 201, 24), 255) << "the game's first pixel is white";
        display.ShutdownGraphics();
        display.destroyWindowAndSemaphores();
    }
}

// The replay overlay's atlas gets a GL texture when GL presents in place of the CPU renderer: its icons
// show the atlas's colours, not opaque black boxes.
TEST_F(DisplayGlReadback, OverlayAtlasFollowsWhatPresents) {
    zund::testing::TemporaryDirectory folder;
    const std::filesystem::path root = folder.Path();
    const uint8_t blue[4] = {30, 60, 220, 255};
    (void)writeOneColour(root, "ui", 40, 30, blue);
    {
        FILE* file = std::fopen((root / "ui.json").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(R"({"frames": [{"filename": "icon_L.png", "frame": {"x": 0, "y": 0, "w": 40, "h": 30}}],)"
                   R"( "meta": {"size": {"w": 40, "h": 30}}})",
                   file);
        std::fclose(file);
    }
    RollbackOverlayState overlay;
    // The overlay test's fixture state: three entries of 1,200 frames, half of the second one played.
    overlay.replay = true;
    overlay.entryCount = 3;
    for (uint32_t i = 0; i < 3; ++i) overlay.entryLengths[i] = 1200;
    overlay.current = 1;
    overlay.playedInCurrent = 600;
    display.rollbackUiPath = root.string();
    display.rollbackOverlay = &overlay;
    display.cpuRender = true;
    const std::vector<uint8_t> screen = present(1, 0);
    ASSERT_FALSE(display.cpuRenderer.mapped());
    // The left hint icon: 40 x 30 at x 110, 295 up from the bottom (screen rows 395-424 from the top).
    for (auto [x, y] : {std::pair{110, 395}, {130, 410}, {149, 424}})
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_NEAR(channel(screen, x, y, c), blue[c], 1) << x << "," << y << " channel " << c;
    display.ShutdownGraphics();
    display.destroyWindowAndSemaphores();
    display.rollbackOverlay = nullptr;
}

TEST_F(DisplayGlReadback, MeshRebuildRequestServedOnce) {
    (void)present(2, 0);
    const uint32_t builds = scanlineMeshBuildCount();
    display.scanlineParams[0] = 100;
    display.scanlineParams[1] = 0;
    display.meshRebuildRequest.store(1);
    display.PresentFrame();
    EXPECT_EQ(display.meshRebuildRequest.load(), 0);
    EXPECT_EQ(scanlineMeshBuildCount(), builds + 1);
    EXPECT_FLOAT_EQ(meshScanline[0], 0.85f + 1.5f * (1.00f - 0.85f));   // strip 0, top: t = 1.5
    display.PresentFrame();
    EXPECT_EQ(scanlineMeshBuildCount(), builds + 1);
    // The first row of a grey-128 line now reads 128 (A = 1.0, no colour term).
    EXPECT_NEAR(channel(readScreen(), 201 + 20, 24 + 300), 128, 2);
}

TEST_F(DisplayGlReadback, ProgramThatFailsToLinkDrawsNothing) {
    (void)present(1, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const GLuint broken = glCreateShader(GL_FRAGMENT_SHADER);
    EXPECT_FALSE(SdlDisplay::CompileShader(broken, "#version 100\nvoid main() { gl_FragColor = nonsense; }\n"));
    const GLuint program = glCreateProgram();
    EXPECT_FALSE(SdlDisplay::LinkProgram(program, display.shaders[SdlDisplay::kQuadVertex], broken));
    const GLuint working = display.programs[SdlDisplay::kPlainProgram];
    display.programs[SdlDisplay::kPlainProgram] = program;
    display.PresentFrame();
    const std::vector<uint8_t> screen = readScreen();
    display.programs[SdlDisplay::kPlainProgram] = working;
    EXPECT_EQ(channel(screen, 201, 24), 0);
    EXPECT_EQ(channel(screen, 640, 360), 0);
    glDeleteProgram(program);
    glDeleteShader(broken);
}

TEST_F(DisplayGlReadback, OutOfRangeOptionsFollowTheFormulas) {
    // filter 7 takes the scanline program over the full height, magfilter 9 linear sampling with
    // line-centred coordinates.
    const std::vector<uint8_t> screen = present(7, 9);
    EXPECT_EQ(display.viewport[3], 720);
    EXPECT_EQ(display.viewport[2], 940);
    int32_t lit = 0;
    for (int32_t y = 0; y < 720; ++y) lit += channel(screen, 640, y) != 0;
    EXPECT_EQ(lit, 720);
    EXPECT_TRUE(display.sprites.empty());
}

TEST_F(DisplayGlReadback, SdlPathPlacesThePictureInTheViewport) {
    display.renderSoft = true;
    SpriteDraw sprite;
    display.sprites.Push(sprite);
    display.filter = 0;
    setGeometry(display);
    ASSERT_TRUE(display.createWindowAndSemaphores(0));
    display.InitGraphics();
    ASSERT_NE(display.sdlRenderer, nullptr);
    // The path clears nothing; a black start makes the border known.
    SDL_SetRenderDrawColor(display.sdlRenderer, 0, 0, 0, 255);
    SDL_RenderClear(display.sdlRenderer);
    display.PresentFrame();
    EXPECT_TRUE(display.sprites.empty());
    std::vector<uint8_t> screen(1280 * 720 * 4);
    ASSERT_EQ(SDL_RenderReadPixels(display.sdlRenderer, nullptr, SDL_PIXELFORMAT_ABGR8888, screen.data(), 1280 * 4),
              0)
        << SDL_GetError();
    EXPECT_EQ(channel(screen, 201, 24), 255);    // source pixel (0, 0) is white
    EXPECT_EQ(channel(screen, 200, 24), 0);
    EXPECT_EQ(channel(screen, 1077, 695), fixtureValue(255, 223));
    EXPECT_EQ(channel(screen, 1078, 695), 0);
    EXPECT_EQ(channel(screen, 640, 23), 0);
    EXPECT_EQ(channel(screen, 640, 696), 0);
}

TEST(DisplayWithoutGl, PresentsNothingAndRunsOn) {
    SdlDisplay display;
    std::vector<uint32_t> picture = fixturePicture();
    display.cpuRender = false;
    display.frameBuffer = picture.data();
    display.frameBufferBytes = uint32_t(picture.size() * 4);
    for (int32_t filter : {0, 1}) {
        display.filter = filter;
        display.InitGraphics();   // no window: logged, nothing made
        EXPECT_TRUE(display.graphicsReady.load());
        display.sprites.Push(SpriteDraw{});
        display.PresentFrame();
        EXPECT_TRUE(display.sprites.empty());
        display.ShutdownGraphics();
        EXPECT_FALSE(display.graphicsReady.load());
    }
}

TEST(PictureCopy, RowsKeepTheirPlaceWithAWiderPitch) {
    const size_t rowBytes = 12, pitch = 20, rows = 3;
    std::vector<uint8_t> source(rowBytes * rows);
    for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i + 1);
    std::vector<uint8_t> texture(pitch * rows, 0xEE);
    copyPictureRows(texture.data(), pitch, source.data(), rowBytes, rows);
    for (size_t row = 0; row < rows; ++row)
        for (size_t i = 0; i < pitch; ++i) {
            const uint8_t expected = i < rowBytes ? source[row * rowBytes + i] : 0xEE;
            EXPECT_EQ(texture[row * pitch + i], expected) << "row " << row << " byte " << i;
        }
}

TEST(ScanlineMesh, StripsAndIndices) {
    buildScanlineMesh(120, -20, 85, 10);
    EXPECT_EQ(kMeshIndexCount, 2016);
    // Strip 4 (k = 1, j = 1): indices 16, 17, 18, 18, 17, 19; v ramps from 2/224 to 4/224.
    const uint16_t expected[6] = {16, 17, 18, 18, 17, 19};
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(meshIndices[24 + i], expected[i]);
    EXPECT_FLOAT_EQ(meshTexCoords[16 * 2 + 1], 2.0f / 224.0f);
    EXPECT_FLOAT_EQ(meshTexCoords[18 * 2 + 1], 4.0f / 224.0f);
    EXPECT_FLOAT_EQ(meshTexCoordsLinear[18 * 2 + 1], 5.0f / 336.0f);
    EXPECT_FLOAT_EQ(meshPositions[335 * 8 + 5], -1.0f);   // last strip, left bottom
    // Strip 0 top: t = 1.5 -> (0.85 + 1.5 x 0.35, 0.10 - 1.5 x 0.30); strip 2: t = 0 -> C.
    EXPECT_FLOAT_EQ(meshScanline[0], 1.375f);
    EXPECT_FLOAT_EQ(meshScanline[1], -0.35f);
    EXPECT_FLOAT_EQ(meshScanline[8 * 2], 0.85f);
}

} // namespace
