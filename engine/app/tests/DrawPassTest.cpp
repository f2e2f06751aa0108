// The whole draw pass in the running program: a camera, a textured quad of a red PNG and a 2 x 2 tile map
// of a green/blue sheet are put under the world root from the frame hook; a later frame is read back.
#include "engine/app/Application.h"
#include "engine/resources/ImageResource.h"
#include "engine/resources/SpriteResources.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/TextureComponent.h"
#include "engine/scene/TilemapComponent.h"
#include "engine/scene/World.h"
#include "engine/testing/ImageComparison.h"
#include "engine/testing/MainRunner.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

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
            const testing::RgbaImage frame = testing::ReadFramebuffer(0, 0, 1280, 720);
            testing::WritePng(directory + "/draw_pass_frame.png", frame);
            // Everything made here goes while its pools and the GL context live.
            g_world->root.destroyChildren();
            sheet.reset();
            redImage->unload();
            tileImage->unload();
            redImage.reset();
            tileImage.reset();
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
}

} // namespace
} // namespace dwen
