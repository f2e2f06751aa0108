/*
 * Exercises loading a JSON frame list and a PNG into a SpriteAtlas with CPU-side pixels, building
 * sprites from it with makeAtlasSprite, and releasing it. A good load returns 1 and fills the
 * size, frames and pixels. Each bad input returns 0 and leaves the atlas empty, and
 * makeAtlasSprite then falls back to an untextured rectangle of the tint. A sprite shares the
 * atlas pixel pointer rather than holding its own pixels.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "emulator/video/overlay/SpriteAtlasLoad.h"

namespace {

const std::string kFixtures = VIDEO_TEST_FIXTURES "/atlas";
constexpr float kWhite[4] = {1, 1, 1, 1};

// The process id in the name keeps test processes running at the same time from writing the same
// file. Binary mode writes the text byte for byte.
std::string writeTemporary(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + "/" + std::to_string(getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(SpriteAtlasLoad, FramesOfTheFixture) {
    SpriteAtlas atlas;
    ASSERT_EQ(loadSpriteTexture(atlas, (kFixtures + "/ui.json").c_str(), (kFixtures + "/ui.png").c_str(),
                                AtlasTexture::CpuPixels),
              1);
    EXPECT_EQ(atlas.width, 8);
    EXPECT_EQ(atlas.height, 4);
    // Incomplete frames and the one reaching past the image are skipped; the long name is cut to 259.
    ASSERT_EQ(atlas.frames.size(), 3u);
    EXPECT_STREQ(atlas.frames[0].name, "icon.png");
    EXPECT_STREQ(atlas.frames[1].name, "icon_L.png");
    EXPECT_EQ(std::string(atlas.frames[2].name), std::string(259, 'n'));
    // Red opaque on the left, blue half-transparent on the right, stored blue, green, red, alpha.
    ASSERT_NE(atlas.pixels, nullptr);
    // Pixel 0 is red: its blue byte is 0 and its red byte, byte 2, is 255. Byte 16 starts pixel 4,
    // the first of the right half of the 8-wide top row, with blue 255 and alpha 128.
    EXPECT_EQ(atlas.pixels[0], 0);
    EXPECT_EQ(atlas.pixels[2], 255);
    EXPECT_EQ(atlas.pixels[4 * 4 + 0], 255);
    EXPECT_EQ(atlas.pixels[4 * 4 + 3], 128);

    SpriteDraw sprite;
    // icon_L is 4 × 2 at x 4, so a scale of 2 × 1 gives 8 × 2, and the true flag centres it: 100 −
    // 8/2 = 96 and 50 − 2/2 = 49. u and du are 4/8 of the atlas width, and dv is 2/4 of its
    // height.
    makeAtlasSprite(sprite, atlas, "icon_L", {100, 50}, kWhite, {2.0f, 1.0f}, true, false);
    EXPECT_EQ(sprite.w, 8);
    EXPECT_EQ(sprite.h, 2);
    EXPECT_EQ(sprite.x, 96);
    EXPECT_EQ(sprite.y, 49);
    EXPECT_FLOAT_EQ(sprite.u, 0.5f);
    EXPECT_FLOAT_EQ(sprite.du, 0.5f);
    EXPECT_FLOAT_EQ(sprite.dv, 0.5f);
    EXPECT_EQ(sprite.pixels, atlas.pixels);
    releaseSpriteAtlas(atlas);
    EXPECT_EQ(atlas.pixels, nullptr);
    EXPECT_TRUE(atlas.frames.empty());
}

// Both cases load the same two frames in opposite order and request "icon_L". The second case
// yields icon.png's width of 4, so "icon.png" also serves that request and only the order decides
// which frame is used.
TEST(SpriteAtlasLoad, TheLaterOfTwoMatchingFramesServesTheRequest) {
    const std::string png = kFixtures + "/ui.png";
    const struct {
        const char* frames;
        int32_t expectedWidth;
    } cases[] = {
        {R"([{"filename": "icon.png", "frame": {"x": 0, "y": 0, "w": 4, "h": 4}},
             {"filename": "icon_L.png", "frame": {"x": 4, "y": 0, "w": 3, "h": 2}}])",
         3},
        {R"([{"filename": "icon_L.png", "frame": {"x": 4, "y": 0, "w": 3, "h": 2}},
             {"filename": "icon.png", "frame": {"x": 0, "y": 0, "w": 4, "h": 4}}])",
         4},
    };
    for (const auto& c : cases) {
        const std::string json = writeTemporary("order.json", std::string("{\"frames\": ") + c.frames + "}");
        SpriteAtlas atlas;
        ASSERT_EQ(loadSpriteTexture(atlas, json.c_str(), png.c_str(), AtlasTexture::CpuPixels), 1);
        SpriteDraw sprite;
        makeAtlasSprite(sprite, atlas, "icon_L", {0, 0}, kWhite, {1.0f, 1.0f}, false, false);
        EXPECT_EQ(sprite.w, c.expectedWidth) << c.frames;
        releaseSpriteAtlas(atlas);
        unlink(json.c_str());
    }
}

// Covers malformed JSON, a missing JSON file, a missing PNG, a PNG path that holds text, and JSON
// whose top level is a string rather than an object.
TEST(SpriteAtlasLoad, BadFilesLeaveAnEmptyAtlas) {
    const std::string png = kFixtures + "/ui.png";
    const std::string json = kFixtures + "/ui.json";
    const std::string notAnImage = writeTemporary("not_image.png", "not an image");
    const struct {
        std::string json, png;
    } cases[] = {
        {kFixtures + "/broken.json", png},
        {kFixtures + "/missing.json", png},
        {json, kFixtures + "/missing.png"},
        {json, notAnImage},
        {writeTemporary("scalar.json", "\"frames\""), png},
    };
    for (const auto& c : cases) {
        SpriteAtlas atlas;
        EXPECT_EQ(loadSpriteTexture(atlas, c.json.c_str(), c.png.c_str(), AtlasTexture::CpuPixels), 0) << c.json;
        EXPECT_EQ(atlas.pixels, nullptr);
        EXPECT_EQ(atlas.width, 0);
        EXPECT_TRUE(atlas.frames.empty());
        // An unknown name, or an empty atlas, gives a solid rectangle of the tint at its scale.
        SpriteDraw sprite;
        const float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        // Without a frame, the scale becomes the size, 3 × 2. A du of 0 marks the rectangle as
        // untextured, and the tint's channels carry over.
        makeAtlasSprite(sprite, atlas, "icon", {10, 10}, tint, {3.0f, 2.0f}, false, false);
        EXPECT_EQ(sprite.w, 3);
        EXPECT_EQ(sprite.h, 2);
        EXPECT_EQ(sprite.du, 0.0f);
        EXPECT_EQ(sprite.blue, 0.75f);
    }
}

} // namespace
