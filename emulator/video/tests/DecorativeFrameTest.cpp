// The decorative frame: adaptive tint, the GL texture bytes, the dither, loading and the mask.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "emulator/video/DecorativeFrame.h"
#include "emulator/video/ScanlineMesh.h"
#include "emulator/video/cpu/FrameColourTransform.h"
#include "emulator/video/tests/DisplayTestSupport.h"

namespace {

std::vector<uint32_t> solidPicture(uint32_t rgba) {
    // The picture is 256 × 256, but the tint is measured over only 256 × 224 of it.
    return std::vector<uint32_t>(256 * 256, rgba);
}

TEST(FrameTint, TargetsAndTimeConstants) {
    struct Case {
        const char* name;
        uint32_t pixel;
        int32_t hueBin, saturationBin;
        float hue, saturation, luminosity;
    } const cases[] = {
        {"black", 0xFF000000u, 0, 0, 0.0f, 0.2f, 0.3f},
        // Hue 1/3 falls in bin 10; wheel entry 20 is (0.125, 1, 0), hue 0.3125. Saturation 1 is bin 31.
        {"green", 0xFF00FF00u, 10, 31, 0.3125f, 0.2f + 0.8f * 0.31f, 1.0f},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> picture = solidPicture(c.pixel);
        // Black gives exactly the two values passed as 0.2 and 0.3. Green's saturation is 0.2 +
        // 0.8 × 0.31 = 0.448.
        const FrameTintTargets targets = measureFrameTint(picture.data(), 256, 224, 0.2f, 0.3f);
        EXPECT_EQ(targets.hueBin, c.hueBin) << c.name;
        EXPECT_EQ(targets.saturationBin, c.saturationBin) << c.name;
        EXPECT_NEAR(targets.hue, c.hue, 1e-6) << c.name;
        EXPECT_NEAR(targets.saturation, c.saturation, 1e-6) << c.name;
        EXPECT_NEAR(targets.luminosity, c.luminosity, 1e-6) << c.name;
    }
    // Green's target hue comes from wheel entry 20, so that entry is checked directly.
    const HueWheelEntry entry = hueWheel(20);
    EXPECT_FLOAT_EQ(entry.red, 0.125f);
    EXPECT_FLOAT_EQ(entry.green, 1.0f);
    EXPECT_FLOAT_EQ(entry.blue, 0.0f);

    SdlDisplay display;
    display.tintHue = display.tintSaturation = display.tintLuminosity = true;
    // sourceRect's width and height set the region that updateFrameTint measures.
    display.sourceRect[2] = 256;
    display.sourceRect[3] = 224;
    const std::vector<uint32_t> green = solidPicture(0xFF00FF00u);
    for (int32_t i = 0; i < 125; ++i) updateFrameTint(display, green.data());
    // After one time constant the hue has gone 1 - 0.992^125 = 63.3 % of the way to -2 pi 0.3125 = -1.9635.
    EXPECT_NEAR(display.frameHue, -1.9635f * (1.0f - std::pow(0.992f, 125.0f)), 1e-3);
    for (int32_t i = 125; i < 250; ++i) updateFrameTint(display, green.data());
    // Luminosity moves by 0.996 per update, so 250 updates, twice the hue's count, reach 1 -
    // 0.996^250 ≈ 63.3 %.
    EXPECT_NEAR(display.frameLuminosity, 1.0f - std::pow(0.996f, 250.0f), 1e-3);
    const std::vector<uint32_t> black = solidPicture(0xFF000000u);
    // After 5000 black updates every tracked value has settled on black's targets.
    for (int32_t i = 0; i < 5000; ++i) updateFrameTint(display, black.data());
    EXPECT_NEAR(display.frameHue, 0.0f, 1e-3);   // red
    EXPECT_NEAR(display.frameSaturation, 0.2f, 1e-3);
    EXPECT_NEAR(display.frameLuminosity, 0.3f, 1e-3);
    display.tintLuminosity = false;
    updateFrameTint(display, black.data());
    // With tintLuminosity off, a single update sets luminosity straight to 1 rather than easing
    // towards it.
    EXPECT_EQ(display.frameLuminosity, 1.0f);
}

TEST(FrameTint, WithoutTintOptionsLuminosityStaysFull) {
    SdlDisplay display;
    display.cpuRender = false;
    const std::string missingFrame = "/nonexistent/frame";
    // The frame path does not exist, so loading leaves no frame.
    display.decorativeFramePath = missingFrame;
    std::vector<uint32_t> picture = solidPicture(0xFF00FF00u);
    display.frameBuffer = picture.data();
    display.frameBufferBytes = uint32_t(picture.size() * 4);
    display.sourceRect[2] = 256;
    display.sourceRect[3] = 224;
    // PresentFrame runs here with no window and no InitGraphics. No tint option is set, so hue and
    // luminosity keep their full values.
    for (int32_t i = 0; i < 3; ++i) display.PresentFrame();
    EXPECT_EQ(display.frameLuminosity, 1.0f);
    EXPECT_EQ(display.frameHue, 0.0f);
}

TEST(FrameConversion, YuvBytesAndDither) {
    struct Case {
        uint8_t rgba[4];
        uint8_t mask;
        uint8_t yuv[4];
    } const cases[] = {
        {{0, 0, 0, 255}, 255, {0, 127, 127, 255}},
        {{255, 0, 0, 255}, 7, {76, 108, 205, 7}},     // Y 0.299, U -0.147, V 0.615
        {{0, 0, 255, 255}, 0, {29, 182, 114, 0}},     // Y 0.114, U 0.436, V -0.1
    };
    for (const Case& c : cases) {
        uint8_t out[4];
        frameYuvBytes(c.rgba, c.mask, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(c.yuv, c.yuv + 4))
            << int(c.rgba[0]) << "," << int(c.rgba[1]) << "," << int(c.rgba[2]);
    }
    // Offsets 0, 2 on even rows and 3, 1 on odd rows: 255 -> 63, 64 / 64, 64; 254 -> 63, 64 / 64, 63.
    std::vector<uint8_t> pixels = {255, 254, 0, 4, 255, 254, 0, 4, 255, 254, 0, 4, 255, 254, 0, 4};
    ditherFramePixels(pixels.data(), 2, 2);
    // Offsets are added before dropping two bits: (255 + 2) >> 2 = 64 and (254 + 1) >> 2 = 63. The
    // fourth byte is divided too: (4 + 3) >> 2 = 1.
    EXPECT_EQ(pixels, (std::vector<uint8_t>{63, 63, 0, 1, 64, 64, 0, 1, 64, 64, 0, 1, 64, 63, 0, 1}));
}

class FrameFiles : public testing::Test {
protected:
    std::filesystem::path folder;
    void SetUp() override {
        // Adding the process id and test name to the folder keeps concurrent runs apart.
        folder = std::filesystem::temp_directory_path() /
                 ("video_frame_" + std::to_string(::getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    // write returns the path without ".png", the form loadDecorativeFrame is given. Four-channel
    // images ignore value and are filled with (200, 100, 50, 255).
    std::string write(const char* name, int32_t width, int32_t height, int32_t channels, uint8_t value) {
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * size_t(channels), value);
        if (channels == 4)
            for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 200, pixels[i + 1] = 100, pixels[i + 2] = 50,
                                                          pixels[i + 3] = 255;
        const std::string path = (folder / name).string();
        stbi_write_png((path + ".png").c_str(), width, height, channels, pixels.data(), width * channels);
        return path;
    }
};

TEST_F(FrameFiles, LoadRefusesWhatTheRendererCannotRead) {
    SdlDisplay display;
    // A 64 × 36 frame is refused, so no pixels are kept.
    display.decorativeFramePath = write("small", 64, 36, 4, 0);
    loadDecorativeFrame(display);
    EXPECT_EQ(display.decorativeFramePixels, nullptr);
    display.decorativeFramePath = (folder / "missing").string();
    loadDecorativeFrame(display);
    EXPECT_EQ(display.decorativeFramePixels, nullptr);
    std::filesystem::path broken = folder / "broken.png";
    FILE* file = std::fopen(broken.c_str(), "wb");
    // Only a PNG signature byte followed by text, so the file exists but cannot be decoded.
    std::fputs("\x89PNG not really", file);
    std::fclose(file);
    display.decorativeFramePath = (folder / "broken").string();
    loadDecorativeFrame(display);
    EXPECT_EQ(display.decorativeFramePixels, nullptr);
}

TEST_F(FrameFiles, MaskZeroLeavesTheFrameUntintedOnTheCpuPage) {
    SdlDisplay display;
    display.tintHue = true;
    display.decorativeFramePath = write("frame", 1280, 720, 4, 0);
    (void)write("frame_mask", 1280, 720, 1, 0);
    loadDecorativeFrame(display);
    ASSERT_NE(display.decorativeFramePixels, nullptr);
    // 200, 100, 50 dithered to 6 bits at (0, 0): 50, 25, 12; mask 0.
    const uint8_t* p = display.decorativeFramePixels;
    // At (0, 0) the dither offset is 0: 200 >> 2 = 50, 100 >> 2 = 25, 50 >> 2 = 12. The mask 0
    // goes in the fourth byte.
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{50, 25, 12, 0}));
    int16_t d[9];
    frameTintCoefficients(2.0f, 0.3f, 0.6f, d);
    uint8_t out[4];
    transformFramePixel(d, p, out);
    // Mask 0 cancels the hue-2 tint: the output is the stored values times 4 in reverse order (12
    // → 48, 25 → 100, 50 → 200).
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{48, 100, 200, 0}));
    // The loaded frame pixels are released with std::free.
    std::free(display.decorativeFramePixels);
}

TEST_F(FrameFiles, GlFrameSurroundsTheViewportAndMaskZeroKeepsItsColours) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SdlDisplay display;
    display.cpuRender = false;
    display.tintHue = display.tintSaturation = true;
    display.decorativeFramePath = write("frame", 1280, 720, 4, 0);
    (void)write("frame_mask", 1280, 720, 1, 0);
    std::vector<uint32_t> picture = videotest::fixturePicture();
    display.frameBuffer = picture.data();
    display.frameBufferBytes = uint32_t(picture.size() * 4);
    videotest::setGeometry(display);
    // The mesh must be built before InitGraphics and PresentFrame use it.
    buildScanlineMesh(120, -20, 85, 10);
    ASSERT_TRUE(display.createWindowAndSemaphores(0));
    display.InitGraphics();
    ASSERT_NE(display.decorativeFrameTexture, 0u);
    // Hue and saturation are set directly, without measuring. With mask 0 they must leave the
    // frame's colours unchanged.
    display.frameHue = 2.0f;
    display.frameSaturation = 0.3f;
    for (int32_t i = 0; i < 3; ++i) display.PresentFrame();
    const std::vector<uint8_t> screen = videotest::readScreen();
    // (200, 100, 50) stored as Y 124, U 108, V 160 and decoded untinted: r = 0.486 + 1.14 x 0.255 -> 198,
    // g = 0.486 + 0.395 x 0.153 - 0.581 x 0.255 -> 102, b = 0.486 - 2.032 x 0.153 -> 45 (the byte format's
    // precision); a tint of hue 2 at saturation 0.3 would move them far.
    for (auto [x, y] : {std::pair{0, 0}, {200, 360}, {1078, 360}, {640, 23}, {640, 696}}) {
        EXPECT_NEAR(videotest::channel(screen, x, y, 0), 198, 2) << x << "," << y;
        EXPECT_NEAR(videotest::channel(screen, x, y, 1), 102, 2) << x << "," << y;
        EXPECT_NEAR(videotest::channel(screen, x, y, 2), 45, 2) << x << "," << y;
    }
    EXPECT_EQ(videotest::channel(screen, 201, 24), 255);   // the game's first pixel is white
    display.ShutdownGraphics();
    display.destroyWindowAndSemaphores();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// With --decorative-frame-luminosity the frame fades in: the luminosity uniform is fadeTime x 0.5 x
// frameLuminosity, fadeTime growing from 1 by 0.00833335 per present up to 2 (half to full over 120
// presents). A floor of 1 keeps frameLuminosity at 1, and a mask of 255 applies the luminosity fully.
TEST_F(FrameFiles, GlFrameLuminosityRisesFromHalfToFullOver120Presents) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    SdlDisplay display;
    display.cpuRender = false;
    display.tintLuminosity = true;
    // A floor of 1 holds frameLuminosity at 1, so only fadeTime changes the brightness.
    display.luminosityFloor = 1.0f;
    display.frameLuminosity = 1.0f;
    display.decorativeFramePath = write("frame", 1280, 720, 4, 0);
    (void)write("frame_mask", 1280, 720, 1, 255);
    std::vector<uint32_t> picture = videotest::fixturePicture();
    display.frameBuffer = picture.data();
    display.frameBufferBytes = uint32_t(picture.size() * 4);
    videotest::setGeometry(display);
    buildScanlineMesh(120, -20, 85, 10);
    ASSERT_TRUE(display.createWindowAndSemaphores(0));
    display.InitGraphics();
    ASSERT_NE(display.decorativeFrameTexture, 0u);
    // The untinted frame decodes to red 198 (see the mask-0 test); after n presents it is 198 x
    // min(1 + n x 0.00833335, 2) / 2: 100 after 1, 149 after 60, 198 after 120 and after 150.
    const std::pair<int32_t, int32_t> expected[] = {{1, 100}, {60, 149}, {120, 198}, {150, 198}};
    int32_t presents = 0;
    for (auto [n, red] : expected) {
        while (presents < n) display.PresentFrame(), ++presents;
        const std::vector<uint8_t> screen = videotest::readScreen();
        EXPECT_NEAR(videotest::channel(screen, 0, 0, 0), red, 2) << "after " << n << " presents";
        // (640, 700) is in the bottom border and should fade like the corner.
        EXPECT_NEAR(videotest::channel(screen, 640, 700, 0), red, 2) << "after " << n << " presents";
        EXPECT_EQ(videotest::channel(screen, 201, 24), 255);   // the game area keeps its brightness
    }
    // fadeTime stops at 2 even after 150 presents.
    EXPECT_FLOAT_EQ(display.fadeTime, 2.0f);
    display.ShutdownGraphics();
    display.destroyWindowAndSemaphores();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
