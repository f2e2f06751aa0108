/*
 * Tests the sprite batcher and cameras over a scene world. It covers camera screen and world
 * maths, camera ordering, merging and splitting quads by blend, culling at the view edge, the
 * sprite pipeline's capacity, tilemaps and meshes, render-target cameras with their clears, and
 * labels with shadows, line culling and inline sprites. The Batching fixture opens a GL window,
 * copies the shader sources into a temporary directory, and creates the batcher from them, then
 * the camera list, and registers two screen sizes. Each test calls build() over the camera list,
 * then reads the first camera entry's BatchSet: its batches and the raw floats written into its
 * pipelines. TearDown undoes SetUp in reverse, starting with the world.
 */
#include "engine/app/ScreenSizes.h"
#include "engine/resources/RenderTargetResource.h"
#include "engine/resources/SpriteResources.h"
#include "engine/resources/render/CameraList.h"
#include "engine/resources/render/Renderer.h"
#include "engine/resources/render/tests/GlContextFixture.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/LabelComponent.h"
#include "engine/scene/TextVariables.h"
#include "engine/scene/MeshComponent.h"
#include "engine/scene/TextureComponent.h"
#include "engine/scene/TilemapComponent.h"
#include "engine/scene/tests/VisualFixture.h"
#include "tools/fontbake/FontFileWriter.h"

#include <filesystem>
#include <string>
#include <vector>

namespace dwen {
namespace {

// Screen 0 is 1280 x 720 and screen 1 is 640 x 480. The camera view of x in [-640, 640] used below
// comes from screen 0.
constexpr gfx::ScreenSizeEntry kScreens[] = {{0, 1280, 720}, {0, 640, 480}};

// The visual kinds with a GL context, the batcher with its programs, the camera list (small sprite
// capacity when asked) and the screen table.
class Batching : public testing::VisualTest {
protected:
    void SetUp() override {
        testing::VisualTest::SetUp();
        ASSERT_EQ(registerCameraComponentFactory(), 0u);
        const std::string failure = gl_.open();
        ASSERT_TRUE(failure.empty()) << failure;
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/dwen_batcher_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        temporary_ = pattern;
        std::filesystem::copy(std::filesystem::absolute(TEST_SOURCE_ROOT "/engine/resources/render/shaders"),
                              temporary_ + "/shaders");
        ASSERT_EQ(gfx::createSpriteBatcher(temporary_), 0u);
        // 3096 is the sprite capacity that SpritePipelineCapacity fills.
        ASSERT_EQ(gfx::createCameraList(3096, 2048, 48, 0), 0u);
        gfx::registerScreenSizes(kScreens, 2);
    }
    void TearDown() override {
        destroyWorld();
        gfx::destroyCameraList();
        gfx::destroySpriteBatcher();
        testing::VisualTest::TearDown();
        gl_.close();
        std::filesystem::remove_all(temporary_);
    }

    // A running full-screen camera of screen 0 at the origin with its view bounds.
    CameraComponent* camera(std::int32_t order = 0) {
        // The camera sits on a new node at the origin, and its view bounds are updated at once so
        // that culling in the next build has them.
        auto* made = make<CameraComponent>(COMPONENT_TYPE_CAMERA);
        made->setTargetScreen(0);
        made->setOrder(order);
        worldNode()->addComponent(made);
        made->updateViewBounds();
        return made;
    }
    TextureComponent* quad(float x, float y, float size = 10.0f) {
        auto* made = make<TextureComponent>(COMPONENT_TYPE_TEXTURE);
        // With a centred pivot, a quad of size s at x spans x - s/2 to x + s/2.
        made->setSize(size, size);
        made->setPivot(0.5f, 0.5f);
        WorldNode* node = worldNode();
        node->setLocalPosition(x, y);
        node->addComponent(made);
        return made;
    }
    // Entries are kept sorted by camera order, so index 0 is the lowest order.
    gfx::BatchSet& set(std::size_t index = 0) { return *gfx::g_cameraList->entries()[index].set; }
    zund::Result build() { return gfx::g_spriteBatcher->build(*gfx::g_cameraList); }
    // Reads the floats of one written vertex by stepping the pipeline's write base by the layout
    // stride. Floats 0 and 1 are the position, 2 and 3 the texture coordinates, and 4 to 7 the
    // colour. The tests use pipeline 0 for sprites, 1 for tilemaps and 2 for meshes.
    const float* vertex(std::size_t index, std::uint32_t pipeline = 0) {
        const gfx::BatchPipeline& p = set().pipelines[pipeline];
        return reinterpret_cast<const float*>(p.writeBase + index * static_cast<std::uint32_t>(p.layout->stride));
    }

    GlWindow gl_;
    std::string temporary_;
};

TEST_F(Batching, CameraScreenMaths) {
    CameraComponent* cam = camera();
    // The right half of screen 0 starts at x = 640 inclusive. The same point tested on screen 1 is
    // outside, because the camera targets screen 0.
    cam->setViewport(0.5f, 0.0f, 0.5f, 1.0f);
    EXPECT_TRUE(cam->containsScreenPoint(0, 640.0f, 10.0f));
    EXPECT_FALSE(cam->containsScreenPoint(0, 639.9f, 10.0f));
    EXPECT_FALSE(cam->containsScreenPoint(1, 640.0f, 10.0f));
    cam->setViewport(0.0f, 0.0f, 1.0f, 1.0f);
    float x = 640.0f;
    float y = 360.0f;
    // The screen centre (640, 360) maps to the world origin, and the round trip back to the screen
    // returns the starting point. The x scale of the projection is 2 / 1280.
    cam->screenToWorld(&x, &y);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    x = 100.0f;
    y = 50.0f;
    cam->screenToWorld(&x, &y);
    cam->worldToScreen(&x, &y);
    EXPECT_FLOAT_EQ(x, 100.0f);
    EXPECT_FLOAT_EQ(y, 50.0f);
    EXPECT_FLOAT_EQ(cam->projection()[0], 2.0f / 1280.0f);

    RenderTargetResource target;
    const std::string json = R"({"width": 256, "height": 128})";
    ASSERT_EQ(target.loadFromMemory(json.data(), static_cast<std::uint32_t>(json.size())), 0u);
    cam->setRenderTarget(&target);
    // After a render target is set, the target screen reads 2. The y scale is negative, -2 / 128,
    // so the target image is flipped by its own height.
    EXPECT_EQ(cam->targetScreen(), 2);
    EXPECT_FLOAT_EQ(cam->projection()[5], -2.0f / 128.0f);
    cam->setRenderTarget(nullptr);

    // The list re-sorts when cameras are added and when an order changes: orders 0, 1, 3 in that
    // order, then -5 moves the last camera to the front.
    CameraComponent* late = camera(3);
    CameraComponent* early = camera(1);
    const auto& entries = gfx::g_cameraList->entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].camera, cam);
    EXPECT_EQ(entries[1].camera, early);
    EXPECT_EQ(entries[2].camera, late);
    late->setOrder(-5);
    EXPECT_EQ(entries[0].camera, late);
}

TEST_F(Batching, QuadsMergeAndSplitByBlend) {
    camera();
    TextureComponent* a = quad(0, 0);
    TextureComponent* b = quad(20, 0);
    ASSERT_EQ(build(), 0u);
    ASSERT_EQ(set().batches.size(), 1u);
    // Two modulated quads share one batch of 12 vertices, 6 per quad, which is two triangles each.
    EXPECT_EQ(set().batches[0].vertexCount, 12u);
    EXPECT_TRUE(a->isInView());
    // First vertex: top-left corner C2 with (umin, vmin).
    EXPECT_FLOAT_EQ(vertex(0)[0], -5.0f);
    EXPECT_FLOAT_EQ(vertex(0)[1], 5.0f);
    EXPECT_FLOAT_EQ(vertex(0)[2], 0.0f);
    EXPECT_FLOAT_EQ(vertex(0)[3], 0.0f);

    // A different blend preset splits the quads into two batches. The flip makes the build write
    // into the second buffer.
    b->setBlendPreset(gfx::BLEND_PREMULTIPLY);
    b->setColor(Color{1.0f, 0.5f, 0.0f, 0.5f});
    a->setColor(Color{1.0f, 0.5f, 0.0f, 0.5f});
    gfx::g_cameraList->flipBuffers();
    ASSERT_EQ(build(), 0u);
    EXPECT_EQ(set().pipelines[0].writeBase, set().pipelines[0].buffers[1].cpuCopy);
    ASSERT_EQ(set().batches.size(), 2u);
    const float* modulated = vertex(0);
    // Modulate keeps the colour as given, while premultiply scales RGB by alpha 0.5: (1, 0.5, 0)
    // becomes (0.5, 0.25, 0). Vertex 6 is the first vertex of b.
    EXPECT_FLOAT_EQ(modulated[4], 1.0f);
    EXPECT_FLOAT_EQ(modulated[5], 0.5f);
    const float* premultiplied = vertex(6);
    EXPECT_FLOAT_EQ(premultiplied[4], 0.5f);
    EXPECT_FLOAT_EQ(premultiplied[5], 0.25f);
    EXPECT_FLOAT_EQ(premultiplied[6], 0.0f);
    EXPECT_FLOAT_EQ(premultiplied[7], 0.5f);
    // Out-of-range presets draw as modulate.
    b->setBlendPreset(99);
    ASSERT_EQ(build(), 0u);
    EXPECT_EQ(set().batches.size(), 1u);
}

TEST_F(Batching, CullingAtTheViewEdge) {
    camera();
    // The view is x in [-640, 640]; a 10-wide quad centred at 645 touches it, one at 646 does not.
    TextureComponent* touching = quad(645.0f, 0.0f);
    // The quad at 645 starts at 640, on the closed edge of the view. The one at 646 starts at 641,
    // so only 6 vertices are written.
    TextureComponent* outside = quad(646.0f, 0.0f);
    ASSERT_EQ(build(), 0u);
    EXPECT_TRUE(touching->isInView());
    EXPECT_FALSE(outside->isInView());
    EXPECT_EQ(set().batches[0].vertexCount, 6u);
    // A category the camera does not see and a hidden node draw nothing.
    touching->node()->setCategory(3);
    // Clearing bit 3 of the mask hides category 3, and the other quad is already outside, so no
    // batch is left.
    gfx::g_cameraList->entries()[0].camera->setCategoryMask(~(1u << 3));
    ASSERT_EQ(build(), 0u);
    EXPECT_TRUE(set().batches.empty());
}

TEST_F(Batching, SpritePipelineCapacity) {
    camera();
    std::vector<TextureComponent*> quads;
    // 3097 quads is one over the 3096 capacity. The extra quad is dropped, and build still reports
    // success.
    for (int i = 0; i < 3097; ++i) {
        quads.push_back(quad(0, 0, 1.0f));
    }
    ASSERT_EQ(build(), 0u);
    std::uint32_t vertices = 0;
    for (const gfx::DrawBatch& batch : set().batches) {
        vertices += batch.vertexCount;
    }
    EXPECT_EQ(vertices, 3096u * 6u);
    EXPECT_EQ(set().pipelines[0].used, 3096u * 6u);
    // A second frame starts over.
    ASSERT_EQ(build(), 0u);
    EXPECT_EQ(set().pipelines[0].used, 3096u * 6u);
    // Below the capacity the count shows it: a frame of two sprites after the full one uses two.
    for (std::size_t i = 2; i < quads.size(); ++i) {
        quads[i]->setVisible(false);
    }
    ASSERT_EQ(build(), 0u);
    EXPECT_EQ(set().pipelines[0].used, 2u * 6u);
}

TEST_F(Batching, TilemapsAndMeshes) {
    camera();
    testing::FakeTexture* t = texture();
    SpriteSheet sheet;
    // Both frames are 16 x 16 on a 32 x 32 texture: frame a has u and v in 0..0.5, and frame b in
    // 0.5..1.
    const std::string text = R"({"texture": {"id": "t", "width": 32, "height": 32}, "sprites": {
        "a": {"textureFrame": [0, 0, 16, 16], "sourceSize": [16, 16], "sourceOffset": [0, 0], "pivot": [0, 0]},
        "b": {"textureFrame": [16, 16, 16, 16], "sourceSize": [16, 16], "sourceOffset": [0, 0], "pivot": [0, 0]}}})";
    ASSERT_EQ(sheet.loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size())), 0u);
    sheet.setTexture(t);
    auto* tilemap = make<TilemapComponent>(COMPONENT_TYPE_TILEMAP);
    tilemap->setSpriteSheet(&sheet);
    tilemap->setTileGridSize(2, 2);
    tilemap->setTileSize(16.0f, 16.0f);
    tilemap->setTextureTileSize(16.0f, 16.0f);
    for (int i = 0; i < 4; ++i) {
        // The tile value is i % 2, so column 0 holds sprite a and column 1 holds sprite b. Four
        // tiles of 6 vertices give 24.
        tilemap->setTile(i % 2, i / 2, static_cast<std::int16_t>(i % 2));
    }
    worldNode()->addComponent(tilemap);
    ASSERT_EQ(build(), 0u);
    ASSERT_EQ(set().batches.size(), 1u);
    EXPECT_EQ(set().batches[0].vertexCount, 24u);
    EXPECT_EQ(set().batches[0].uniformCount, 3u);
    // Tile (1, 0) is sprite b at (0.5, 0.5): its first vertex is (1, 0, 0.5, 1.0).
    const float* tile = vertex(6, 1);
    EXPECT_FLOAT_EQ(tile[0], 1.0f);
    EXPECT_FLOAT_EQ(tile[1], 0.0f);
    EXPECT_FLOAT_EQ(tile[2], 0.5f);
    EXPECT_FLOAT_EQ(tile[3], 1.0f);

    // -1 empties tile (0, 0), and 7 is past the sheet's two sprites, so only two tiles draw: 12
    // vertices.
    tilemap->setTile(0, 0, -1);
    tilemap->setTile(1, 1, 7); // beyond the sheet: skipped
    ASSERT_EQ(build(), 0u);
    EXPECT_EQ(set().batches[0].vertexCount, 12u);

    auto* mesh = make<MeshComponent>(COMPONENT_TYPE_MESH);
    // Each of the 3 vertices is 8 floats. The mesh goes to pipeline 2 and forms a second batch
    // after the tilemap's.
    const float triangle[3 * 8] = {0, 0, 1, 0, 0, 1, 0, 0, 10, 0, 1, 0, 0, 1, 1, 0, 0, 10, 1, 0, 0, 1, 0, 1};
    mesh->setTriangles(triangle, 3);
    worldNode()->addComponent(mesh);
    ASSERT_EQ(build(), 0u);
    ASSERT_EQ(set().batches.size(), 2u);
    EXPECT_EQ(set().batches[1].vertexCount, 3u);
    const float* meshVertex = vertex(1, 2);
    EXPECT_FLOAT_EQ(meshVertex[0], 10.0f);
    EXPECT_FLOAT_EQ(meshVertex[2], 0.0f);
    EXPECT_FLOAT_EQ(meshVertex[3], 1.0f);
    EXPECT_FLOAT_EQ(meshVertex[7], 1.0f);
    destroyWorld(); // before the sheet goes
}

// A mesh is culled by its stored bounds through the node's matrix, wherever they lie around the node.
TEST_F(Batching, MeshesCullByTheirStoredBounds) {
    CameraComponent* cam = camera();
    // Moving the camera to x = 800 puts its view at 800 ± 640, that is 160..1440.
    cam->node()->setLocalPosition(800.0f, 0.0f);
    cam->updateViewBounds();
    ASSERT_FLOAT_EQ(cam->viewBounds().minX, 160.0f);
    ASSERT_FLOAT_EQ(cam->viewBounds().maxX, 1440.0f);
    const struct {
        float left; // the triangle spans x left to left + 100 and y 0 to 50
        float nodeX;
        std::uint32_t vertices;
    } cases[] = {
        {100.0f, 0.0f, 3u},     // partly in view
        {1500.0f, 0.0f, 0u},    // wholly right of the view
        {-300.0f, 0.0f, 0u},    // wholly left of it
        {-1100.0f, 1200.0f, 3u}, // x 100-200 through the node's matrix
        {100.0f, 1400.0f, 0u},  // x 1500-1600
    };
    // The triangle's world x range is node x + left. 100..200 overlaps 160, 1500..1600 is right of
    // 1440, and -300..-200 is left of 160. -1100 + 1200 gives 100..200 again, which is in view.
    for (const auto& row : cases) {
        auto* mesh = make<MeshComponent>(COMPONENT_TYPE_MESH);
        const float l = row.left;
        const float triangle[3 * 8] = {l, 0, 1, 1, 1, 1, 0, 0, l + 100, 0, 1, 1, 1, 1, 1, 0, l, 50, 1, 1, 1, 1, 0, 1};
        mesh->setTriangles(triangle, 3);
        WorldNode* node = worldNode();
        node->setLocalPosition(row.nodeX, 0.0f);
        node->addComponent(mesh);
        ASSERT_EQ(build(), 0u);
        std::uint32_t vertices = 0;
        for (const gfx::DrawBatch& batch : set().batches) {
            vertices += batch.vertexCount;
        }
        EXPECT_EQ(vertices, row.vertices) << row.left << " on a node at " << row.nodeX;
        // Each row's node is removed and destroyed, so the next build sees only that row's mesh.
        g_world->root.removeChild(node);
        destroyWorldNodeTree(node);
    }
}

// Reads one pixel of the bound framebuffer.
std::uint32_t pixelAt(int x, int y) {
    std::uint8_t rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Packs red, green and blue into 0xRRGGBB and drops alpha. GL reads with y counted from the
    // bottom.
    return static_cast<std::uint32_t>(rgba[0]) << 16 | static_cast<std::uint32_t>(rgba[1]) << 8 | rgba[2];
}

TEST_F(Batching, RenderTargetCameraDrawsQuads) {
    RenderTargetResource target;
    const std::string json = R"({"width": 64, "height": 64})";
    ASSERT_EQ(target.loadFromMemory(json.data(), static_cast<std::uint32_t>(json.size())), 0u);
    // finishLoad creates the 64 x 64 GL target that the camera draws into.
    ASSERT_EQ(target.finishLoad(), 0u);
    gfx::Renderer renderer;
    ASSERT_EQ(renderer.initDefaultProgram((temporary_ + "/shaders").c_str(), temporary_.c_str()), 0u);

    auto* cam = make<CameraComponent>(COMPONENT_TYPE_CAMERA);
    cam->setRenderTarget(&target);
    cam->setClear(true, Color{0.0f, 0.0f, 1.0f, 1.0f});
    worldNode()->addComponent(cam);
    cam->updateViewBounds();
    // Both quads are 16 wide. The view is 64 units around the origin, so world x -16 is pixel 16
    // and world x 16 is pixel 48.
    TextureComponent* red = quad(-16.0f, 0.0f, 16.0f);
    red->setColor(Color{1.0f, 0.0f, 0.0f, 1.0f});
    // A quad sampling the target itself is skipped by that camera.
    TextureComponent* self = quad(16.0f, 0.0f, 16.0f);
    self->setTexture(&target);

    ASSERT_EQ(build(), 0u);
    // Only cameras targeting render targets are drawn. The target is bound again afterwards for
    // reading.
    renderer.drawCameras(*gfx::g_cameraList, gfx::SCREEN_RENDER_TARGET);
    target.renderTarget().bind();
    // The projection flips y for render targets: world (-16, 0) lands at pixel (16, 32).
    EXPECT_EQ(pixelAt(16, 32), 0xFF0000u);
    EXPECT_EQ(pixelAt(48, 32), 0x0000FFu);
    EXPECT_EQ(pixelAt(2, 2), 0x0000FFu);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    destroyWorld();
    gfx::destroyCameraList();
    target.unload();
    renderer.shutdown();
}

TEST_F(Batching, ClearStaysInsideTheViewport) {
    RenderTargetResource target;
    const std::string json = R"({"width": 64, "height": 64})";
    ASSERT_EQ(target.loadFromMemory(json.data(), static_cast<std::uint32_t>(json.size())), 0u);
    ASSERT_EQ(target.finishLoad(), 0u);
    gfx::Renderer renderer;
    auto* cam = make<CameraComponent>(COMPONENT_TYPE_CAMERA);
    cam->setRenderTarget(&target);
    // The camera covers pixels 32..64. The whole target is first painted green with scissoring
    // off, so that the left half shows what the clear left alone.
    cam->setViewport(0.5f, 0.0f, 0.5f, 1.0f);
    cam->setClear(true, Color{0.0f, 0.0f, 1.0f, 1.0f});
    worldNode()->addComponent(cam);
    target.renderTarget().bind();
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_EQ(build(), 0u);
    renderer.drawCameras(*gfx::g_cameraList, gfx::SCREEN_RENDER_TARGET);
    target.renderTarget().bind();
    // The left half keeps the green and the right half takes the camera's blue clear.
    EXPECT_EQ(pixelAt(16, 32), 0x00FF00u);
    EXPECT_EQ(pixelAt(48, 32), 0x0000FFu);
    // Without the clear flag the picture stays.
    cam->setClear(false, Color{1.0f, 0.0f, 0.0f, 1.0f});
    renderer.drawCameras(*gfx::g_cameraList, gfx::SCREEN_RENDER_TARGET);
    target.renderTarget().bind();
    EXPECT_EQ(pixelAt(48, 32), 0x0000FFu);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    destroyWorld();
    gfx::destroyCameraList();
    target.unload();
}

} // namespace
} // namespace dwen

namespace dwen {
namespace {

// Three lines "A" of a one-glyph font: glyph 8 x 8 at the left of a 16 x 8 page, line height 10.
TEST_F(Batching, LabelPassesAndLineCulling) {
    // The font line height is 10 and the glyph is 8 x 8. The page is 16 x 8 single-byte pixels
    // (128 bytes), with the glyph in its left half, so the glyph's u runs 0..0.5.
    ASSERT_EQ(registerLabelComponentFactory(zund::GlobalOrDefaultAllocator()), 0u);
    fontbake::DescriptionWriter writer;
    writer.common(10, 8);
    writer.chars({{'A', 0, 0, 8, 8, 0, 0, 8}});
    const fontbake::Bytes file = fontbake::fontFile(writer.bytes(), fontbake::whitePng(std::vector<std::uint8_t>(128, 255), 16, 8));
    FontResource font;
    ASSERT_EQ(font.loadFromMemory(file.data(), static_cast<std::uint32_t>(file.size())), 0u);
    ASSERT_EQ(font.finishLoad(), 0u);

    camera();
    auto* label = make<LabelComponent>(COMPONENT_TYPE_LABEL);
    // Labels start with the premultiply blend, so the shadow colour (0, 0, 0, 0.5) stays (0, 0, 0,
    // 0.5).
    EXPECT_EQ(label->blendPreset(), gfx::BLEND_PREMULTIPLY);
    label->setFontResource(&font);
    label->setText("A\nA\nA");
    label->topColor = {1.0f, 0.0f, 0.0f, 1.0f};
    label->bottomColor = {0.0f, 0.0f, 1.0f, 1.0f};
    label->shadow = true;
    label->shadowColor = {0.0f, 0.0f, 0.0f, 0.5f};
    label->shadowOffsetX = 1.0f;
    label->shadowOffsetY = -1.0f;
    WorldNode* node = worldNode();
    node->addComponent(label);

    ASSERT_EQ(build(), 0u);
    ASSERT_EQ(label->layout.lineCount, 3);
    // Three lines of 10 make a block 30 high, so centring puts the top at 15.
    EXPECT_EQ(label->layout.yOffset, 15) << "centred: 30 high";
    // Shadow pass then text pass, merged into one batch of the font page.
    ASSERT_EQ(set().batches.size(), 1u);
    // The shadow takes 3 glyphs * 6 = 18 vertices, then the text another 18, so vertex 18 is the
    // first text vertex.
    EXPECT_EQ(set().batches[0].vertexCount, 36u);
    EXPECT_EQ(set().batches[0].texture, &font.page());
    EXPECT_FALSE(label->isInView()) << "only sprite quads mark the drawn flag";
    const TextLayoutEntry& first = label->layout.entries[0];
    const float left = static_cast<float>(first.x);
    const float top = static_cast<float>(first.y + first.height);
    // Shadow top-left: moved by (1, -1), premultiplied shadow colour.
    const float shadow[8] = {left + 1, top - 1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f};
    // Text top-left red (top fraction 0), top-right u 0.5, bottom-left at fraction 8 / 10: (0.2, 0, 0.8).
    const float topLeft[8] = {left, top, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    const float topRight[8] = {left + 8, top, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    const float bottomLeft[8] = {left, top - 8, 0.0f, 1.0f, 0.2f, 0.0f, 0.8f, 1.0f};
    const struct {
        std::size_t index;
        const float* expected;
    } cases[] = {{0, shadow}, {18, topLeft}, {19, topRight}, {20, bottomLeft}};
    for (const auto& c : cases) {
        for (int i = 0; i < 8; ++i) {
            EXPECT_NEAR(vertex(c.index)[i], c.expected[i], 1e-5f) << "vertex " << c.index << " value " << i;
        }
    }

    // Lines of the layout span [15 - 10 (k + 1), 15 - 10 k) around the node; the view is y in [-360, 360].
    label->shadow = false;
    const struct {
        float nodeY;
        std::int32_t lineSpacing;
        std::uint32_t vertices;
        std::uint32_t firstLine;
    } culling[] = {
        {0.0f, 0, 18, 0},    // all three lines in view
        {360.0f, 0, 12, 1},  // line 0 above the view
        {380.0f, 0, 0, 0},   // entirely above: no vertex
        {-360.0f, 0, 12, 0}, // line 2 below the view
        {-390.0f, 0, 0, 0},  // entirely below
        {380.0f, -10, 18, 0} // a line step of 0 turns culling off
    };
    for (const auto& c : culling) {
        node->setLocalPosition(0.0f, c.nodeY);
        // dirty is set only when the spacing changes, so the layout is rebuilt only when it needs
        // to be.
        if (label->layout.lineSpacing != c.lineSpacing) {
            label->layout.lineSpacing = c.lineSpacing;
            label->layout.dirty = true;
        }
        ASSERT_EQ(build(), 0u);
        const std::uint32_t written = set().batches.empty() ? 0 : set().batches[0].vertexCount;
        EXPECT_EQ(written, c.vertices) << "node y " << c.nodeY;
        // For the culled rows, the first drawn vertex must sit at the top of the first visible
        // line's glyph, offset by the node's y.
        if (c.vertices != 0 && c.lineSpacing == 0) {
            const TextLayoutEntry& glyph = label->layout.entries[label->layout.lines[c.firstLine].firstEntry];
            EXPECT_FLOAT_EQ(vertex(0)[1], c.nodeY + static_cast<float>(glyph.y + glyph.height)) << "node y " << c.nodeY;
        }
    }
    // The font is detached before it is unloaded, so the label holds no pointer to an unloaded
    // font.
    label->setFontResource(nullptr);
    EXPECT_EQ(font.unload(), 0u);
}

// "A" then a sprite-valued variable: the text batch on the page, then the sprite's quad at the inline
// entry through the node's matrix, in the label's blend; the label's drawn flag stays clear.
TEST_F(Batching, LabelInlineSprite) {
    ASSERT_EQ(registerLabelComponentFactory(zund::GlobalOrDefaultAllocator()), 0u);
    // Text variables are created before any label resolves its variable segment.
    createTextVariables();
    fontbake::DescriptionWriter writer;
    writer.common(10, 8);
    writer.chars({{'A', 0, 0, 8, 8, 0, 0, 8}});
    const fontbake::Bytes file = fontbake::fontFile(writer.bytes(), fontbake::whitePng(std::vector<std::uint8_t>(64, 255), 8, 8));
    FontResource font;
    ASSERT_EQ(font.loadFromMemory(file.data(), static_cast<std::uint32_t>(file.size())), 0u);
    ASSERT_EQ(font.finishLoad(), 0u);
    SpriteResource sprite;
    // The 16 x 12 frame with pivot 0 sets the inline image's size. No texture by that id is loaded
    // here.
    const std::string json = R"({"textureId": "tex", "textureFrame": [0, 0, 16, 12], "pivot": [0, 0]})";
    ASSERT_EQ(sprite.loadFromMemory(json.data(), static_cast<std::uint32_t>(json.size())), 0u);

    camera();
    auto* label = make<LabelComponent>(COMPONENT_TYPE_LABEL);
    label->setFontResource(&font);
    ExplodedStringPart literal;
    literal.text = "A";
    ExplodedStringPart variable;
    variable.kind = ExplodedStringPart::Variable;
    variable.text = "icon";
    // The literal and variable segments replace the label's text. Binding the local variable to
    // the sprite resource produces one inline sprite record.
    label->segments = {literal, variable};
    label->setLocalVariable(String("icon"), TextVariableValue::fromResource(&sprite));
    ASSERT_EQ(label->inlineSprites().size(), 1u) << "the sprite resource's frame feeds the record";
    EXPECT_EQ(label->inlineSprites()[0].metrics.width, 16);
    EXPECT_EQ(label->inlineSprites()[0].metrics.height, 12);
    WorldNode* node = worldNode();
    node->setLocalPosition(100.0f, 50.0f);
    node->addComponent(label);

    ASSERT_EQ(build(), 0u);
    // Text and sprite use different textures, the font page and the white texture, so they form
    // two batches of 6 vertices. The sprite batch uses the label's premultiply blend.
    ASSERT_EQ(set().batches.size(), 2u);
    EXPECT_EQ(set().batches[0].vertexCount, 6u);
    EXPECT_EQ(set().batches[0].texture, &font.page());
    EXPECT_EQ(set().batches[1].vertexCount, 6u);
    EXPECT_EQ(set().batches[1].texture, &gfx::s_whiteTexture) << "a sprite without a loaded texture draws white";
    EXPECT_EQ(set().batches[1].blendState, &gfx::g_spriteBatcher->blendPresets[gfx::BLEND_PREMULTIPLY]);
    EXPECT_FALSE(label->isInView());
    const TextLayoutEntry* image = nullptr;
    // The scan keeps the last entry whose inlineImage is set.
    for (const TextLayoutEntry& entry : label->layout.entries) {
        image = entry.inlineImage >= 0 ? &entry : image;
    }
    ASSERT_NE(image, nullptr);
    // C2 = node (entry x, entry y + h).
    EXPECT_FLOAT_EQ(vertex(6)[0], 100.0f + static_cast<float>(image->x));
    // Vertex 6 is the sprite's first vertex: node x plus entry x, and node y plus entry y plus the
    // height of 12.
    EXPECT_FLOAT_EQ(vertex(6)[1], 50.0f + static_cast<float>(image->y) + 12.0f);

    // Without the variable the image is not drawn.
    label->localVariables.clear();
    // With the variable cleared and the label told, the inline sprite goes, and only the text
    // batch remains.
    label->onTextVariablesChanged();
    ASSERT_EQ(build(), 0u);
    EXPECT_EQ(set().batches.size(), 1u);

    label->setFontResource(nullptr);
    // The variables are cleared and destroyed before the font is unloaded. unload then reports 0.
    g_textVariables->clear();
    destroyTextVariables();
    EXPECT_EQ(font.unload(), 0u);
}

} // namespace
} // namespace dwen
