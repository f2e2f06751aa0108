// The render_basic package run by the program in-process: its default scene (camera, sprite, animated
// sprite, translucent texture, tile map, localized label) is drawn, frame 3 is compared with the golden
// picture and checked at known points, and the probe node's start-up output is read back.
#include "engine/app/Application.h"
#include "engine/scene/LabelComponent.h"
#include "engine/scene/TilemapComponent.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldNode.h"
#include "engine/testing/ImageComparison.h"
#include "engine/testing/MainRunner.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace dwen {
namespace {

const Component* findComponent(const WorldNode* node, COMPONENT_TYPE kind) {
    for (; node != nullptr; node = node->nextSibling()) {
        for (const Component* component : node->components()) {
            if (component->kind() == kind) {
                return component;
            }
        }
        if (const Component* found = findComponent(node->firstChild(), kind)) {
            return found;
        }
    }
    return nullptr;
}

TEST(PackageRender, Basic) {
    char pattern[] = "/tmp/dwen-render-basic-XXXXXX";
    const std::string directory = mkdtemp(pattern);
    const std::string output = directory + "/properties.txt";
    ::setenv("DWEN_TEST_OUTPUT", output.c_str(), 1);
    int frames = 0;
    GLint viewport[4] = {};
    testing::RgbaImage frame;
    std::string labelText;
    std::int16_t missingTile = 0;
    const auto run = testing::RunMain({"--bootapp=" DWEN_RENDER_BASIC_PACKAGE, "--custom-width=320",
                                       "--custom-height=180", "--language=en"},
                                      [&](Application& application) {
                                          if (++frames != 3) {
                                              return;
                                          }
                                          glGetIntegerv(GL_VIEWPORT, viewport);
                                          frame = testing::ReadFramebuffer(0, 0, viewport[2], viewport[3]);
                                          const auto* label = static_cast<const LabelComponent*>(
                                              findComponent(g_world->root.firstChild(), COMPONENT_TYPE_LABEL));
                                          if (label != nullptr) {
                                              labelText.assign(label->layout.text.data(), label->layout.text.size());
                                          }
                                          const auto* tilemap = static_cast<const TilemapComponent*>(
                                              findComponent(g_world->root.firstChild(), COMPONENT_TYPE_TILEMAP));
                                          if (tilemap != nullptr) {
                                              missingTile = tilemap->tile(1, 1);
                                          }
                                          application.exit(0);
                                      });
    ::unsetenv("DWEN_TEST_OUTPUT");
    std::stringstream written;
    written << std::ifstream(output).rdbuf();
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_GE(frames, 3) << run.output;
    ASSERT_EQ(viewport[2], 320);
    ASSERT_EQ(viewport[3], 180);
    ASSERT_EQ(frame.pixels.size(), 320u * 180u * 4u);

    // The 1280 x 720 camera picture at a quarter: world (x, y) is window pixel ((640 + x) / 4, (360 - y) / 4),
    // rows from the top.
    const auto rgb = [&](int x, int y) {
        const std::uint8_t* p = &frame.pixels[(static_cast<std::size_t>(y) * 320 + x) * 4];
        return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    };
    const auto near = [](std::uint32_t actual, std::uint32_t expected) {
        for (int shift = 0; shift <= 16; shift += 8) {
            if (std::abs(static_cast<int>((actual >> shift) & 0xff) - static_cast<int>((expected >> shift) & 0xff)) > 2) {
                return false;
            }
        }
        return true;
    };
    constexpr std::uint32_t kClear = 0x336699;  // clear colour (0.2, 0.4, 0.6)
    EXPECT_TRUE(near(rgb(10, 10), kClear)) << std::hex << rgb(10, 10);
    // Sprite: 128 x 128 around (-400, 150).
    EXPECT_EQ(rgb(60, 52), 0xff0000u) << std::hex << rgb(60, 52);
    EXPECT_TRUE(near(rgb(60 - 17, 52), kClear));
    // Animated sprite: the first frame (yellow, 16 x 16) around (-150, 150).
    EXPECT_EQ(rgb(122, 52), 0xffff00u) << std::hex << rgb(122, 52);
    // Texture at half alpha: white cells give (0x33 + 0xff) / 2 ..., black ones half the clear colour.
    const std::uint32_t cellA = rgb(185, 40);
    const std::uint32_t cellB = rgb(193, 40);
    EXPECT_TRUE((near(cellA, 0x99b2cc) && near(cellB, 0x19334c)) || (near(cellA, 0x19334c) && near(cellB, 0x99b2cc)))
        << std::hex << cellA << " " << cellB;
    // Tile map at (300, -150), 64-pixel tiles, row 0 at the bottom: green blue yellow / blue (none) green.
    EXPECT_EQ(rgb(243, 119), 0x00ff00u) << std::hex << rgb(243, 119);
    EXPECT_EQ(rgb(259, 119), 0x0000ffu) << std::hex << rgb(259, 119);
    EXPECT_EQ(rgb(275, 119), 0xffff00u) << std::hex << rgb(275, 119);
    EXPECT_EQ(rgb(243, 103), 0x0000ffu) << std::hex << rgb(243, 103);
    EXPECT_TRUE(near(rgb(259, 103), kClear)) << std::hex << rgb(259, 103);  // a tile the sheet lacks: empty
    EXPECT_EQ(rgb(275, 103), 0x00ff00u) << std::hex << rgb(275, 103);
    EXPECT_EQ(missingTile, -1);
    // Label "@TITLE" localized, centred on (-250, -200): glyph ink in its box, none beside it.
    EXPECT_EQ(labelText, "Render");
    int ink = 0;
    int inkBeside = 0;
    for (int y = 133; y < 147; ++y) {
        for (int x = 80; x < 116; ++x) {
            ink += near(rgb(x, y), kClear) ? 0 : 1;
            inkBeside += near(rgb(x + 40, y), kClear) ? 0 : 1;
        }
    }
    EXPECT_GT(ink, 20);
    EXPECT_EQ(inkBeside, 0);
    // The probe node's script properties as they reached Lua.
    EXPECT_EQ(written.str(), "speed=0.10000000149011612\nlist={1,s,nil,nil}\nnested=deep\ncamera=CameraComponent\n"
                             "nobody=nil\nsprite=true\n");

    const testing::ImageComparison comparison = testing::CompareWithGolden(
        frame, DWEN_RENDER_BASIC_GOLDEN, directory, testing::ImageTolerance{8, 0.002});
    EXPECT_TRUE(comparison.matches) << comparison.message << " (pictures in " << directory << ")";
    if (comparison.matches && !HasFailure()) {
        std::filesystem::remove_all(directory);
    }
}

} // namespace
} // namespace dwen
