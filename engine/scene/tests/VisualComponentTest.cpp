/*
 * Tests the sprite, animated sprite, texture, tilemap and mesh component kinds on the shared
 * VisualTest fixture. They cover object types, activation notices, draw-list order and indexes,
 * layer and colour, sampler sharing, sprite quads, animation stepping, and tilemap and mesh
 * geometry. CountingVisual records the notifications the base class sends. The Animations fixture
 * owns sprite sheets and animation resources built from JSON in memory and keeps them alive until
 * the world is gone.
 */
#include "engine/resources/SpriteResources.h"
#include "engine/scene/AnimatedSpriteComponent.h"
#include "engine/scene/MeshComponent.h"
#include "engine/scene/SpriteComponent.h"
#include "engine/scene/TextureComponent.h"
#include "engine/scene/TilemapComponent.h"
#include "engine/scene/tests/VisualFixture.h"

#include <string>

namespace dwen {
namespace {

using testing::FakeTexture;

// A visual kind that counts its notifications.
class CountingVisual final : public VisualComponent {
public:
    // Built as the sprite kind, but size and hit testing give fixed answers, so only the
    // notification paths matter.
    CountingVisual() : VisualComponent(COMPONENT_TYPE_SPRITE) {}
    void getSize(float* w, float* h) const override { *w = *h = 0.0f; }
    bool containsPoint(float, float) const override { return false; }
    void onActiveChanged(bool active) override { activeChanges.push_back(active); }
    // Counts and then calls the base, so the real world z-index update and any draw-list move
    // still happen.
    void updateWorldZIndex() override {
        ++zUpdates;
        VisualComponent::updateWorldZIndex();
    }
    std::vector<bool> activeChanges;
    int zUpdates = 0;
};

class VisualComponents : public testing::VisualTest {};

// number ties each BASE_OBJECT_TYPE to a fixed integer, so reordering that enum fails here. It
// also labels which case failed.
TEST_F(VisualComponents, KindsAnswerTheirTypes) {
    const struct {
        COMPONENT_TYPE kind;
        BASE_OBJECT_TYPE type;
        int number;
    } cases[] = {
        {COMPONENT_TYPE_SPRITE, BASE_OBJECT_TYPE::SPRITE_COMPONENT, 19},
        {COMPONENT_TYPE_ANIMATED_SPRITE, BASE_OBJECT_TYPE::ANIMATED_SPRITE, 6},
        {COMPONENT_TYPE_TEXTURE, BASE_OBJECT_TYPE::TEXTURE_COMPONENT, 18},
        {COMPONENT_TYPE_TILEMAP, BASE_OBJECT_TYPE::TILEMAP, 16},
        {COMPONENT_TYPE_MESH, BASE_OBJECT_TYPE::MESH, 11},
    };
    for (const auto& c : cases) {
        Component* component = createComponent(c.kind);
        ASSERT_NE(component, nullptr) << c.number;
        EXPECT_EQ(component->getType(), c.type);
        EXPECT_EQ(static_cast<int>(component->getType()), c.number);
        EXPECT_TRUE(component->isKindOf(BASE_OBJECT_TYPE::VISUAL_COMPONENT));
        EXPECT_EQ(component->kind(), c.kind);
        component->destroyScriptObject();
        delete component;
    }
}

// Adding the component to a node in the world activates it once and puts it on the draw list.
// setEnabled(true) on an enabled component sends no active notice but still updates the z-index.
// setEnabled(false) sends false, and removal takes the component off the draw list.
TEST_F(VisualComponents, ActivationAndEnableNotifications) {
    auto* visual = new CountingVisual();
    ASSERT_EQ(visual->createScriptObject(), 0u);
    WorldNode* node = worldNode();
    ASSERT_EQ(node->addComponent(visual), 0u);
    EXPECT_EQ(visual->activeChanges, std::vector<bool>{true});
    EXPECT_TRUE(visual->isRunning());
    EXPECT_EQ(drawList().size(), 1u);
    const int before = visual->zUpdates;
    visual->setEnabled(true);
    EXPECT_EQ(visual->activeChanges.size(), 1u);
    EXPECT_EQ(visual->zUpdates, before + 1);
    visual->setEnabled(false);
    EXPECT_EQ(visual->activeChanges, (std::vector<bool>{true, false}));
    node->removeComponent(visual);
    EXPECT_EQ(drawList().size(), 0u);
    visual->destroyScriptObject();
    delete visual;
}

TEST_F(VisualComponents, DrawOrderOnStartAndStop) {
    FakeTexture* low = texture();
    FakeTexture* high = texture();
    // Swaps so that `high` has the higher texture address, which the expected order below treats
    // as the greater key.
    if (&low->getTexture() > &high->getTexture()) {
        std::swap(low, high);
    }
    WorldNode* node = worldNode();
    auto textured = [&](FakeTexture* t) {
        auto* c = make<TextureComponent>(COMPONENT_TYPE_TEXTURE);
        c->setTexture(t);
        node->addComponent(c);
        return static_cast<VisualComponent*>(c);
    };
    VisualComponent* tilemap = make<TilemapComponent>(COMPONENT_TYPE_TILEMAP);
    node->addComponent(tilemap);
    VisualComponent* a = textured(low);
    VisualComponent* b = textured(low);
    VisualComponent* c = textured(high);
    VisualComponent* mesh = make<MeshComponent>(COMPONENT_TYPE_MESH);
    node->addComponent(mesh);
    // Greater texture key first, equal keys in start order, key-less kinds last.
    const std::vector<VisualComponent*> expected{c, a, b, tilemap, mesh};
    ASSERT_EQ(std::vector<VisualComponent*>(drawList().begin(), drawList().end()), expected);
    // Each entry's drawListIndex must equal its slot, and removing `a` must shift later entries
    // down, moving b from 2 to 1.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(drawList()[static_cast<std::size_t>(i)]->drawListIndex(), i);
    }
    node->removeComponent(a);
    ASSERT_EQ(drawList().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(drawList()[static_cast<std::size_t>(i)]->drawListIndex(), i);
    }
    EXPECT_EQ(b->drawListIndex(), 1);
    // A lower world z-index moves a component in front of all.
    mesh->setLayer(-1);
    EXPECT_EQ(drawList()[0], mesh);
    EXPECT_EQ(c->drawListIndex(), 1);
    // `a` was removed from its node earlier, so the test frees it itself.
    a->destroyScriptObject();
    delete a;
}

// The node's z-index 4 passes to the sprite's world z. setWorldZIndex(10) solves back for the
// layer, 10 − 4 = 6. Alpha multiplies down the tree: node 0.5 × sprite 0.8 = 0.4, while color()
// keeps the sprite's own 0.8.
TEST_F(VisualComponents, LayerColourAndSampling) {
    WorldNode* node = worldNode();
    node->setZIndex(4);
    node->updateWorldZIndex();
    node->setColor(Color{1.0f, 1.0f, 1.0f, 0.5f});
    node->updateWorldColor();
    auto* sprite = make<SpriteComponent>(COMPONENT_TYPE_SPRITE);
    node->addComponent(sprite);
    EXPECT_EQ(sprite->worldZIndex(), 4);
    sprite->setWorldZIndex(10);
    EXPECT_EQ(sprite->layer(), 6);
    EXPECT_EQ(sprite->worldZIndex(), 10);

    sprite->setColorChannel(3, 0.8f);
    EXPECT_FLOAT_EQ(sprite->worldColor().a, 0.4f);
    EXPECT_FLOAT_EQ(sprite->color().a, 0.8f);

    sprite->setSamplerState(0, 1, gfx::SAMPLING_WRAP_CLAMP_TO_EDGE, gfx::SAMPLING_WRAP_MIRROR_REPEAT);
    // Filter arguments 0 and 1 come out as GL_NEAREST for minification and GL_LINEAR for
    // magnification.
    ASSERT_NE(sprite->samplerState(), nullptr);
    EXPECT_EQ(sprite->samplerState()->minFilter, static_cast<GLenum>(GL_NEAREST));
    EXPECT_EQ(sprite->samplerState()->magFilter, static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(sprite->samplerState()->wrapS, static_cast<GLenum>(GL_REPEAT));
    EXPECT_EQ(sprite->samplerState()->wrapT, static_cast<GLenum>(GL_MIRRORED_REPEAT));
    // Equal settings share one record.
    auto* other = make<SpriteComponent>(COMPONENT_TYPE_SPRITE);
    other->setSamplerState(0, 1, gfx::SAMPLING_WRAP_REPEAT, gfx::SAMPLING_WRAP_MIRROR_REPEAT);
    EXPECT_EQ(other->samplerState(), sprite->samplerState());
    other->destroyScriptObject();
    delete other;

    // −1, 7 and 1000 all fall back to BLEND_MODULATE, while 6 maps to BLEND_MULTIPLY.
    for (const int preset : {-1, 7, 1000}) {
        EXPECT_EQ(blendPresetIndex(preset), gfx::BLEND_MODULATE) << preset;
    }
    EXPECT_EQ(blendPresetIndex(6), gfx::BLEND_MULTIPLY);
    EXPECT_TRUE(sprite->isVisible());
    // Visibility follows the node: hiding the node hides the sprite though the sprite was not
    // touched.
    node->setVisible(false);
    EXPECT_FALSE(sprite->isVisible());
}

TEST_F(VisualComponents, SpriteQuadOffsetsFlipsAndSize) {
    SpriteQuad quad;
    SpriteFrame frame = computeSpriteFrame({0, 0, 64, 32, 32, 16, 64, 32, 0, 0}, 128, 64);
    quad.setFrame(frame);
    EXPECT_FLOAT_EQ(quad.frame().originX, -32.0f);
    EXPECT_FLOAT_EQ(quad.frame().originY, -16.0f);
    // A horizontal flip swaps the horizontal texture coordinates to left 0.5 and right 0 and
    // leaves originX alone. Flipping to true again does not swap them back.
    quad.setFlipHorizontal(true);
    EXPECT_FLOAT_EQ(quad.frame().originX, -32.0f);
    EXPECT_FLOAT_EQ(quad.frame().left, 0.5f);
    EXPECT_FLOAT_EQ(quad.frame().right, 0.0f);
    quad.setFlipHorizontal(true);
    EXPECT_FLOAT_EQ(quad.frame().left, 0.5f);
    // A new frame keeps the flip.
    quad.setFrame(frame);
    EXPECT_FLOAT_EQ(quad.frame().left, 0.5f);
    quad.setFlipHorizontal(false);

    frame.scaleX = 2.0f;
    frame.scaleY = 2.0f;
    quad.setFrame(frame);
    // With scale 2, setSize(128, 64) stores 64 × 32 in the frame. SpriteComponent::getSize scales
    // that back to 128 × 64.
    quad.setSize(128.0f, 64.0f);
    EXPECT_FLOAT_EQ(quad.frame().w, 64.0f);
    EXPECT_FLOAT_EQ(quad.frame().h, 32.0f);
    SpriteComponent sprite;
    sprite.quad().setFrame(quad.frame());
    float w = 0.0f;
    float h = 0.0f;
    sprite.getSize(&w, &h);
    EXPECT_FLOAT_EQ(w, 128.0f);
    EXPECT_FLOAT_EQ(h, 64.0f);

    // reset returns the quad to its defaults: pivot 0.5 and zero width.
    quad.reset();
    EXPECT_FLOAT_EQ(quad.frame().pivotX, 0.5f);
    EXPECT_FLOAT_EQ(quad.frame().w, 0.0f);
}

// An animation of `count` frames of `seconds` each on sprites "a", "b", "c" ... of a sheet made in code.
std::string animationJson(int count, int milliseconds) {
    // Each entry is [milliseconds, "letter"] with the letter 'a' + i, and commas go only between
    // entries.
    std::string text = R"({"sprite_sheet": "s", "frames": [)";
    for (int i = 0; i < count; ++i) {
        text += std::string(i ? "," : "") + "[" + std::to_string(milliseconds) + ", \"" + char('a' + i) + "\"]";
    }
    return text + "]}";
}

class Animations : public testing::VisualTest {
protected:
    // Resources are kept in animations_ so their pointers stay valid until TearDown. A failed load
    // is reported through EXPECT, but the pointer is still returned.
    SpriteAnimationResource* animation(int count, int milliseconds) {
        animations_.push_back(std::make_unique<SpriteAnimationResource>());
        const std::string text = animationJson(count, milliseconds);
        EXPECT_EQ(animations_.back()->loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size())), 0u);
        return animations_.back().get();
    }
    void TearDown() override {
        // The components release their animations first.
        destroyWorld();
        animations_.clear();
        sheets_.clear();
        testing::VisualTest::TearDown();
    }
    // The sheet describes a 128 × 64 texture holding three 32 × 32 sprites a, b and c side by
    // side, each with pivot [16, 16]. setTexture attaches the fake texture after loading.
    SpriteSheet* sheet(FakeTexture* t) {
        sheets_.push_back(std::make_unique<SpriteSheet>());
        const std::string text = R"({"texture": {"id": "t", "width": 128, "height": 64}, "sprites": {
            "a": {"textureFrame": [0, 0, 32, 32], "sourceSize": [32, 32], "sourceOffset": [0, 0], "pivot": [16, 16]},
            "b": {"textureFrame": [32, 0, 32, 32], "sourceSize": [32, 32], "sourceOffset": [0, 0], "pivot": [16, 16]},
            "c": {"textureFrame": [64, 0, 32, 32], "sourceSize": [32, 32], "sourceOffset": [0, 0], "pivot": [16, 16]}}})";
        EXPECT_EQ(sheets_.back()->loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size())), 0u);
        sheets_.back()->setTexture(t);
        return sheets_.back().get();
    }
    std::vector<std::unique_ptr<SpriteAnimationResource>> animations_;
    std::vector<std::unique_ptr<SpriteSheet>> sheets_;
};

TEST_F(Animations, AdvanceLoopsClampsAndFinishes) {
    // Three 0.1 s frames make a 0.3 s cycle. Looped, 0.35 wraps to 0.05 into frame 0. Unlooped,
    // 0.35 clamps to frame 2 at 0.1 and finishes. Unlooped −0.5 stops at frame 0 with time −0.1
    // and finishes. Looped −0.05 stays in frame 0, while −0.15 steps back into frame 2, both at
    // time −0.05.
    const struct {
        bool looped;
        float dt;
        std::uint32_t frame;
        float time;
        bool finished;
    } cases[] = {
        {true, 0.35f, 0, 0.05f, false},
        {false, 0.35f, 2, 0.1f, true},
        {false, -0.5f, 0, -0.1f, true},
        {true, -0.05f, 0, -0.05f, false},
        {true, -0.15f, 2, -0.05f, false},
        // 1000.05 = 3333 passes of 0.3 + 0.15.
        {true, 1000.05f, 1, 0.05f, false},
    };
    SpriteAnimationResource* anim = animation(3, 100);
    ASSERT_EQ(anim->bindFrames(sheet(texture())), 0u);
    for (const auto& c : cases) {
        SpriteAnimationState state;
        state.animation = anim;
        state.looped = c.looped;
        state.advance(c.dt);
        EXPECT_EQ(state.frameIndex, c.frame) << c.dt << " looped " << c.looped;
        EXPECT_NEAR(state.time, c.time, 1e-3) << c.dt << " looped " << c.looped;
        EXPECT_EQ(state.isFinished(), c.finished) << c.dt << " looped " << c.looped;
        // In every case the quad ends on the chosen frame's texture coordinates, so advance also
        // applies the frame.
        EXPECT_FLOAT_EQ(state.quad.frame().left, anim->frames()[c.frame].frame->left);
    }
}

// A zero-frame animation neither finishes nor moves time, and applyCurrentFrame leaves the quad at
// its reset defaults.
TEST_F(Animations, DegenerateTablesNeitherOverrunNorHang) {
    SpriteAnimationState state;
    state.animation = animation(0, 100);
    state.advance(1.0f);
    EXPECT_FALSE(state.isFinished());
    EXPECT_FLOAT_EQ(state.time, 0.0f);
    state.applyCurrentFrame();
    EXPECT_FLOAT_EQ(state.quad.frame().pivotX, 0.5f); // reset quad

    // Frames of 0 ms give a 0 s cycle. The checks require only that advance returns, forward and
    // backward, with the index still below 3.
    state.animation = animation(3, 0);
    state.looped = true;
    state.advance(0.5f);
    EXPECT_LT(state.frameIndex, 3u);
    state.advance(-0.5f);
    EXPECT_LT(state.frameIndex, 3u);

    // A shorter table after the index moved on: clamped to its last frame.
    state.animation = animation(3, 100);
    state.looped = false;
    state.frameIndex = 2;
    state.animation = animation(1, 100);
    state.applyCurrentFrame();
    // The one-frame table's last index is 0, so the stored 2 is clamped there and a small advance
    // keeps it.
    EXPECT_EQ(state.frameIndex, 0u);
    state.advance(0.01f);
    EXPECT_EQ(state.frameIndex, 0u);
}

TEST_F(Animations, SameSheetTextureKeepsTheDrawListPlace) {
    // Both sheets point at one FakeTexture, so animations bound to either share a draw key.
    FakeTexture* shared = texture();
    SpriteSheet* sheetA = sheet(shared);
    SpriteSheet* sheetB = sheet(shared);
    SpriteAnimationResource* first = animation(2, 100);
    SpriteAnimationResource* second = animation(3, 100);
    ASSERT_EQ(first->bindFrames(sheetA), 0u);
    ASSERT_EQ(second->bindFrames(sheetB), 0u);
    WorldNode* node = worldNode();
    auto* animated = make<AnimatedSpriteComponent>(COMPONENT_TYPE_ANIMATED_SPRITE);
    animated->setAnimation(first);
    node->addComponent(animated);
    auto* plain = make<AnimatedSpriteComponent>(COMPONENT_TYPE_ANIMATED_SPRITE);
    plain->setAnimation(first);
    node->addComponent(plain);
    ASSERT_EQ(animated->drawListIndex(), 0);
    // Same texture: no move (an equal key would otherwise move it behind `plain`).
    animated->setAnimation(second);
    EXPECT_EQ(animated->drawListIndex(), 0);
    EXPECT_EQ(plain->drawListIndex(), 1);
    // Without an animation the key is null: it moves behind.
    animated->setAnimation(nullptr);
    EXPECT_EQ(animated->drawListIndex(), 1);

    // The update advances running, auto-updated sprites only.
    plain->setAutoUpdate(false);
    animated->setAnimation(second);
    // advanceAnimatedSprites walks the pool. 0.15 s moves animated into frame 1 of its 0.1 s
    // frames, while plain, with auto-update off, stays at 0. After animated is disabled, a further
    // 0.1 s leaves it at frame 1.
    advanceAnimatedSprites(*animatedSpritePool(), 0.15f);
    EXPECT_EQ(animated->state().frameIndex, 1u);
    EXPECT_EQ(plain->state().frameIndex, 0u);
    animated->setEnabled(false);
    advanceAnimatedSprites(*animatedSpritePool(), 0.1f);
    EXPECT_EQ(animated->state().frameIndex, 1u);
}

// Resizing the grid keeps each cell at its column and row. A 3 × 2 grid filled 0..5 shrinks to 2 ×
// 2 as 0, 1, 3, 4, then grows to 4 × 3 with new cells set to −1. The size is grid times tile: 4 ×
// 16 = 64 by 3 × 8 = 24.
TEST_F(VisualComponents, TilemapGridAndMeshTable) {
    auto* tilemap = make<TilemapComponent>(COMPONENT_TYPE_TILEMAP);
    tilemap->setTileGridSize(3, 2);
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            tilemap->setTile(c, r, static_cast<std::int16_t>(r * 3 + c));
        }
    }
    tilemap->setTileGridSize(2, 2);
    EXPECT_EQ(std::vector<std::int16_t>(tilemap->tiles().begin(), tilemap->tiles().end()),
              (std::vector<std::int16_t>{0, 1, 3, 4}));
    tilemap->setTileGridSize(4, 3);
    EXPECT_EQ(std::vector<std::int16_t>(tilemap->tiles().begin(), tilemap->tiles().end()),
              (std::vector<std::int16_t>{0, 1, -1, -1, 3, 4, -1, -1, -1, -1, -1, -1}));
    tilemap->setTileSize(16.0f, 8.0f);
    float w = 0.0f;
    float h = 0.0f;
    tilemap->getSize(&w, &h);
    EXPECT_FLOAT_EQ(w, 64.0f);
    EXPECT_FLOAT_EQ(h, 24.0f);

    WorldNode* node = worldNode();
    node->addComponent(tilemap);
    // With 16 × 8 tiles, (17, 9) falls in column 1 and row 1, tile 4, a hit. (33, 1) falls in
    // column 2 of row 0, which holds −1, so it is not a hit.
    EXPECT_TRUE(tilemap->containsPoint(17.0f, 9.0f));  // cell (1, 1) = 4
    EXPECT_FALSE(tilemap->containsPoint(33.0f, 1.0f)); // cell (2, 0) = -1

    auto* mesh = make<MeshComponent>(COMPONENT_TYPE_MESH);
    node->addComponent(mesh);
    // Both components sit on the same node, yet the Lua object's worldNode field is nil for the
    // mesh and a table for the tilemap.
    lua_State* L = state_;
    mesh->luaValue().push(L);
    lua_getfield(L, -1, "worldNode");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 2);
    tilemap->luaValue().push(L);
    lua_getfield(L, -1, "worldNode");
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pop(L, 2);

    const float triangle[3 * 8] = {-10, -5, 1, 1, 1, 1, 0, 0, 20, -5, 1, 1, 1, 1, 1, 0, 0, 7.5f, 1, 1, 1, 1, 0, 1};
    // The count passed is 3 and triangleCount reads 1, so setTriangles takes a vertex count, three
    // eight-float vertices per triangle.
    mesh->setTriangles(triangle, 3);
    EXPECT_EQ(mesh->triangleCount(), 1);
    mesh->getSize(&w, &h);
    EXPECT_FLOAT_EQ(w, 30.0f);
    EXPECT_FLOAT_EQ(h, 12.0f);
}

} // namespace
} // namespace dwen
