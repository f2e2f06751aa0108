// The CPU renderer on the fake framebuffer: set-up messages, the game area against the scalers'
// reference, the frame task, the sprites and the two worker modes.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/shell/Sha1Kernel.h"
#include "emulator/video/cpu/CpuRenderer.h"
#include "emulator/video/cpu/FrameColourTransform.h"
#include "emulator/video/cpu/LineScalers.h"
#include "emulator/video/SpriteDraw.h"
#include "emulator/video/tests/DisplayTestSupport.h"
#include "platform/framebuffer/FramebufferDevice.h"

using zund::platform::FakeFramebufferDevice;

namespace {

// Passed unchanged as the params array to every Render call in these tests.
constexpr int32_t kDefaultParams[4] = {120, -20, 85, 10};

// A 1280 x 720, 32-bit screen. A yresVirtual of 1440 holds two pages, which Initialize requires;
// for 720 it prints "expected 1440".
fb_var_screeninfo screenInfo(uint32_t yresVirtual) {
    fb_var_screeninfo info{};
    info.xres = info.xres_virtual = 1280;
    info.yres = 720;
    info.yres_virtual = yresVirtual;
    info.bits_per_pixel = 32;
    return info;
}

// Each test starts with a well-configured fake installed, and ends by shutting the renderer down
// and detaching the fake.
class CpuRendererFake : public testing::Test {
protected:
    FakeFramebufferDevice fake;
    CpuRenderer renderer;
    void SetUp() override {
        fake.setVariableInfo(screenInfo(1440));
        CpuRenderer::setFramebufferDevice(&fake);
    }
    void TearDown() override {
        renderer.Shutdown();
        CpuRenderer::setFramebufferDevice(nullptr);
    }
};

TEST_F(CpuRendererFake, InitializeFailuresLeaveNoWorkers) {
    struct Case {
        const char* name;
        uint32_t yresVirtual;
        bool openFails, getFails, mapFails;
        const char* lastLine;
    } const cases[] = {
        {"yres_virtual 720", 720, false, false, false, "    yres_virtual = 720, expected 1440\n"},
        {"open fails", 1440, true, false, false, nullptr},
        {"info fails", 1440, false, true, false, nullptr},
        {"map fails", 1440, false, false, true, nullptr},
    };
    // Each case breaks one step of Initialize: a wrong virtual height, or a failing open, info or
    // map call.
    for (const Case& c : cases) {
        fake.setVariableInfo(screenInfo(c.yresVirtual));
        fake.setOpenFails(c.openFails);
        fake.setGetFails(c.getFails);
        fake.setMapFails(c.mapFails);
        // Stdout is captured so that the configuration case can check the first and last lines of
        // the message.
        testing::internal::CaptureStdout();
        renderer.Initialize();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(renderer.workerCount, 0) << c.name;
        EXPECT_FALSE(renderer.mapped()) << c.name;
        EXPECT_EQ(renderer.fd, -1) << c.name;
        if (c.lastLine != nullptr) {
            EXPECT_EQ(printed.rfind("[CpuRenderer::Initialize] /dev/fb0 is not configured correctly:\n", 0), 0u)
                << printed;
            EXPECT_GE(printed.size(), std::strlen(c.lastLine));
            EXPECT_EQ(printed.substr(printed.size() - std::strlen(c.lastLine)), c.lastLine) << printed;
        }
        // A present without a mapping writes nothing and does not pan.
        std::vector<uint32_t> picture = videotest::fixturePicture();
        // 201 and 24 place the game area. With no mapping, the call must return without writing or
        // panning.
        renderer.Render(nullptr, 201, 24, 0, 1, 1, picture.data(), 256, 224, false, 0, false, kDefaultParams, false,
                        SpriteList{});
        EXPECT_TRUE(fake.pans().empty()) << c.name;
    }
    // The failure flags are cleared after the loop. openDescriptors of 0 shows that each failed
    // Initialize closed what it had opened.
    fake.setOpenFails(false);
    fake.setGetFails(false);
    fake.setMapFails(false);
    EXPECT_EQ(fake.openDescriptors(), 0);
}

std::vector<uint8_t> referenceGameArea(const std::vector<uint32_t>& picture, bool scanlines) {
    using namespace linescalers;
    std::vector<uint8_t> rows(size_t(672) * 877 * 4);
    const int32_t A1 = scanlines ? 19661 : 16384, C1 = scanlines ? -13 : 0;
    const int32_t A2 = scanlines ? 13926 : 16384, C2 = scanlines ? 6 : 0;
    for (int32_t e = 0; e < 224; ++e) {
        const uint32_t* line = &picture[size_t(e) * 256];
        const uint32_t* above = e > 0 ? line - 256 : line;
        auto out = [&](int32_t r) { return reinterpret_cast<uint32_t*>(&rows[size_t(3 * e + r) * 877 * 4]); };
        upsampleReference(out(0), above, line, 256, 877, Horizontal::Nearest, 128, A1, C1);
        upsampleReference(out(1), line, line, 256, 877, Horizontal::Nearest, 0, A2, C2);
        upsampleReference(out(2), line, line, 256, 877, Horizontal::Nearest, 0, A2, C2);
    }
    return rows;
}

// The 20-byte digest as 40 lowercase hex digits, the form kept in cpu_page.sha1.
std::string hex(const uint8_t (&digest)[20]) {
    std::string text;
    char byte[3];
    for (uint8_t b : digest) {
        std::snprintf(byte, sizeof byte, "%02x", b);
        text += byte;
    }
    return text;
}

TEST_F(CpuRendererFake, GoldenPageOfAPresent) {
    // With the fake device, Initialize maps the framebuffer and starts three workers. The first
    // present draws into the page at row 720, pans there and waits for one vsync.
    renderer.Initialize();
    ASSERT_TRUE(renderer.mapped());
    ASSERT_EQ(renderer.workerCount, 3);
    std::vector<uint32_t> picture = videotest::fixturePicture();
    renderer.Render(nullptr, 201, 24, 0, 1, 1, picture.data(), 256, 224, false, 0, true, kDefaultParams, false,
                    SpriteList{});
    ASSERT_EQ(fake.pans().size(), 1u);
    EXPECT_EQ(fake.pans()[0].yoffset, 720u);
    EXPECT_EQ(fake.vsyncCount(), 1);
    const uint8_t* page = renderer.page(720);
    const std::vector<uint8_t> expected = referenceGameArea(picture, true);
    int32_t mismatches = 0;
    // Compares each of the 672 game rows, taken at x 201 from y 24, with the reference row.
    for (int32_t row = 0; row < 672; ++row)
        mismatches += std::memcmp(page + (size_t(24 + row) * 1280 + 201) * 4, &expected[size_t(row) * 877 * 4],
                                  877 * 4) != 0;
    EXPECT_EQ(mismatches, 0);
    // Hand-worked: line 100 is grey 128, source column 5 grey: the first row of the line is shaded to
    // t' = (19661 - 13 x 128 + 128) >> 8 = 70, 70 x 128 >> 6 = 140; the others to (13926 + 768 + 128) >> 8 =
    // 57, 57 x 128 >> 6 = 114. A white pixel: (19661 - 3315 + 128) >> 8 = 64 -> 255.
    EXPECT_EQ(page[(size_t(24 + 300) * 1280 + 201 + 20) * 4], 140);
    EXPECT_EQ(page[(size_t(24 + 301) * 1280 + 201 + 20) * 4 + 2], 114);
    EXPECT_EQ(page[(size_t(24 + 303) * 1280 + 201 + 20) * 4 + 1], 255);
    EXPECT_EQ(page[(size_t(24 + 300) * 1280 + 201 + 20) * 4 + 3], 255);
    // Without a frame image the border is zero bytes.
    EXPECT_EQ(page[0], 0);
    EXPECT_EQ(page[(size_t(360) * 1280 + 200) * 4 + 3], 0);
    EXPECT_EQ(page[(size_t(360) * 1280 + 1078) * 4 + 3], 0);

    // The PNG is only for viewing, so red and blue are swapped back and the fourth byte is made
    // opaque. The hash is taken from the page as drawn.
    std::vector<uint8_t> rgba(page, page + CpuRenderer::kPageBytes);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        std::swap(rgba[i], rgba[i + 2]);
        rgba[i + 3] = 255;   // the fourth byte is not shown
    }
    (void)stbi_write_png("cpu_page.png", 1280, 720, 4, rgba.data(), 1280 * 4);
    uint8_t digest[20];
    sha1Kernel(digest, page, CpuRenderer::kPageBytes);
    std::ifstream file(VIDEO_TEST_FIXTURES "/cpu_page.sha1");
    std::string golden;
    file >> golden;
    EXPECT_EQ(hex(digest), golden) << "cpu_page.png has SHA-1 " << hex(digest);

    // The next present draws into the other page and pans back.
    renderer.Render(nullptr, 201, 24, 0, 1, 1, picture.data(), 256, 224, false, 0, true, kDefaultParams, false,
                    SpriteList{});
    // Pages alternate. The second present pans to yoffset 0, and the same input must give a
    // byte-identical page.
    ASSERT_EQ(fake.pans().size(), 2u);
    EXPECT_EQ(fake.pans()[1].yoffset, 0u);
    EXPECT_EQ(std::memcmp(renderer.page(0), page, CpuRenderer::kPageBytes), 0);
}

// A 1280 x 720 frame of 6-bit values that differ per position, mask byte given.
std::vector<uint8_t> framePixels(uint8_t mask) {
    // Each channel is a different function of the pixel index, so a misplaced or swapped channel
    // shows up.
    std::vector<uint8_t> pixels(CpuRenderer::kPageBytes);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const size_t p = i / 4;
        pixels[i] = uint8_t(p % 65);
        pixels[i + 1] = uint8_t(p / 1280 % 65);
        pixels[i + 2] = uint8_t((p * 7) % 65);
        pixels[i + 3] = mask;
    }
    return pixels;
}

TEST(CpuFrameTask, WritesTheBorderOnly) {
    CpuRenderer renderer;
    std::vector<uint8_t> frame = framePixels(64);
    std::vector<uint8_t> page(CpuRenderer::kPageBytes);
    struct Case {
        bool pixelPerfect;
        const uint8_t* pixels;
        int32_t gameLeft, gameRight;
    } const cases[] = {{false, frame.data(), 201, 1078}, {true, frame.data(), 256, 1024}, {false, nullptr, 201, 1078}};
    for (const Case& c : cases) {
        // The page is filled with 0xAA first, so any write inside the game area is caught.
        std::fill(page.begin(), page.end(), 0xAA);
        renderer.setDecorativeFrameTask(page.data(), c.pixels, 0.0f, 1.0f, 1.0f, c.pixelPerfect);
        renderer.StartTask(&renderer.decorativeFrameTask, 0);
        renderer.FinishTask();
        int32_t wrong = 0;
        for (int32_t y = 0; y < 720; ++y)
            for (int32_t x = 0; x < 1280; ++x) {
                const size_t i = (size_t(y) * 1280 + size_t(x)) * 4;
                // Rows 24 to 695 and the case's columns hold the game; everything else is border.
                const bool border = y < 24 || y > 695 || x < c.gameLeft || x >= c.gameRight;
                uint8_t expected[4] = {0xAA, 0xAA, 0xAA, 0xAA};
                if (border && c.pixels == nullptr) std::memset(expected, 0, 4);
                if (border && c.pixels != nullptr) {
                    // Hue 0, saturation 1, luminosity 1: four times the 6-bit value, 256 clamped.
                    for (int32_t k = 0; k < 3; ++k) expected[2 - k] = uint8_t(std::min(4 * frame[i + k], 255));
                    expected[3] = 0;
                }
                // Only the first three wrong pixels are reported, but the count covers all of
                // them.
                if (std::memcmp(&page[i], expected, 4) != 0 && ++wrong <= 3)
                    ADD_FAILURE() << "pixel perfect " << c.pixelPerfect << " at " << x << "," << y;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(CpuFrameTask, LuminosityHalvesWhereTheMaskIsFull) {
    int16_t d[9];
    // Luminosity 0.5 gives -128 on the diagonal and no cross-channel terms, so each channel scales
    // only by its own value.
    frameTintCoefficients(0.0f, 1.0f, 0.5f, d);
    EXPECT_EQ(d[0], -128);
    EXPECT_EQ(d[4], -128);
    EXPECT_EQ(d[8], -128);
    for (int32_t i : {1, 2, 3, 5, 6, 7}) EXPECT_EQ(d[i], 0) << i;
    struct Case {
        uint8_t in[4];
        uint8_t out[4];
    } const cases[] = {
        {{64, 32, 0, 64}, {0, 64, 128, 0}},    // full mask: half of 4 x value
        {{64, 32, 0, 0}, {0, 128, 255, 0}},    // no mask: the frame's own colours
        {{40, 20, 10, 32}, {30, 60, 120, 0}},  // half mask: e' = -80, f = -2560, f' = -40 -> 160 - 40
    };
    for (const Case& c : cases) {
        uint8_t out[4];
        transformFramePixel(d, c.in, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(c.out, c.out + 4))
            << int(c.in[0]) << "," << int(c.in[1]) << "," << int(c.in[2]) << " mask " << int(c.in[3]);
    }
}

// The row form (eight pixels a step) equals the per-pixel form for any bytes and coefficients, tails of
// every length included; coefficients reach past 16 bits in their products so the wrap is exercised.
TEST(CpuFrameTask, RowFormEqualsThePixelForm) {
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed keeps every round repeatable.
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    for (int32_t round = 0; round < 200; ++round) {
        int16_t d[9];
        // Coefficients are random in -1024 to 1024. Every fourth round replaces them with real
        // tint coefficients from a random hue and saturation.
        for (int16_t& c : d) c = int16_t(int32_t(next() % 2049) - 1024);
        if (round % 4 == 0) frameTintCoefficients(float(next() % 628) / 100.0f, float(next() % 100) / 100.0f, 0.7f, d);
        // Counts 0 to 39 cover empty rows, whole steps of eight and every tail length.
        const int32_t count = int32_t(next() % 40);
        // Both outputs start with the same 0xEE fill, so a byte that one form writes and the other
        // does not shows as a difference.
        std::vector<uint8_t> in(size_t(count) * 4), row(in.size(), 0xEE), pixels(in.size(), 0xEE);
        // Odd rounds keep bytes to 0 to 64, like frame pixels; even rounds use any byte.
        for (uint8_t& byte : in) byte = uint8_t(round % 2 ? next() % 65 : next());
        transformFrameRow(d, in.data(), row.data(), count);
        for (int32_t i = 0; i < count; ++i) transformFramePixel(d, &in[size_t(i) * 4], &pixels[size_t(i) * 4]);
        ASSERT_EQ(row, pixels) << "round " << round << " count " << count;
    }
}

} // namespace
