/*
 * Tests the sprite frame maths and three resource kinds that load from JSON: SpriteResource,
 * SpriteSheet and SpriteAnimationResource. The fixture makes a temporary root directory, registers
 * a FakeTexture factory under kind 1 beside the sprite factories, and starts the loading workers.
 * database() writes each resource's JSON file plus a database that puts each resource in its own
 * group with an optional dependency. load() requests one resource and pumps the manager until it
 * is ready or has failed. Parsing is checked through loadFromMemory alone, while finishing against
 * a texture or sheet, and rejecting a dependency of the wrong kind, need the full manager.
 */
#include "engine/resources/ResourceManager.h"
#include "engine/resources/SpriteResources.h"
#include "engine/resources/tests/FakeTexture.h"
#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/tests/EngineDataFixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace dwen {
namespace {

using testing::FakeTexture;

class SpriteResources : public testing::EngineDataTest {
protected:
    void SetUp() override {
        EngineDataTest::SetUp();
        // mkdtemp replaces the six X's in place, so afterwards pattern holds the name of the
        // directory it created.
        char pattern[] = "/tmp/dwen-sprites-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        createFactoryRegistries();
        g_resourceFactoryRegistry->registerFactory(
            newFactory<ResourceFactory<Resource, FakeTexture>>(1u, zund::g_globalAllocator, 16u));
        ASSERT_EQ(registerSpriteResourceFactories(), 0u);
        createResourceManager();
        // The database's relative paths, such as "sprite.json", resolve under this directory.
        g_resourceManager->resourceRoot = directory_.c_str();
        ASSERT_EQ(g_resourceManager->startLoadingWorkers(), 0u);
    }
    void TearDown() override {
        // The manager goes before the registries its factories came from, and the files go last.
        destroyResourceManager();
        destroyFactoryRegistries();
        std::filesystem::remove_all(directory_);
        EngineDataTest::TearDown();
    }

    // One resource per file "<id>.json" of the given type in its own group, depending on `dependency`.
    struct File {
        const char* id;
        const char* type;
        std::string text;
        const char* dependency;
    };
    void database(std::initializer_list<File> files) {
        std::string resources;
        std::string groups;
        for (const File& file : files) {
            // Each text is written as given, so any string, valid JSON or not, becomes that
            // resource's content.
            std::ofstream(directory_ + "/" + file.id + ".json", std::ios::binary) << file.text;
            if (!resources.empty()) {
                resources += ",";
                groups += ",";
            }
            // Group ids are "g" plus the resource id, so every resource sits alone in its group.
            resources += std::string(R"({"id": ")") + file.id + R"(", "type": ")" + file.type + R"(", "path": ")" +
                         file.id + R"(.json", "groupId": "g)" + file.id + "\"";
            if (file.dependency != nullptr) {
                // A resource can name at most one dependency, always with a reference count of 1.
                resources += std::string(R"(, "dependencies": [{"id": ")") + file.dependency + R"(", "refCount": 1}])";
            }
            resources += "}";
            groups += std::string(R"({"id": "g)") + file.id + R"(", "resourceCount": 1, "minRefCount": 0})";
        }
        const std::string path = directory_ + "/dependencies.json";
        std::ofstream(path) << R"({"resources": [)" << resources << R"(], "resourceGroups": [)" << groups << "]}";
        ASSERT_EQ(g_resourceManager->loadDatabase(path.c_str()), 0u);
    }
    // Requests and pumps until ready or failed; the pump's failure or the entry's load result.
    zund::Result load(const char* name, ResourceHandle<Resource>* handle) {
        const Identifier id = g_identifierTable->intern(name);
        handle->setId(id);
        EXPECT_EQ(g_resourceManager->requestResource(id, handle), 0u);
        ResourceEntry* entry = nullptr;
        g_resourceManager->getEntry(id, &entry);
        // Pumps up to 100000 steps with 20 microsecond sleeps; a failing pump step is returned at
        // once, before the entry is checked, and running out of steps returns the fixed code
        // below.
        for (int i = 0; i < 100000; ++i) {
            const zund::Result step = g_resourceManager->update();
            if (zund::IsFailure(step)) {
                return step;
            }
            // A nonzero lastLoadResult ends the wait even though the state never reaches Ready.
            if (entry->state == ResourceState::Ready || entry->lastLoadResult != 0) {
                return entry->lastLoadResult;
            }
            usleep(20);
        }
        return 0x80000003;
    }

    std::string directory_;
};

TEST(SpriteFrames, PivotAndTrimmedSourceMaths) {
    // Fields in order: frame x, y, width, height, pivot x, y, source width, height, source offset
    // x, y, then texture width and height. Untrimmed, a pivot at 32,16 in a 64 x 32 frame gives
    // origin -32,-16 and pivot 0.5, and the frame spans 64/128 by 32/64 of the texture.
    const SpriteFrame plain = computeSpriteFrame({0, 0, 64, 32, 32, 16, 64, 32, 0, 0}, 128, 64);
    EXPECT_FLOAT_EQ(plain.originX, -32.0f);
    EXPECT_FLOAT_EQ(plain.originY, -16.0f);
    EXPECT_FLOAT_EQ(plain.pivotX, 0.5f);
    EXPECT_FLOAT_EQ(plain.pivotY, 0.5f);
    EXPECT_FLOAT_EQ(plain.scaleX, 1.0f);
    EXPECT_FLOAT_EQ(plain.sourceOffsetY, 0.0f);
    EXPECT_FLOAT_EQ(plain.right, 0.5f);
    EXPECT_FLOAT_EQ(plain.bottom, 0.5f);

    // bottomGap = 60 - (40 + 8) = 12; dx = 25 - 5 = 20; dy = (40 + 8) - 30 = 18.
    const SpriteFrame trimmed = computeSpriteFrame({10, 20, 30, 40, 25, 30, 50, 60, 5, 8}, 1, 1);
    EXPECT_FLOAT_EQ(trimmed.originX, -20.0f);
    EXPECT_FLOAT_EQ(trimmed.originY, -18.0f);
    EXPECT_FLOAT_EQ(trimmed.pivotX, 20.0f / 30.0f);
    EXPECT_FLOAT_EQ(trimmed.pivotY, 18.0f / 40.0f);
    // Scale is source size over trimmed frame size: 50/30 and 60/40.
    EXPECT_FLOAT_EQ(trimmed.scaleX, 50.0f / 30.0f);
    EXPECT_FLOAT_EQ(trimmed.scaleY, 60.0f / 40.0f);
    // The x offset is 5/50, but the y offset is the bottom gap over the source height, 12/60, not
    // 8/60.
    EXPECT_FLOAT_EQ(trimmed.sourceOffsetX, 0.1f);
    EXPECT_FLOAT_EQ(trimmed.sourceOffsetY, 0.2f);
    // With a 1 x 1 texture the edges stay in pixels: left is 10 and bottom is 20 + 40.
    EXPECT_FLOAT_EQ(trimmed.left, 10.0f);
    EXPECT_FLOAT_EQ(trimmed.bottom, 60.0f);
}

TEST_F(SpriteResources, SpriteJsonCodes) {
    // Parsing alone, with no texture present. A plain sprite loads. sourceSize without
    // sourceOffset, a missing textureId or a three-number frame expect 0x8064000d. A zero or
    // negative frame size, a string pivot or a numeric textureId expect 0x8064000e. Text that is
    // not JSON expects 0x8064000c.
    const struct {
        const char* text;
        zund::Result expected;
    } cases[] = {
        {R"({"textureId": "t", "textureFrame": [0, 0, 64, 32], "pivot": [32, 16]})", 0},
        {R"({"textureId": "t", "textureFrame": [0, 0, 64, 32], "pivot": [32, 16], "sourceSize": [64, 32]})", 0x8064000d},
        {R"({"textureFrame": [0, 0, 64, 32], "pivot": [32, 16]})", 0x8064000d},
        {R"({"textureId": "t", "textureFrame": [0, 0, 64], "pivot": [32, 16]})", 0x8064000d},
        {R"({"textureId": "t", "textureFrame": [0, 0, 0, 32], "pivot": [0, 0]})", 0x8064000e},
        {R"({"textureId": "t", "textureFrame": [0, 0, 8, -1], "pivot": [0, 0]})", 0x8064000e},
        {R"({"textureId": "t", "textureFrame": [0, 0, 8, 8], "pivot": "x"})", 0x8064000e},
        {R"({"textureId": 5, "textureFrame": [0, 0, 8, 8], "pivot": [0, 0]})", 0x8064000e},
        {"not json", 0x8064000c},
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        // A fresh sprite for each case, so no earlier parse carries over.
        SpriteResource sprite;
        EXPECT_EQ(sprite.loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size())), c.expected) << text;
    }
}

TEST_F(SpriteResources, SpriteFinishesOnItsTexture) {
    // The texture's file holds just "x" and is served by the FakeTexture factory; the sprite lists
    // tex as its dependency, so its finish can find it.
    database({{"tex", "TextureResource", "x", nullptr},
              {"sprite", "SpriteResource",
               R"({"textureId": "tex", "textureFrame": [0, 0, 64, 32], "pivot": [32, 16]})", "tex"}});
    ResourceHandle<Resource> handle;
    ASSERT_EQ(load("sprite", &handle), 0u);
    auto* sprite = dynamic_cast<SpriteResource*>(handle.get());
    ASSERT_NE(sprite, nullptr);
    const SpriteFrame& f = sprite->frame();
    EXPECT_FLOAT_EQ(f.left, 0.0f);
    EXPECT_FLOAT_EQ(f.top, 0.0f);
    // right is 64/128 and bottom is 32/64, measured against the FakeTexture, which is 128 wide.
    EXPECT_FLOAT_EQ(f.right, 0.5f);
    EXPECT_FLOAT_EQ(f.bottom, 0.5f);
    EXPECT_FLOAT_EQ(f.originX, -32.0f);
    ASSERT_NE(sprite->texture(), nullptr);
    EXPECT_EQ(textureRecordOf(sprite->texture())->width, 128);
    // A second finish keeps the coordinates (computed from the pixels, not divided again).
    EXPECT_EQ(sprite->finishLoad(), 0u);
    EXPECT_FLOAT_EQ(sprite->frame().right, 0.5f);
}

TEST_F(SpriteResources, SheetsAndAnimations) {
    // Sprite b's frame starts at x 32 of a 128-wide texture, which gives the left edge of 0.25
    // checked below.
    const std::string sheet = R"({"texture": {"id": "tex", "width": 128, "height": 64}, "sprites": {
        "a": {"textureFrame": [0, 0, 32, 32], "sourceSize": [32, 32], "sourceOffset": [0, 0], "pivot": [16, 16]},
        "b": {"textureFrame": [32, 0, 32, 32], "sourceSize": [32, 32], "sourceOffset": [0, 0], "pivot": [16, 16]}}})";
    // anim and broken both depend on the sheet; broken names a sprite "c" that the sheet lacks.
    database({{"tex", "TextureResource", "x", nullptr},
              {"sheet", "SpriteSheet", sheet, "tex"},
              {"anim", "SpriteAnimationResource", R"({"sprite_sheet": "sheet", "frames": [[100, "b"], [250, "a"]]})",
               "sheet"},
              {"broken", "SpriteAnimationResource", R"({"sprite_sheet": "sheet", "frames": [[100, "c"]]})", "sheet"}});
    ResourceHandle<Resource> handle;
    ASSERT_EQ(load("anim", &handle), 0u);
    auto* anim = dynamic_cast<SpriteAnimationResource*>(handle.get());
    ASSERT_NE(anim, nullptr);
    ASSERT_EQ(anim->frames().size(), 2u);
    // Durations are milliseconds in the file and seconds here: 100 and 250 become 0.1 and 0.25.
    EXPECT_FLOAT_EQ(anim->frames()[0].duration, 0.1f);
    EXPECT_FLOAT_EQ(anim->frames()[1].duration, 0.25f);
    ASSERT_NE(anim->sheet(), nullptr);
    // Frames point at the sheet's own records: "b" is the second sprite in file order, so its
    // index is 1.
    EXPECT_EQ(anim->frames()[0].frame, anim->sheet()->spriteAt(1));
    EXPECT_FLOAT_EQ(anim->frames()[0].frame->left, 0.25f);
    EXPECT_EQ(anim->sheet()->spriteIndex(g_identifierTable->intern("a")), 0);

    ResourceHandle<Resource> broken;
    // Sprite names are checked against the sheet, so "c" fails the load with kResultUnknownSprite
    // rather than with a parse code.
    EXPECT_EQ(load("broken", &broken), kResultUnknownSprite);
}

// A sprite's texture, a sheet's texture and an animation's sheet naming a ready resource of another kind:
// the load fails with 0x8064000e and one line, and the handle binds nothing.
TEST_F(SpriteResources, WrongKindOfResourceFailsTheFinish) {
    const std::string sheet = R"({"texture": {"id": "tex", "width": 128, "height": 64}, "sprites": {
        "a": {"textureFrame": [0, 0, 32, 32], "sourceSize": [32, 32], "sourceOffset": [0, 0], "pivot": [16, 16]}}})";
    const std::string sprite = R"({"textureId": "tex", "textureFrame": [0, 0, 64, 32], "pivot": [32, 16]})";
    // Each wrong pairing lists its target as a dependency, so the target is ready when the finish
    // looks it up and the failure comes from its kind alone.
    database({{"tex", "TextureResource", "x", nullptr},
              {"sheet", "SpriteSheet", sheet, "tex"},
              {"sprite", "SpriteResource", sprite, "tex"},
              {"spriteOnSheet", "SpriteResource",
               R"({"textureId": "sheet", "textureFrame": [0, 0, 64, 32], "pivot": [32, 16]})", "sheet"},
              {"sheetOnSprite", "SpriteSheet", R"({"texture": {"id": "sprite", "width": 8, "height": 8}})", "sprite"},
              {"animOnTexture", "SpriteAnimationResource", R"({"sprite_sheet": "tex", "frames": [[100, "a"]]})",
               "tex"},
              {"animOnSprite", "SpriteAnimationResource", R"({"sprite_sheet": "sprite", "frames": [[100, "a"]]})",
               "sprite"}});
    for (const char* name : {"spriteOnSheet", "sheetOnSprite", "animOnTexture", "animOnSprite"}) {
        SCOPED_TRACE(name);
        ResourceHandle<Resource> handle;
        ::testing::internal::CaptureStdout();
        // Standard output is captured around the load, so the test sees exactly what the failed
        // load printed.
        const zund::Result result = load(name, &handle);
        const std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0x8064000eu);
        ResourceEntry* entry = nullptr;
        // The entry can still be reached through the handle's id after the failure, but it never
        // reaches Ready.
        ASSERT_EQ(g_resourceManager->getEntry(handle.id(), &entry), 0u);
        EXPECT_NE(entry->state, ResourceState::Ready);
        // Exactly one line, which starts with the resource name and carries its file, the reason
        // and the code in hex.
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        EXPECT_EQ(output.rfind(std::string("Resource ") + name + " (", 0), 0u) << output;
        EXPECT_NE(output.find(std::string(name) +
                              ".json) not loaded: names a resource of a kind it cannot use (8064000e)\n"),
                  std::string::npos)
            << output;
    }

    // Resolved directly, each typed handle takes only its own kinds and is left unbound otherwise.
    ResourceHandle<Resource> readySheet;
    ResourceHandle<Resource> readySprite;
    // Loading these two makes sheet and sprite ready, so the resolves below fail on kind alone.
    ASSERT_EQ(load("sheet", &readySheet), 0u);
    ASSERT_EQ(load("sprite", &readySprite), 0u);
    const Identifier tex = g_identifierTable->intern("tex");
    const Identifier sheetId = g_identifierTable->intern("sheet");
    const Identifier spriteId = g_identifierTable->intern("sprite");
    // A texture handle rejects a sheet and a sprite with 0x8064000e and stays empty; the next two
    // loops check sheet and sprite handles the same way.
    for (const Identifier id : {sheetId, spriteId}) {
        ResourceHandle<TextureResource> texture(id);
        EXPECT_EQ(g_resourceManager->resolveHandle(&texture), 0x8064000eu) << id.getString();
        EXPECT_EQ(texture.get(), nullptr);
    }
    for (const Identifier id : {tex, spriteId}) {
        ResourceHandle<SpriteSheet> sheetHandle(id);
        EXPECT_EQ(g_resourceManager->resolveHandle(&sheetHandle), 0x8064000eu) << id.getString();
        EXPECT_EQ(sheetHandle.get(), nullptr);
    }
    for (const Identifier id : {tex, sheetId}) {
        ResourceHandle<SpriteResource> spriteHandle(id);
        EXPECT_EQ(g_resourceManager->resolveHandle(&spriteHandle), 0x8064000eu) << id.getString();
        EXPECT_EQ(spriteHandle.get(), nullptr);
    }
    // Each typed handle resolves its own kind with 0 and gets a non-null object.
    ResourceHandle<TextureResource> texture(tex);
    EXPECT_EQ(g_resourceManager->resolveHandle(&texture), 0u);
    EXPECT_NE(texture.get(), nullptr);
    ResourceHandle<SpriteSheet> sheetHandle(sheetId);
    EXPECT_EQ(g_resourceManager->resolveHandle(&sheetHandle), 0u);
    EXPECT_NE(sheetHandle.get(), nullptr);
    ResourceHandle<SpriteResource> spriteHandle(spriteId);
    EXPECT_EQ(g_resourceManager->resolveHandle(&spriteHandle), 0u);
    EXPECT_NE(spriteHandle.get(), nullptr);
}

TEST_F(SpriteResources, SheetAndAnimationJsonCodes) {
    // sheet picks SpriteSheet or SpriteAnimationResource, and sprites is the count expected after
    // a sheet parses. For sheets: no sprites key parses with none, and a sprite missing
    // sourceOffset or a texture missing height gives 0x8064000d. A repeated name keeps both
    // records. For animations: an empty frame list parses. A string duration, a numeric name or a
    // frame that is not an array gives 0x8064000e, and a missing sprite_sheet gives 0x8064000d.
    const struct {
        bool sheet;
        const char* text;
        zund::Result expected;
        std::uint32_t sprites;
    } cases[] = {
        {true, R"({"texture": {"id": "t", "width": 8, "height": 8}})", 0, 0},
        {true, R"({"texture": {"id": "t", "width": 8, "height": 8}, "sprites": {
            "a": {"textureFrame": [0, 0, 4, 4], "sourceSize": [4, 4], "pivot": [0, 0]}}})", 0x8064000d, 0},
        {true, R"({"texture": {"id": "t", "width": 8}})", 0x8064000d, 0},
        {true, R"({"texture": {"id": "t", "width": 8, "height": 8}, "sprites": {
            "a": {"textureFrame": [0, 0, 4, 4], "sourceSize": [4, 4], "sourceOffset": [0, 0], "pivot": [0, 0]},
            "a": {"textureFrame": [4, 0, 4, 4], "sourceSize": [4, 4], "sourceOffset": [0, 0], "pivot": [0, 0]}}})", 0, 2},
        {false, R"({"sprite_sheet": "s", "frames": []})", 0, 0},
        {false, R"({"sprite_sheet": "s", "frames": [["100", "a"]]})", 0x8064000e, 0},
        {false, R"({"sprite_sheet": "s", "frames": [[100, 7]]})", 0x8064000e, 0},
        {false, R"({"sprite_sheet": "s", "frames": [5]})", 0x8064000e, 0},
        {false, R"({"frames": []})", 0x8064000d, 0},
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        if (c.sheet) {
            SpriteSheet sheet;
            EXPECT_EQ(sheet.loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size())), c.expected) << text;
            if (c.expected == 0) {
                EXPECT_EQ(sheet.spriteCount(), c.sprites) << text;
            }
            // Only the duplicate-name case expects 2 sprites.
            if (c.sprites == 2) {
                // A repeated name points at its later record.
                EXPECT_EQ(sheet.spriteIndex(g_identifierTable->intern("a")), 1);
            }
        } else {
            SpriteAnimationResource animation;
            EXPECT_EQ(animation.loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size())), c.expected)
                << text;
        }
    }
}

} // namespace
} // namespace dwen
