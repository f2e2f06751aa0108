/*
 * Exercises loading scene files from memory. Helper functions build the JSON for nodes, components
 * and whole files, load() parses it and finishes the load, and instantiate() makes detached node
 * trees from the stored descriptions. Each test then checks node and component values, the Lua
 * tables built from script properties, or the result code a malformed file produces. The SceneLoad
 * fixture registers the script, camera and description factories and defines the Lua tables Probe
 * and Holder that scripts name. SceneResourceKinds adds a resource manager holding one ready
 * resource of each kind. Trees are destroyed by the tests, and the scene is unloaded after each
 * use.
 */
#include "engine/scene/AnimatedSpriteComponent.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/LabelComponent.h"
#include "engine/scene/MeshComponent.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScriptComponent.h"
#include "engine/scene/TextureComponent.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/SpriteResources.h"
#include "engine/resources/TextureResourceFactories.h"
#include "engine/resources/text/FontResource.h"
#include "engine/scene/animation/SceneAnimation.h"
#include "engine/scene/tests/VisualFixture.h"

#include <lua.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

namespace dwen {
namespace {

// A node object with the given members spliced in (they override nothing: callers add keys, or pass a
// whole "components"/"children" pair).
std::string Node(const std::string& id, const std::string& scriptType, const std::string& properties,
                 const std::string& components = "[]", const std::string& children = "[]") {
    // Every node gets the same transform (5 and 7 are read back as m[2] and m[5]), z-index 3,
    // category 2 and green 0.5, and the id doubles as the name. Link properties refer to nodes and
    // components by these ids.
    return R"({"id": ")" + id + R"(", "scriptType": ")" + scriptType + R"(", "properties": )" + properties +
           R"(, "name": ")" + id + R"(", "transform": [1, 0, 5, 0, 1, 7], "enabled": true, "zIndex": 3,
  "category": 2, "visible": true, "color": [1, 0.5, 1, 1], "components": )" +
           components + R"(, "children": )" + children + "}";
}

// A script component whose script type is Probe, the table defined in SetUp.
std::string Script(const std::string& id, const std::string& properties = "{}") {
    return R"({"id": ")" + id + R"(", "type": "ScriptComponent", "scriptType": "Probe", "properties": )" +
           properties + R"(, "enabled": true})";
}

// screenKeys are the camera's last keys, so cases can drop targetScreen or add renderTarget. Order
// 4 and the full category mask are read back in the camera test.
std::string Camera(const std::string& screenKeys) {
    return R"({"id": "cam", "type": "CameraComponent", "scriptType": "CameraComponent", "properties": {},
  "enabled": true, "viewportRect": [0, 0, 1, 1], "order": 4, "clearScreen": true, "clearColor": [0, 0, 1, 1],
  "categoryMask": 4294967295, )" +
           screenKeys + "}";
}

// A visual component of `type` with the shared keys and `tail` (its own keys).
std::string Visual(const std::string& type, int blendMode, const std::string& tail) {
    // The blend mode and the kind-specific tail follow the shared keys. Filter mode 1 and layer 2
    // are checked after instantiation.
    return R"({"id": "v", "type": ")" + type + R"(", "scriptType": ")" + type + R"(", "properties": {},
  "enabled": true, "minFilterMode": 1, "magFilterMode": 0, "visible": true, "color": [1, 1, 1, 0.5], "layer": 2,
  "blendMode": )" + std::to_string(blendMode) + ", " + tail + "}";
}

// Size 40 x 20, pivot 0.25, UV offset 0.5 and repeat 2 give the left, right and offset values the
// VisualKinds test reads back.
constexpr const char* kTextureKeys = R"("horizontalWrapMode": 1, "verticalWrapMode": 0, "textureId": "",
  "size": [40, 20], "pivot": [0.25, 0.25], "uvOffset": [0.5, 0], "uvRepeat": [2, 1])";
// Has no wrap-mode keys, which is why a texture built with these keys is refused.
constexpr const char* kSpriteKeys = R"("spriteId": "", "size": [16, 8], "hFlip": true, "vFlip": false)";

std::string File(const std::string& root) { return R"({"rootWorldNode": )" + root + "}"; }

class SceneLoad : public testing::VisualTest {
protected:
    void SetUp() override {
        VisualTest::SetUp();
        ASSERT_EQ(registerScriptComponentFactory(), 0u);
        ASSERT_EQ(registerCameraComponentFactory(), 0u);
        ASSERT_EQ(registerComponentDescriptionFactories(), 0u);
        // Probe gets __index so it can act as a script class. Holder is a plain table that a
        // scriptTypeVariable property can name.
        ASSERT_EQ(luaL_dostring(state_, "Probe = {} Probe.__index = Probe Holder = {}"), 0);
    }
    void TearDown() override {
        // Unloading here frees the descriptions even when a test stops early on a failed ASSERT.
        scene_.unload();
        VisualTest::TearDown();
    }

    // finishLoad runs only after the parse succeeds. The first nonzero code is returned.
    zund::Result load(const std::string& text) {
        const zund::Result result = scene_.loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size()));
        return result != 0 ? result : scene_.finishLoad();
    }
    // Runs `return <expression>` with `t` set to the table and gives tostring of the value.
    std::string eval(const LuaValue& table, const char* expression) {
        // Every result goes through tostring so tests compare strings. On error the message is
        // returned wrapped in "<error ...>", and each path pops its one value so the stack stays
        // balanced.
        lua::setGlobal(state_, "t", table);
        const std::string chunk = std::string("return tostring(") + expression + ")";
        if (luaL_dostring(state_, chunk.c_str()) != 0) {
            std::string error = lua_tostring(state_, -1);
            lua_pop(state_, 1);
            return "<error " + error + ">";
        }
        std::string value = lua_tostring(state_, -1);
        lua_pop(state_, 1);
        return value;
    }

    Scene scene_;
};

TEST_F(SceneLoad, SingleNodeIsDetachedWithItsValues) {
    ASSERT_EQ(load(File(Node("root", "WorldNode", "{}"))), 0u);
    ASSERT_EQ(scene_.descriptions().size(), 1u);
    WorldNode* root = nullptr;
    // The instance is detached; it is not under the world root.
    ASSERT_EQ(scene_.instantiate(&root), 0u);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_EQ(root->firstChild(), nullptr);
    EXPECT_TRUE(root->components().empty());
    EXPECT_STREQ(root->name().getString(), "root");
    EXPECT_EQ(root->zIndex(), 3);
    EXPECT_EQ(root->category(), 2);
    EXPECT_FLOAT_EQ(root->localMatrix().m[2], 5.0f);
    EXPECT_FLOAT_EQ(root->localMatrix().m[5], 7.0f);
    EXPECT_FLOAT_EQ(root->color().g, 0.5f);
    // A detached tree is the test's to destroy.
    EXPECT_EQ(destroyWorldNodeTree(root), 0u);
}

TEST_F(SceneLoad, BadFilesFailWithTheirCode) {
    const std::string child = Node("child", "WorldNode", "{}");
    std::string noChildren = Node("root", "WorldNode", "{}");
    // Removes the children key from the node to make a file with a node that has none.
    noChildren.erase(noChildren.find(R"(, "children": [])"), std::strlen(R"(, "children": [])"));
    std::string badZ = Node("root", "WorldNode", "{}");
    // Swaps the 11 characters of the z-index entry for 3.5, a number that is not an integer.
    badZ.replace(badZ.find(R"("zIndex": 3)"), 11, R"("zIndex": 3.5)");
    std::string deep = Node("leaf", "WorldNode", "{}");
    // Nests kSceneMaxDepth + 2 levels of nodes around the leaf, past the limit.
    for (int level = 0; level < kSceneMaxDepth + 2; ++level) {
        deep = Node("n", "WorldNode", "{}", "[]", "[" + deep + "]");
    }
    std::string deepProperty = "1";
    for (int level = 0; level < kSceneMaxDepth + 2; ++level) {
        deepProperty = R"({"a": )" + deepProperty + "}";
    }
    std::string negativeMask = File(Node("root", "WorldNode", "{}", "[" + Camera(R"("targetScreen": 0)") + "]"));
    // Replaces the 10-digit mask with -1.
    negativeMask.replace(negativeMask.find("4294967295"), 10, "-1");
    const struct {
        const char* what;
        std::string text;
        zund::Result code;
    } cases[] = {
        {"not JSON", R"({"rootWorldNode": {)", 0x8064000c},
        {"empty file", "", 0x8064000c},
        {"no root", R"({"root": {}})", 0x8064000d},
        {"root not an object", R"({"rootWorldNode": []})", 0x8064000e},
        {"no children key", File(noChildren), 0x8064000d},
        {"z-index not an integer", File(badZ), 0x8064000e},
        {"child not an object", File(Node("root", "WorldNode", "{}", "[]", "[3]")), 0x8064000e},
        {"unknown kind", File(Node("root", "WorldNode", "{}", R"([{"id": "c", "type": "Gizmo"}])")), 0x80650004},
        {"kind without factory", File(Node("root", "WorldNode", "{}", R"([{"id": "c", "type": "VideoComponent"}])")),
         0x80650001},
        {"component without enabled",
         File(Node("root", "WorldNode", "{}",
                   R"([{"id": "c", "type": "ScriptComponent", "scriptType": "Probe", "properties": {}}])")),
         0x8064000d},
        {"camera without target screen", File(Node("root", "WorldNode", "{}", "[" + Camera(R"("x": 1)") + "]")),
         0x8064000d},
        {"negative category mask", negativeMask, 0x8064000e},
        {"unknown link type", File(Node("root", "WorldNode", R"({"p": {"linkType": "Node", "linkId": ""}})")),
         0x8065000f},
        {"link id nobody has", File(Node("root", "WorldNode", R"({"p": {"linkType": "WorldNode", "linkId": "x"}})")),
         0x80650005},
        {"nodes nested too deep", File(deep), 0x8064000e},
        {"properties nested too deep", File(Node("root", "WorldNode", R"({"p": )" + deepProperty + "}")), 0x8064000e},
        {"second child broken", File(Node("root", "WorldNode", "{}", "[]", "[" + child + R"(, {"id": 4}])")),
         0x8064000e},
    };
    // After every failed load, unloading must leave no descriptions behind.
    for (const auto& test : cases) {
        EXPECT_EQ(load(test.text), test.code) << test.what;
        scene_.unload();
        EXPECT_TRUE(scene_.descriptions().empty()) << test.what;
    }
}

TEST_F(SceneLoad, ScriptPropertiesReachLua) {
    const std::string properties = R"({"n": 0.1, "list": [1, "s", null], "flag": true, "nested": {"k": "v"},
  "holder": {"scriptTypeVariable": "Holder", "other": 1}, "none": {"linkType": "WorldNode", "linkId": ""},
  "script": {"linkType": "WorldNode", "linkId": "dup"}, "child": {"linkType": "Component", "linkId": "kid"}})";
    // "dup" names the first script component and then the child node: links go to the later one.
    const std::string child = Node("dup", "WorldNode", "{}");
    // The two script components have ids "dup" and "s2", and the child node also has id "dup".
    const std::string components = "[" + Script("dup") + ", " + Script("s2") + "]";
    const std::string text = File(Node("kid", "Probe", properties, components, "[" + child + "]"));
    ASSERT_EQ(load(text), 0u);
    // The root, its two components and its child make the four descriptions.
    ASSERT_EQ(scene_.descriptions().size(), 4u);
    WorldNode* root = nullptr;
    ASSERT_EQ(scene_.instantiate(&root), 0u);
    const LuaValue& table = root->luaValue();
    // 0.1 comes through as a float, so Lua sees 0.10000000149012 rather than 0.1.
    EXPECT_EQ(eval(table, "t.n"), "0.10000000149012");
    EXPECT_EQ(eval(table, "string.format('%.17g', t.n)"), "0.10000000149011612");
    // The JSON null becomes nil, so the list reads back with length 2.
    EXPECT_EQ(eval(table, "t.list[1] .. t.list[2] .. tostring(t.list[3]) .. #t.list"), "1snil2");
    EXPECT_EQ(eval(table, "t.flag"), "true");
    EXPECT_EQ(eval(table, "t.nested.k"), "v");
    // The holder property resolves to the global Holder table itself.
    EXPECT_EQ(eval(table, "t.holder == Holder"), "true");
    // An empty link id leaves the key unset instead of storing a value.
    EXPECT_EQ(eval(table, "rawget(t, 'none')"), "nil");
    ASSERT_NE(root->firstChild(), nullptr);
    lua::setGlobal(state_, "childNode", root->firstChild()->luaValue());
    // The duplicate id "dup" resolves to the child node, the later of the two.
    EXPECT_EQ(eval(table, "rawequal(t.script, childNode)"), "true");
    // A "Component" link to a node's id gives the node's table: the link type is not checked.
    EXPECT_EQ(eval(table, "rawequal(t.child, t)"), "true");
    // The node's scriptType, Probe, becomes the metatable of its Lua table.
    EXPECT_EQ(eval(table, "getmetatable(t) == Probe"), "true");
    ASSERT_EQ(root->components().size(), 2u);
    EXPECT_EQ(root->components()[0]->getType(), BASE_OBJECT_TYPE::SCRIPT);
    EXPECT_EQ(destroyWorldNodeTree(root), 0u);
}

TEST_F(SceneLoad, ScriptTypeVariableMustBeATable) {
    // print is a function, not a table, so the load succeeds and instantiation fails.
    ASSERT_EQ(load(File(Node("root", "WorldNode", R"({"v": {"scriptTypeVariable": "print"}})"))), 0u);
    WorldNode* root = nullptr;
    EXPECT_EQ(scene_.instantiate(&root), 0x8065000fu);
    EXPECT_EQ(root, nullptr);
}

TEST_F(SceneLoad, EmptyScriptTypeLoadsButDoesNotInstantiate) {
    // The child has an empty script type, which the load accepts.
    const std::string child = Node("child", "", "{}", "[" + Script("s") + "]");
    ASSERT_EQ(load(File(Node("root", "WorldNode", "{}", "[]", "[" + child + "]"))), 0u);
    WorldNode* root = nullptr;
    EXPECT_EQ(scene_.instantiate(&root), 0x8065001cu);
    EXPECT_EQ(root, nullptr);
    // What the failed run made is gone: a second failure has the same outcome (ASan sees the frees).
    EXPECT_EQ(scene_.instantiate(&root), 0x8065001cu);
}

TEST_F(SceneLoad, CameraValuesAndRenderTargetScreen) {
    // The expected screen is 0 for targetScreen 0 and 2 for 100, whether or not an empty
    // renderTarget is given.
    const struct {
        const char* keys;
        std::int32_t screen;
    } cases[] = {
        {R"("targetScreen": 0)", 0},
        {R"("targetScreen": 100)", 2},
        {R"("targetScreen": 100, "renderTarget": "")", 2},
    };
    for (const auto& test : cases) {
        ASSERT_EQ(load(File(Node("root", "WorldNode", "{}", "[" + Camera(test.keys) + "]"))), 0u) << test.keys;
        WorldNode* root = nullptr;
        ASSERT_EQ(scene_.instantiate(&root), 0u) << test.keys;
        ASSERT_EQ(root->components().size(), 1u);
        const auto* camera = static_cast<const CameraComponent*>(root->components()[0]);
        EXPECT_EQ(camera->getType(), BASE_OBJECT_TYPE::CAMERA);
        EXPECT_EQ(camera->targetScreen(), test.screen) << test.keys;
        EXPECT_EQ(camera->order(), 4);
        EXPECT_TRUE(camera->clearScreen());
        // 4294967295 in the file is 0xffffffff.
        EXPECT_EQ(camera->categoryMask(), 0xffffffffu);
        EXPECT_EQ(destroyWorldNodeTree(root), 0u);
        scene_.unload();
    }
}

TEST_F(SceneLoad, VisualKinds) {
    const struct {
        std::string file;
        zund::Result load;
    } cases[] = {
        {File(Node("root", "WorldNode", "{}", "[" + Visual("TextureComponent", 6, kTextureKeys) + "]")), 0},
        {File(Node("root", "WorldNode", "{}", "[" + Visual("TextureComponent", 7, kTextureKeys) + "]")), 0x80000005},
        {File(Node("root", "WorldNode", "{}", "[" + Visual("SpriteComponent", -1, kSpriteKeys) + "]")), 0x80000005},
        {File(Node("root", "WorldNode", "{}", "[" + Visual("SpriteComponent", 0, kSpriteKeys) + "]")), 0},
        // Sprites have no wrap keys; a texture without them is incomplete.
        {File(Node("root", "WorldNode", "{}", "[" + Visual("TextureComponent", 0, kSpriteKeys) + "]")), 0x8064000d},
        {File(Node("root", "WorldNode", "{}", "[" + Visual("SpriteComponent", 0, R"("spriteId": 3)") + "]")),
         0x8064000e},
        {File(Node("root", "WorldNode", "{}", "[" + Visual("SpriteComponent", 0, R"("spriteId": "nothing",
  "size": [1, 1], "hFlip": true, "vFlip": false)") + "]")),
         0x80650008},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(load(test.file), test.load) << test.file;
        scene_.unload();
    }
    // Reloads the first case, the texture with blend preset 6, to inspect its values.
    ASSERT_EQ(load(cases[0].file), 0u);
    WorldNode* root = nullptr;
    ASSERT_EQ(scene_.instantiate(&root), 0u);
    ASSERT_EQ(root->components().size(), 1u);
    const auto* texture = static_cast<const TextureComponent*>(root->components()[0]);
    EXPECT_EQ(texture->blendPreset(), 6);
    EXPECT_EQ(texture->layer(), 2);
    // Left is the UV offset 0.5, and right is 0.5 plus the repeat of 2, giving 2.5.
    EXPECT_FLOAT_EQ(texture->left(), 0.5f);
    EXPECT_FLOAT_EQ(texture->right(), 2.5f);
    EXPECT_FLOAT_EQ(texture->bottom(), 1.0f);
    EXPECT_FLOAT_EQ(texture->width(), 40.0f);
    // The Y pivot is stored as 1 - 0.25 = 0.75. The offsets are then -0.25 × 40 = -10 and -0.75 ×
    // 20 = -15.
    EXPECT_FLOAT_EQ(texture->storedPivotY(), 0.75f);
    EXPECT_FLOAT_EQ(texture->offsetX(), -10.0f);
    EXPECT_FLOAT_EQ(texture->offsetY(), -15.0f);
    EXPECT_EQ(destroyWorldNodeTree(root), 0u);
}

// Wrap width 200, shadow offset (2, -3) and the blue bottom gradient are read back per case. The
// anchors are inserted in the middle of the keys.
std::string Label(const std::string& text, const std::string& anchors) {
    return Visual("LabelComponent", 1, R"("text": ")" + text + R"(", "fontResource": "", "wordWrap": true,
  "wrapWidth": 200, )" + anchors + R"(, "gradientcolortop": [1, 0, 0, 1], "gradientcolorbottom": [0, 0, 1, 1],
  "monospaced": true, "has_shadow": true, "shadowcolor": [0, 0, 0, 0.5], "shadowoffsetx": 2, "shadowoffsety": -3)");
}

// The tiles list is checked against tileGridWidth × tileGridHeight; the cases below show five
// tiles for a 3 × 2 grid are refused.
std::string Tilemap(const std::string& sheet, int width, int height, const std::string& tiles) {
    return Visual("TilemapComponent", 0, R"("spriteSheet": ")" + sheet + R"(", "tileWidthScreen": 16,
  "tileHeightScreen": 8, "tileWidthTexture": 32, "tileHeightTexture": 16, "tileGridWidth": )" +
                  std::to_string(width) + R"(, "tileGridHeight": )" + std::to_string(height) +
                  R"(, "tiles": )" + tiles);
}

std::string InNode(const std::string& component) {
    return File(Node("root", "WorldNode", "{}", "[" + component + "]"));
}

TEST_F(SceneLoad, AnimatedTilemapAndMeshKinds) {
    const struct {
        std::string file;
        zund::Result load;
    } cases[] = {
        {InNode(Visual("AnimatedSpriteComponent", 2, R"("animation": "", "looped": true, "hFlip": false, "vFlip": true)")), 0},
        {InNode(Visual("AnimatedSpriteComponent", 2, R"("animation": "", "looped": 1, "hFlip": false, "vFlip": true)")),
         0x8064000e},
        {InNode(Visual("MeshComponent", 0, R"("horizontalWrapMode": 1, "verticalWrapMode": 3, "textureId": "")")), 0},
        // Meshes have wrap keys.
        {InNode(Visual("MeshComponent", 0, R"("textureId": "")")), 0x8064000d},
        {InNode(Tilemap("", 3, 2, R"(["a", "b", "c", "d", "e", "f"])")), 0x80650008},  // the sheet is always resolved
        {InNode(Tilemap("sheet", 3, 2, R"(["a", "b", "c", "d", "e"])")), 0x80650015},
        {InNode(Tilemap("sheet", -1, -6, R"(["a", "b", "c", "d", "e", "f"])")), 0x80650015},
        {InNode(Tilemap("sheet", 65536, 65536, "[]")), 0x80650015},
        {InNode(Tilemap("sheet", 1, 1, "[7]")), 0x8064000e},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(load(test.file), test.load) << test.file;
        scene_.unload();
    }
    ASSERT_EQ(load(cases[0].file), 0u);
    WorldNode* root = nullptr;
    ASSERT_EQ(scene_.instantiate(&root), 0u);
    const auto* animated = static_cast<const AnimatedSpriteComponent*>(root->components()[0]);
    EXPECT_TRUE(animated->state().looped);
    // An empty animation id leaves the animation null.
    EXPECT_EQ(animated->state().animation, nullptr);
    EXPECT_EQ(animated->blendPreset(), 2);
    // vFlip true in the file leaves a nonzero flip value on the quad.
    EXPECT_NE(animated->state().quad.flips(), 0u);
    EXPECT_EQ(destroyWorldNodeTree(root), 0u);
    scene_.unload();

    ASSERT_EQ(load(cases[2].file), 0u);
    ASSERT_EQ(scene_.instantiate(&root), 0u);
    const auto* mesh = static_cast<const MeshComponent*>(root->components()[0]);
    // Wrap modes 1 and 3 and filter mode 1 come out as the GL enums asserted here.
    EXPECT_EQ(mesh->wrapS(), static_cast<GLenum>(GL_MIRRORED_REPEAT));
    EXPECT_EQ(mesh->wrapT(), static_cast<GLenum>(GL_REPEAT));
    EXPECT_EQ(mesh->minFilter(), static_cast<GLenum>(GL_LINEAR));
    EXPECT_EQ(destroyWorldNodeTree(root), 0u);
}

TEST_F(SceneLoad, LabelTextFlagsAndLocalization) {
    ASSERT_EQ(registerLabelComponentFactory(zund::GlobalOrDefaultAllocator()), 0u);
    createLocalization();
    // mkstemp creates the file. Its descriptor is closed, the file is written again through a
    // stream, and it is unlinked once loadStringFile has read it.
    char path[] = "/tmp/dwen-scene-strings-XXXXXX";
    const int descriptor = ::mkstemp(path);
    ASSERT_GE(descriptor, 0);
    ::close(descriptor);
    std::ofstream(path) << R"({"strings": {"TITLE": "Main menu"}})";
    ASSERT_EQ(g_localization->loadStringFile(path), 0u);
    ::unlink(path);

    // 300 bytes is longer than the 255-byte cut, so only the first 255 are shown.
    const std::string longText = std::string(300, 'a');
    // 254 ASCII bytes, then a two-byte character across the 255-byte cut.
    const std::string splitText = std::string(254, 'b') + "\xc3\xa9" + "tail";
    const std::string anchors = R"("horizontalAnchor": "Right", "verticalAnchor": "Bottom", "alignment": "Justify")";
    // A lowercase "right", "Middle" and an empty alignment set no anchor flags, so only the
    // monospaced flag remains.
    const std::string unknownAnchors = R"("horizontalAnchor": "right", "verticalAnchor": "Middle", "alignment": "")";
    const struct {
        std::string text;
        std::string anchors;
        std::string shown;
        std::string stringId;
        std::uint32_t flags;
    } cases[] = {
        {"@TITLE", anchors, "Main menu", "TITLE",
         TEXTLAYOUT_HRIGHT | TEXTLAYOUT_VBOTTOM | TEXTLAYOUT_ALIGNJUSTIFY | TEXTLAYOUT_MONOSPACED},
        {"@@TITLE", unknownAnchors, "@TITLE", "", TEXTLAYOUT_MONOSPACED},
        {"@MISSING", unknownAnchors, "#NO_TEXT#", "MISSING", TEXTLAYOUT_MONOSPACED},
        {longText, anchors, longText.substr(0, 255), "",
         TEXTLAYOUT_HRIGHT | TEXTLAYOUT_VBOTTOM | TEXTLAYOUT_ALIGNJUSTIFY | TEXTLAYOUT_MONOSPACED},
        {splitText, anchors, splitText.substr(0, 254), "",
         TEXTLAYOUT_HRIGHT | TEXTLAYOUT_VBOTTOM | TEXTLAYOUT_ALIGNJUSTIFY | TEXTLAYOUT_MONOSPACED},
    };
    for (const auto& test : cases) {
        ASSERT_EQ(load(InNode(Label(test.text, test.anchors))), 0u) << test.text;
        WorldNode* root = nullptr;
        ASSERT_EQ(scene_.instantiate(&root), 0u);
        const auto* label = static_cast<const LabelComponent*>(root->components()[0]);
        EXPECT_EQ(std::string(label->layout.text.data(), label->layout.text.size()), test.shown) << test.text;
        EXPECT_EQ(std::string(label->stringId.data(), label->stringId.size()), test.stringId) << test.text;
        EXPECT_EQ(label->layout.flags, test.flags) << test.text;
        EXPECT_EQ(label->wrapWidth(), 200);
        EXPECT_TRUE(label->shadow);
        EXPECT_FLOAT_EQ(label->shadowOffsetY, -3.0f);
        EXPECT_FLOAT_EQ(label->bottomColor[2], 1.0f);
        EXPECT_EQ(label->blendPreset(), 1);
        EXPECT_EQ(destroyWorldNodeTree(root), 0u);
        scene_.unload();
    }
    // A 3-byte sequence with a limit of 2 gives a prefix of 0 bytes, and "ab" with a limit of 1
    // gives 1.
    EXPECT_EQ(utf8PrefixLength("\xe2\x82\xac", 3, 2), 0u);
    EXPECT_EQ(utf8PrefixLength("ab", 2, 1), 1u);
    // Strings are cleared before the localization is destroyed.
    g_localization->clear();
    destroyLocalization();
}

TEST_F(SceneLoad, SetScriptPropertyGoesThroughNewIndex) {
    WorldNode* node = WorldNode::createOrNull();
    WorldNode* other = WorldNode::createOrNull();
    ASSERT_NE(node, nullptr);
    ASSERT_NE(other, nullptr);
    // __newindex records each key and then rawsets it, so seen lists the assignments that go
    // through the metatable, in order.
    ASSERT_EQ(luaL_dostring(state_, "Watched = {} Watched.__index = Watched seen = {} "
                                    "Watched.__newindex = function(t, k, v) seen[#seen + 1] = k rawset(t, k, v) end"),
              0);
    ASSERT_EQ(node->bindScriptClass("Watched"), 0u);
    // A link index selects from this array, so index 0 is other.
    const BaseScriptObject* objects[] = {other};
    const auto make = [](const char* name, ScriptPropertyKind kind) {
        ScriptProperty property;
        property.name = g_identifierTable->intern(name);
        property.kind = kind;
        return property;
    };
    ScriptProperty flag = make("flag", ScriptPropertyKind::Boolean);
    flag.boolean = true;
    ScriptProperty number = make("number", ScriptPropertyKind::Number);
    // Stored as a float, so it reads back as 0.10000000149012.
    number.number = 0.1f;
    ScriptProperty id = make("id", ScriptPropertyKind::Identifier);
    id.identifier = g_identifierTable->intern("TITLE");
    ScriptProperty link = make("link", ScriptPropertyKind::WorldNodeLink);
    link.linkIndex = 0;
    ScriptProperty table = make("table", ScriptPropertyKind::Table);
    // Index 5 is past the one-entry objects array.
    ScriptProperty dangling = make("dangling", ScriptPropertyKind::ComponentLink);
    dangling.linkIndex = 5;
    for (const ScriptProperty* property : {&flag, &number, &id, &link, &table, &dangling}) {
        // Every kind returns 0, including the out-of-range link.
        EXPECT_EQ(node->setScriptProperty(*property, objects, 1), 0u);
    }
    lua::setGlobal(state_, "other", other->luaValue());
    // The table kind never reaches __newindex. The dangling link does reach it, yet reads back as
    // nil.
    EXPECT_EQ(eval(node->luaValue(), "table.concat(seen, ',')"), "flag,number,id,link,dangling");
    EXPECT_EQ(eval(node->luaValue(), "t.number"), "0.10000000149012");
    EXPECT_EQ(eval(node->luaValue(), "t.id"), "TITLE");
    EXPECT_EQ(eval(node->luaValue(), "rawequal(t.link, other) and t.table == nil and t.dangling == nil"), "true");
    EXPECT_EQ(destroyWorldNodeTree(node), 0u);
    EXPECT_EQ(destroyWorldNodeTree(other), 0u);
}

TEST_F(SceneLoad, InstantiationsAreIndependent) {
    // The child links back to the root's id, "root".
    const std::string child = Node("child", "WorldNode", R"({"up": {"linkType": "WorldNode", "linkId": "root"}})");
    ASSERT_EQ(load(File(Node("root", "WorldNode", "{}", "[" + Script("s") + "]", "[" + child + "]"))), 0u);
    WorldNode* first = nullptr;
    WorldNode* second = nullptr;
    ASSERT_EQ(scene_.instantiate(&first), 0u);
    ASSERT_EQ(scene_.instantiate(&second), 0u);
    ASSERT_NE(first, second);
    EXPECT_NE(first->components()[0], second->components()[0]);
    lua::setGlobal(state_, "firstRoot", first->luaValue());
    // Each instance's link resolves inside that same instance.
    EXPECT_EQ(eval(first->firstChild()->luaValue(), "rawequal(t.up, firstRoot)"), "true");
    EXPECT_EQ(eval(second->firstChild()->luaValue(), "rawequal(t.up, firstRoot)"), "false");
    // The copies outlive the scene's descriptions.
    scene_.unload();
    // Attaching first after the unload shows it still works. It is removed from the world root
    // before being destroyed.
    EXPECT_EQ(g_world->root.addChild(first), 0u);
    EXPECT_EQ(destroyWorldNodeTree(second), 0u);
    EXPECT_EQ(g_world->root.removeChild(first), 0u);
    EXPECT_EQ(destroyWorldNodeTree(first), 0u);
}

TEST_F(SceneLoad, NamedNode) {
    WorldNode* node = WorldNode::createNamed("menu");
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->name().getString(), "menu");
    // A named node gets the global WorldNode table as its metatable.
    EXPECT_EQ(eval(node->luaValue(), "getmetatable(t) == WorldNode"), "true");
    EXPECT_EQ(destroyWorldNodeTree(node), 0u);
}

TEST_F(SceneLoad, ComponentKindNames) {
    EXPECT_EQ(componentKindFromName("SpriteComponent"), COMPONENT_TYPE_SPRITE);
    EXPECT_EQ(componentKindFromName("ParticleSystemComponent"), COMPONENT_TYPE_PARTICLE_SYSTEM);
    EXPECT_EQ(componentKindFromName("CameraComponent"), COMPONENT_TYPE_CAMERA);
    // Lookup is case-sensitive, and an empty name or null gives COMPONENT_TYPE_INVALID.
    EXPECT_EQ(componentKindFromName("cameraComponent"), COMPONENT_TYPE_INVALID);
    EXPECT_EQ(componentKindFromName(""), COMPONENT_TYPE_INVALID);
    EXPECT_EQ(componentKindFromName(nullptr), COMPONENT_TYPE_INVALID);
}

// Each resource reference of the visual kinds and the camera names a ready resource of each kind in turn:
// the kinds the component can hold load, another kind fails the load with 0x8064000e and a line naming the
// key and the id (a tilemap used to read a texture as a sprite sheet while the scene loaded).
class SceneResourceKinds : public SceneLoad {
protected:
    void SetUp() override {
        SceneLoad::SetUp();
        ASSERT_EQ(registerLabelComponentFactory(zund::GlobalOrDefaultAllocator()), 0u);
        ASSERT_EQ(registerTextureResourceFactories(zund::GlobalOrDefaultAllocator()), 0u);
        ASSERT_EQ(registerFontResourceFactory(zund::GlobalOrDefaultAllocator()), 0u);
        ASSERT_EQ(registerSpriteResourceFactories(), 0u);
        ASSERT_EQ(registerSceneAnimationFactory(), 0u);
        createResourceManager();
        // One ready object of each kind a reference may name, under the kind's name.
        for (const ResourceKind kind : kKinds) {
            const Identifier id = g_identifierTable->intern(resourceKindName(kind));
            g_resourceManager->setGroup(id, 1, 0);
            ResourceEntry* entry = g_resourceManager->addEntry(id, kind, ResourceContent{}, id);
            Resource* object = nullptr;
            ASSERT_EQ(g_resourceFactoryRegistry->create(static_cast<std::uint32_t>(kind), &object), 0u);
            object->setEntry(entry);
            entry->resource = object;
            entry->state = ResourceState::Ready;
            entry->group->entries.push_back(entry);
        }
    }
    void TearDown() override {
        scene_.unload();
        destroyResourceManager();
        SceneLoad::TearDown();
    }

    // The seven kinds that every row is tried against.
    static constexpr ResourceKind kKinds[] = {ResourceKind::TextureResource, ResourceKind::RenderTargetResource,
                                              ResourceKind::FontResource, ResourceKind::SpriteSheet,
                                              ResourceKind::SpriteAnimationResource, ResourceKind::SceneAnimation,
                                              ResourceKind::SpriteResource};
};

TEST_F(SceneResourceKinds, WrongKindsFailTheLoad) {
    using K = ResourceKind;
    // Each row holds the key under test, a builder that puts a given id into that key, and the
    // kinds the key accepts.
    const struct {
        const char* key;
        std::string (*file)(const std::string& id);
        std::vector<ResourceKind> holds;
    } rows[] = {
        {"spriteId",
         [](const std::string& id) {
             return InNode(Visual("SpriteComponent", 0, R"("spriteId": ")" + id +
                                                            R"(", "size": [1, 1], "hFlip": true, "vFlip": false)"));
         },
         {K::SpriteResource}},
        {"animation",
         [](const std::string& id) {
             return InNode(Visual("AnimatedSpriteComponent", 0,
                                  R"("animation": ")" + id + R"(", "looped": true, "hFlip": false, "vFlip": true)"));
         },
         {K::SpriteAnimationResource}},
        {"textureId",
         [](const std::string& id) {
             std::string keys = kTextureKeys;
             // Replaces the 15 characters of the empty textureId entry with the requested id.
             keys.replace(keys.find(R"("textureId": "")"), 15, R"("textureId": ")" + id + "\"");
             return InNode(Visual("TextureComponent", 0, keys));
         },
         {K::TextureResource, K::RenderTargetResource}},
        {"textureId",
         [](const std::string& id) {
             return InNode(Visual("MeshComponent", 0,
                                  R"("horizontalWrapMode": 1, "verticalWrapMode": 3, "textureId": ")" + id + "\""));
         },
         {K::TextureResource, K::RenderTargetResource}},
        {"fontResource",
         [](const std::string& id) {
             std::string label = Label("hello", R"("horizontalAnchor": "Left", "verticalAnchor": "Top",
  "alignment": "Left")");
             // Replaces the 18 characters of the empty fontResource entry with the requested id.
             label.replace(label.find(R"("fontResource": "")"), 18, R"("fontResource": ")" + id + "\"");
             return InNode(label);
         },
         {K::FontResource}},
        {"spriteSheet",
         [](const std::string& id) { return InNode(Tilemap(id, 1, 1, R"(["a"])")); },
         {K::SpriteSheet}},
        {"renderTarget",
         [](const std::string& id) {
             return File(Node("root", "WorldNode", "{}",
                              "[" + Camera(R"("targetScreen": 100, "renderTarget": ")" + id + "\"") + "]"));
         },
         {K::RenderTargetResource}},
    };
    // Seven rows times seven kinds gives 49 loads.
    for (const auto& row : rows) {
        for (const ResourceKind kind : kKinds) {
            const std::string id = resourceKindName(kind);
            SCOPED_TRACE(std::string(row.key) + " naming a " + id);
            const bool holds = std::find(row.holds.begin(), row.holds.end(), kind) != row.holds.end();
            ::testing::internal::CaptureStdout();
            const zund::Result result = load(row.file(id));
            const std::string output = ::testing::internal::GetCapturedStdout();
            if (holds) {
                EXPECT_EQ(result, 0u) << output;
            } else {
                EXPECT_EQ(result, 0x8064000eu);
                // The message names the key and the id, and since each id is its kind's name, the
                // id appears twice.
                EXPECT_NE(output.find(std::string("\"") + row.key + "\" names " + id + ", which is a " + id + ", not a "),
                          std::string::npos)
                    << output;
            }
            scene_.unload();
        }
    }
}

// Random byte changes of a valid file: every outcome is a load or one of the scene file's refusal codes,
// never a fault; both outcomes occur, so a sweep that stopped loading anything fails.
TEST_F(SceneLoad, MutatedFilesNeverFault) {
    // Result codes that this file's tests expect from refused scene files.
    constexpr zund::Result kRefusals[] = {0x8064000c, 0x8064000d, 0x8064000e, 0x80650004, 0x80650001,
                                          0x80000007, 0x80000005, 0x80650015, 0x8065000f, 0x80650005,
                                          0x80650008, 0x80650009, 0x8065001c};
    int loaded = 0;
    int refused = 0;
    const std::string child = Node("child", "Probe", R"({"a": [1, {"b": null}], "l": {"linkType": "Component",
  "linkId": "s"}})");
    const std::string valid =
        File(Node("root", "WorldNode", R"({"x": 2})", "[" + Script("s") + ", " + Camera(R"("targetScreen": 100)") + "]",
                  "[" + child + "]"));
    ASSERT_EQ(load(valid), 0u);
    scene_.unload();
    // A fixed seed makes every run apply the same 400 mutations.
    std::mt19937 random(45);
    // sizeof - 1 below excludes the terminating zero from the choices.
    const char replacements[] = "{}[]\",:0-9.aetnul ";
    for (int round = 0; round < 400; ++round) {
        std::string text = valid;
        // Each round applies one to four edits: replacing a byte, erasing one to eight bytes, or
        // inserting a byte.
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = replacements[random() % (sizeof(replacements) - 1)]; break;
            // std::string::erase stops at the end of the text when fewer bytes remain.
            case 1: text.erase(at, 1 + random() % 8); break;
            default: text.insert(at, 1, replacements[random() % (sizeof(replacements) - 1)]); break;
            }
        }
        const zund::Result result = load(text);
        if (result == 0) {
            ++loaded;
            WorldNode* root = nullptr;
            // A loaded file may still fail to instantiate; only a tree that was actually made is
            // destroyed.
            if (scene_.instantiate(&root) == 0 && root != nullptr) {
                EXPECT_EQ(destroyWorldNodeTree(root), 0u);
            }
        } else {
            ++refused;
            EXPECT_NE(std::find(std::begin(kRefusals), std::end(kRefusals), result), std::end(kRefusals))
                << std::hex << result << " for " << text;
        }
        scene_.unload();
    }
    // Both outcomes must occur, so a sweep where every file loads or every file is refused fails
    // the test.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace dwen
