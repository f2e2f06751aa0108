// The whole draw pass in the running program: a camera, a textured quad of a red PNG, a 2 x 2 tile map
// of a green/blue sheet and two labels (the baked DejaVu font; a one-glyph solid font with a gradient and
// a shadow) are put under the world root from the frame hook; a later frame is read back.
#include "engine/app/Application.h"
#include "engine/resources/ImageResource.h"
#include "engine/resources/SpriteResources.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/LabelComponent.h"
#include "engine/scene/TextureComponent.h"
#include "engine/scene/TilemapComponent.h"
#include "engine/scene/World.h"
#include "engine/testing/ImageComparison.h"
#include "engine/testing/MainRunner.h"
#include "tools/fontbake/FontFileWriter.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace dwen {
namespace {

std::string pngOf(const std::vector<std::uint8_t>& rgba, int width, int height, const std::string& path) {
    testing::RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels = rgba;
    EXPECT_TRUE(testing::WritePng(path, image));
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::unique_ptr<ImageResource> image(const std::string& png) {
    auto made = std::make_unique<ImageResource>();
    EXPECT_EQ(made->loadFromMemory(png.data(), static_cast<std::uint32_t>(png.size())), 0u);
    EXPECT_EQ(made->finishLoad(), 0u);
    return made;
}

// RGB of the GL framebuffer at (x, y), bottom-left origin.
std::uint32_t pixel(int x, int y) {
    std::uint8_t rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return static_cast<std::uint32_t>(rgba[0]) << 16 | static_cast<std::uint32_t>(rgba[1]) << 8 | rgba[2];
}

std::unique_ptr<FontResource> font(const std::vector<std::uint8_t>& file) {
    auto made = std::make_unique<FontResource>();
    EXPECT_EQ(made->loadFromMemory(file.data(), static_cast<std::uint32_t>(file.size())), 0u);
    EXPECT_EQ(made->finishLoad(), 0u);
    return made;
}

LabelComponent* label(FontResource* font, const char* text, float x, float y) {
    auto* made = static_cast<LabelComponent*>(createComponent(COMPONENT_TYPE_LABEL));
    EXPECT_NE(made, nullptr);
    made->setFontResource(font);
    made->setText(text);
    WorldNode* node = WorldNode::createOrNull();
    node->setLocalPosition(x, y);
    node->addComponent(made);
    g_world->root.addChild(node);
    return made;
}

// FNV-1a over the RGB bytes of a framebuffer block (bottom-left origin).
std::uint64_t blockHash(const testing::RgbaImage& frame, int x0, int y0, int width, int height) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (int y = y0; y < y0 + height; ++y) {
        for (int x = x0; x < x0 + width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(frame.height - 1 - y) * frame.width + x) * 4;
            for (int c = 0; c < 3; ++c) {
                hash = (hash ^ frame.pixels[at + c]) * 0x100000001B3ull;
            }
        }
    }
    return hash;
}

std::uint8_t channel(std::uint32_t rgb, int shift) { return static_cast<std::uint8_t>(rgb >> shift); }

TEST(MainRunDrawPass, OffscreenFrame) {
    const std::string directory = ::testing::TempDir();
    std::vector<std::uint8_t> redPixels(4 * 4 * 4);
    for (std::size_t i = 0; i < redPixels.size(); i += 4) {
        redPixels[i] = 255;
        redPixels[i + 3] = 255;
    }
    const std::string redPng = pngOf(redPixels, 4, 4, directory + "/red.png");
    const std::string tilesPng = pngOf({0, 255, 0, 255, 0, 0, 255, 255}, 2, 1, directory + "/tiles.png");

    std::unique_ptr<ImageResource> redImage;
    std::unique_ptr<ImageResource> tileImage;
    std::unique_ptr<SpriteSheet> sheet;
    // One glyph 'A': the whole 8 x 8 page, solid; line height 8, base 8.
    fontbake::DescriptionWriter writer;
    writer.common(8, 8);
    writer.chars({{'A', 0, 0, 8, 8, 0, 0, 8}});
    const fontbake::Bytes solidFile = fontbake::fontFile(writer.bytes(), fontbake::whitePng(std::vector<std::uint8_t>(64, 255), 8, 8));
    std::ifstream dejaVuIn(DWEN_TEST_FONT, std::ios::binary);
    const std::vector<std::uint8_t> dejaVuFile{std::istreambuf_iterator<char>(dejaVuIn), {}};

    std::unique_ptr<FontResource> solidFont;
    std::unique_ptr<FontResource> dejaVu;
    LabelComponent* dejaVuLabel = nullptr;
    int dejaVuInk = 0;
    int dejaVuInkOutside = 0;
    std::uint64_t gradientHash = 0;
    std::map<std::string, std::uint32_t> seen;
    int frames = 0;
    const auto run = testing::RunMain({}, [&](Application& application) {
        ++frames;
        if (frames == 1) {
            redImage = image(redPng);
            tileImage = image(tilesPng);
            sheet = std::make_unique<SpriteSheet>();
            const std::string json = R"({"texture": {"id": "t", "width": 2, "height": 1}, "sprites": {
                "g": {"textureFrame": [0, 0, 1, 1], "sourceSize": [1, 1], "sourceOffset": [0, 0], "pivot": [0, 0]},
                "b": {"textureFrame": [1, 0, 1, 1], "sourceSize": [1, 1], "sourceOffset": [0, 0], "pivot": [0, 0]}}})";
            ASSERT_EQ(sheet->loadFromMemory(json.data(), static_cast<std::uint32_t>(json.size())), 0u);
            sheet->setTexture(tileImage.get());

            auto* camera = static_cast<CameraComponent*>(createComponent(COMPONENT_TYPE_CAMERA));
            ASSERT_NE(camera, nullptr);
            camera->setTargetScreen(0);
            camera->setClear(true, Color{0.2f, 0.4f, 0.6f, 1.0f});
            WorldNode* cameraNode = WorldNode::createOrNull();
            cameraNode->addComponent(camera);
            g_world->root.addChild(cameraNode);

            auto* quad = static_cast<TextureComponent*>(createComponent(COMPONENT_TYPE_TEXTURE));
            quad->setTexture(redImage.get());
            quad->setSize(64.0f, 64.0f);
            quad->setPivot(0.5f, 0.5f);
            WorldNode* quadNode = WorldNode::createOrNull();
            quadNode->setLocalPosition(-200.0f, 0.0f);
            quadNode->addComponent(quad);
            g_world->root.addChild(quadNode);

            auto* tilemap = static_cast<TilemapComponent*>(createComponent(COMPONENT_TYPE_TILEMAP));
            tilemap->setSpriteSheet(sheet.get());
            tilemap->setTileGridSize(2, 2);
            tilemap->setTileSize(32.0f, 32.0f);
            tilemap->setTextureTileSize(1.0f, 1.0f);
            tilemap->setSamplerState(0, 0, 0, 0);
            tilemap->setTile(0, 0, 0);
            tilemap->setTile(1, 0, 1);
            tilemap->setTile(0, 1, 1);
            tilemap->setTile(1, 1, 0);
            WorldNode* mapNode = WorldNode::createOrNull();
            mapNode->setLocalPosition(200.0f, 0.0f);
            mapNode->addComponent(tilemap);
            g_world->root.addChild(mapNode);

            dejaVu = font(dejaVuFile);
            dejaVuLabel = label(dejaVu.get(), "Dwen", 0.0f, 200.0f);

            // "AA" at scale 4: a 64 x 32 box centred on (0, -200), red at the top to blue at the bottom, a black
            // shadow 8 right and 8 down.
            solidFont = font(std::vector<std::uint8_t>(solidFile.begin(), solidFile.end()));
            LabelComponent* gradient = label(solidFont.get(), "AA", 0.0f, -200.0f);
            gradient->setTextScale(4.0f, 4.0f);
            gradient->topColor = {1.0f, 0.0f, 0.0f, 1.0f};
            gradient->bottomColor = {0.0f, 0.0f, 1.0f, 1.0f};
            gradient->shadow = true;
            gradient->shadowColor = {0.0f, 0.0f, 0.0f, 1.0f};
            gradient->shadowOffsetX = 2.0f;
            gradient->shadowOffsetY = -2.0f;
        }
        if (frames == 3) {
            // World (x, y) is GL pixel (640 + x, 360 + y) on the 1280 x 720 screen.
            seen["clear"] = pixel(100, 100);
            seen["quad centre"] = pixel(440, 360);
            seen["quad edge outside"] = pixel(440 + 34, 360);
            seen["tile 0 0"] = pixel(856, 376);
            seen["tile 1 0"] = pixel(888, 376);
            seen["tile 0 1"] = pixel(856, 408);
            seen["tile 1 1"] = pixel(888, 408);
            seen["above map"] = pixel(856, 440);
            seen["gradient top row"] = pixel(640, 175);
            seen["gradient bottom row"] = pixel(640, 144);
            seen["gradient left column"] = pixel(608, 160);
            seen["left of gradient"] = pixel(607, 160);
            seen["above gradient"] = pixel(640, 176);
            seen["shadow only"] = pixel(676, 140);
            seen["shadow end"] = pixel(680, 140);
            seen["below shadow"] = pixel(676, 135);
            const testing::RgbaImage frame = testing::ReadFramebuffer(0, 0, 1280, 720);
            testing::WritePng(directory + "/draw_pass_frame.png", frame);
            gradientHash = blockHash(frame, 600, 128, 88, 56);
            // The DejaVu label's box in world units around (0, 200), scale 1; ink counted inside and in a
            // 4-pixel ring around it.
            float width = 0.0f;
            float height = 0.0f;
            dejaVuLabel->getSize(&width, &height);
            const int left = 640 + dejaVuLabel->layout.xOffset;
            const int top = 560 + dejaVuLabel->layout.yOffset;
            for (int y = top - static_cast<int>(height) - 4; y < top + 4; ++y) {
                for (int x = left - 4; x < left + static_cast<int>(width) + 4; ++x) {
                    const std::size_t at = (static_cast<std::size_t>(719 - y) * 1280 + x) * 4;
                    const bool ink = frame.pixels[at] != 0x33 || frame.pixels[at + 1] != 0x66 || frame.pixels[at + 2] != 0x99;
                    const bool inside = x >= left && x < left + width && y >= top - height && y < top;
                    (inside ? dejaVuInk : dejaVuInkOutside) += ink ? 1 : 0;
                }
            }
            // Everything made here goes while its pools and the GL context live.
            g_world->root.destroyChildren();
            sheet.reset();
            redImage->unload();
            tileImage->unload();
            redImage.reset();
            tileImage.reset();
            solidFont->unload();
            dejaVu->unload();
            solidFont.reset();
            dejaVu.reset();
            application.exit(0);
        }
    });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(seen["clear"], 0x336699u);
    EXPECT_EQ(seen["quad centre"], 0xFF0000u);
    EXPECT_EQ(seen["quad edge outside"], 0x336699u);
    EXPECT_EQ(seen["tile 0 0"], 0x00FF00u);
    EXPECT_EQ(seen["tile 1 0"], 0x0000FFu);
    EXPECT_EQ(seen["tile 0 1"], 0x0000FFu);
    EXPECT_EQ(seen["tile 1 1"], 0x00FF00u);
    EXPECT_EQ(seen["above map"], 0x336699u);

    // Text: some glyph ink in the DejaVu label's box, none around it.
    EXPECT_GT(dejaVuInk, 100);
    EXPECT_EQ(dejaVuInkOutside, 0);
    // Gradient rows: pixel row k from the top (of 32) has t = (k + 0.5) / 32: top row 255 * 31.5 / 32 = 251 red,
    // 4 blue; bottom row the reverse.
    const auto near = [](std::uint8_t value, int expected) { return std::abs(value - expected) <= 2; };
    EXPECT_TRUE(near(channel(seen["gradient top row"], 16), 251) && near(channel(seen["gradient top row"], 0), 4))
        << std::hex << seen["gradient top row"];
    EXPECT_TRUE(near(channel(seen["gradient bottom row"], 16), 4) && near(channel(seen["gradient bottom row"], 0), 251))
        << std::hex << seen["gradient bottom row"];
    // Row 15 from the top: t = 15.5 / 32, red 255 * 16.5 / 32 = 131, blue 124.
    EXPECT_EQ(channel(seen["gradient left column"], 8), 0);
    EXPECT_TRUE(near(channel(seen["gradient left column"], 16), 131) && near(channel(seen["gradient left column"], 0), 124))
        << std::hex << seen["gradient left column"];
    EXPECT_EQ(seen["left of gradient"], 0x336699u);
    EXPECT_EQ(seen["above gradient"], 0x336699u);
    // The shadow is drawn first, under the text, 8 right and 8 down.
    EXPECT_EQ(seen["shadow only"], 0x000000u);
    EXPECT_EQ(seen["shadow end"], 0x336699u);
    EXPECT_EQ(seen["below shadow"], 0x336699u);
    // The gradient label and its shadow, frame looked at.
    EXPECT_EQ(gradientHash, 0xD035CF45BEAEC125ull) << std::hex << gradientHash;
}

} // namespace
} // namespace dwen
