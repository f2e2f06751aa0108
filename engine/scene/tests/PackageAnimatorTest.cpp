// A whole package in the running program: its scene has a camera, a white sprite whose Alpha a looped
// animation pulses (1 -> 0.2 -> 1 over 1 s, linear) and an animator whose events go to a listener node's
// script. The test drives the animator by exactly 1/60 s per frame from the frame hook (the scene gives it
// speed 0, so the frame update itself adds nothing) and checks the alpha, the drawn pixel and the events.
#include "engine/app/Application.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/scene/AnimatorComponent.h"
#include "engine/scene/SpriteComponent.h"
#include "engine/scene/World.h"
#include "engine/testing/ImageComparison.h"
#include "engine/testing/MainRunner.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dwen {
namespace {

// Wraps text in quotes so it can sit as a JSON string value inside dependencies.json. Each quote
// or backslash gets a backslash in front, and each newline becomes a space, because the raw-string
// JSON below spans lines. For example, a"b becomes "a\"b".
std::string jsonString(const std::string& text) {
    std::string escaped = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            escaped += '\\';
        }
        escaped += c == '\n' ? ' ' : c;
    }
    return escaped + "\"";
}

// Creates the parent directories first, because the temporary package starts empty and paths such
// as resources/main need their folders. Binary mode writes the text's bytes unchanged.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Two linear segments. From 0 to 0.5 s alpha goes from 1 to 0.2, and from 0.5 to 1 s it goes from
// 0.2 back to 1; pulseAlpha mirrors these segments. The events fire at 0.25 and 0.75 s.
const char* kPulse = R"({"duration": 1, "animations": [{"type": "float", "worldNodePath": ["sprite"],
    "componentType": "SpriteComponent", "propertyId": "Alpha", "keyCurves": [
    {"time": 0, "interp": "linear", "value": [1, 0.2]}, {"time": 0.5, "interp": "linear", "value": [0.2, 1]}]}],
    "events": [{"time": 0.25, "name": "quarter"}, {"time": 0.75, "name": "threeQuarters"}]})";

// Every node gets the same fixed transform, color and flags. Only the id (also used as its name),
// the script type, the components and the children vary.
std::string node(const char* id, const char* script, const std::string& components, const std::string& children) {
    return std::string(R"({"id": ")") + id + R"(", "scriptType": ")" + script + R"(", "properties": {}, "name": ")" +
           id + R"(", "transform": [1, 0, 0, 0, 1, 0], "enabled": true, "zIndex": 0, "category": 0,
           "visible": true, "color": [1, 1, 1, 1], "components": [)" + components + "], \"children\": [" + children +
           "]}";
}

// The root holds the camera and the animator. The sprite node is the root's first child, which
// frame 15 relies on when it reads firstChild(). The listener node "ear" has script type Recorder.
std::string scene() {
    const std::string camera = R"({"id": "camera", "type": "CameraComponent", "scriptType": "CameraComponent",
        "properties": {}, "enabled": true, "viewportRect": [0, 0, 1, 1], "order": 0, "clearScreen": true,
        "clearColor": [0, 0, 0, 1], "categoryMask": 4294967295, "targetScreen": 0})";
    // Speed 0 keeps the frame update from moving the animation, so only the hook's advance() calls
    // set the time. The listener id points at the "ear" node.
    const std::string animator = R"({"id": "animator", "type": "AnimatorComponent", "scriptType": "AnimatorComponent",
        "properties": {}, "enabled": true, "looped": true, "animation": "pulse", "time": 0, "speed": 0,
        "listener": "ear"})";
    const std::string sprite = R"({"id": "spriteComponent", "type": "SpriteComponent", "scriptType": "SpriteComponent",
        "properties": {}, "enabled": true, "minFilterMode": 0, "magFilterMode": 0, "visible": true,
        "color": [1, 1, 1, 1], "layer": 0, "blendMode": 0, "spriteId": "white", "size": [64, 64],
        "hFlip": false, "vFlip": false})";
    return R"({"rootWorldNode": )" +
           node("root", "WorldNode", camera + "," + animator,
                node("sprite", "WorldNode", sprite, "") + "," + node("ear", "Recorder", "", "")) +
           "}";
}

// The package: init.json, the database, the scripts and a 4 x 4 white texture.
void installPackage(const std::string& root) {
    const std::filesystem::path base(root);
    // The default scene id and the Lua script "/main" must match the resource ids written below.
    writeFile(base / "init.json", R"({"engineFormat": 9, "defaultScene": "scene", "luaScripts": ["/main"],
        "localizationRootPath": "", "localizationStringFilePath": "s.json", "localePathFormats": []})");
    // Defines the Recorder script class and a global list. Each animation event appends
    // "name@time" with two decimals, which is the format the final expectations compare against.
    writeFile(base / "resources" / "main",
              "Recorder = {} Recorder.__index = Recorder recorded = {}\n"
              "function Recorder:onAnimationEvent(name, time, now)\n"
              "  recorded[#recorded + 1] = string.format('%s@%.2f', name, time)\n"
              "end\n");
    // A 4 x 4 RGBA image with every byte 255, so the sprite draws pure white.
    testing::RgbaImage white;
    white.width = 4;
    white.height = 4;
    white.pixels.assign(4 * 4 * 4, 255);
    ASSERT_TRUE(testing::WritePng((base / "resources" / "white.png").string(), white));
    writeFile(base / "resources" / "white.json",
              R"({"textureId": "whiteTexture", "textureFrame": [0, 0, 4, 4], "pivot": [2, 2]})");
    // Each resource gets its own group. The sprite depends on the texture, and the scene depends
    // on the animation and the sprite. The animation and the scene are embedded inline as escaped
    // JSON strings.
    writeFile(base / "dependencies.json", R"({"resources": [
        {"id": "whiteTexture", "type": "TextureResource", "path": "white.png", "groupId": "t"},
        {"id": "white", "type": "SpriteResource", "path": "white.json", "groupId": "w",
         "dependencies": [{"id": "whiteTexture", "refCount": 1}]},
        {"id": "pulse", "type": "SceneAnimation", "contentType": 1, "content": )" + jsonString(kPulse) +
                                                   R"(, "groupId": "p"},
        {"id": "scene", "type": "Scene", "contentType": 1, "content": )" + jsonString(scene()) +
                                                   R"(, "groupId": "s",
         "dependencies": [{"id": "pulse", "refCount": 1}, {"id": "white", "refCount": 1}]}],
        "resourceGroups": [{"id": "t", "resourceCount": 1, "minRefCount": 0},
                           {"id": "w", "resourceCount": 1, "minRefCount": 0},
                           {"id": "p", "resourceCount": 1, "minRefCount": 0},
                           {"id": "s", "resourceCount": 1, "minRefCount": 0}]})");
}

// The curve of the file at time t.
float pulseAlpha(float t) {
    // At t = 14/60 ≈ 0.2333, which is below 0.5, this gives 1 + 0.4667 × (-0.8) ≈ 0.6267.
    return t < 0.5f ? 1.0f + (t / 0.5f) * (0.2f - 1.0f) : 0.2f + ((t - 0.5f) / 0.5f) * (1.0f - 0.2f);
}

// The scene holds one animator, so the pool's live head is that animator. Returns null when there
// is no pool.
AnimatorComponent* findAnimator() {
    const ObjectPoolAllocator<AnimatorComponent>* pool = animatorPool();
    return pool != nullptr ? pool->liveHead() : nullptr;
}

// Joins the Lua list with spaces. Popping the single pushed value keeps the Lua stack balanced
// between frames.
std::string recorded() {
    lua_State* state = g_scriptRunner->state;
    luaL_dostring(state, "return table.concat(recorded, ' ')");
    std::string text = lua_tostring(state, -1) != nullptr ? lua_tostring(state, -1) : "<error>";
    lua_pop(state, 1);
    return text;
}

TEST(PackageAnimator, PulseAndEvents) {
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/dwen-animator-XXXXXX";
    const std::string package = mkdtemp(pattern);
    installPackage(package);

    int frames = 0;
    // Sentinel values of -1 make the checks fail if frame 15 never ran.
    float alphaAt15 = -1.0f;
    float timeAt15 = -1.0f;
    int pixelAt15 = -1;
    std::string eventsAt15;
    std::string events;
    float finalTime = -1.0f;
    // Becomes false only when a frame finds no animator or no node for it.
    bool found = true;
    const auto run = testing::RunMain({"--bootapp", package}, [&](Application& application) {
        // The program draws once more after it was told to exit.
        if (++frames > 90) {
            return;
        }
        // The animator is looked up again on every frame.
        AnimatorComponent* animator = findAnimator();
        // Exits at once so the run ends; the missing animator is reported after the run.
        if (animator == nullptr || animator->node() == nullptr) {
            found = false;
            application.exit(0);
            return;
        }
        // Sampled before this frame's advance, so 14 steps have been applied so far.
        if (frames == 15) {
            // The sprite node's first component is the SpriteComponent.
            const auto* sprite =
                static_cast<const SpriteComponent*>(animator->node()->firstChild()->components().at(0));
            alphaAt15 = sprite->worldColor().a;
            timeAt15 = animator->currentTime();
            std::uint8_t rgba[4] = {};
            // World (0, 0) is GL pixel (640, 360) on the 1280 x 720 screen.
            glReadPixels(640, 360, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            // Only red is kept. White over a black clear gives red ≈ 255 × alpha, about 160 here.
            pixelAt15 = rgba[0];
            // The first event is due at 0.25 s, later than 0.2333 s, so the list should be empty.
            eventsAt15 = recorded();
        }
        // The time moves exactly 1/60 s per frame.
        animator->advance(1.0f / 60.0f);
        if (frames == 90) {
            // The 90th step ends at 1.5 s. By then events have fired at 0.25, 0.75 and, after the
            // wrap, 0.25 again; 0.75 has not come round a second time.
            events = recorded();
            finalTime = animator->currentTime();
            application.exit(0);
        }
    });
    // The package folder is removed before the assertions, so a failing check still cleans up.
    std::filesystem::remove_all(package);
    // Prints the program's output when the run fails.
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(found) << "no animator in the default scene";
    ASSERT_GE(frames, 90);

    // 14 steps of 1/60 s before frame 15's draw: t = 0.2333, alpha 1 - 0.8 x 0.4667 = 0.6267.
    EXPECT_NEAR(timeAt15, 14.0f / 60.0f, 1e-5f);
    EXPECT_NEAR(alphaAt15, pulseAlpha(14.0f / 60.0f), 1e-4f);
    EXPECT_NEAR(alphaAt15, 0.6267f, 1e-3f);
    // White over the black clear at that alpha.
    EXPECT_NEAR(pixelAt15, 255.0f * alphaAt15, 2.0f);
    EXPECT_EQ(eventsAt15, "");
    // 90 steps: 1.5 s, one wrap.
    EXPECT_EQ(events, "quarter@0.25 threeQuarters@0.75 quarter@0.25");
    // 1.5 s taken modulo the 1 s duration leaves 0.5 s.
    EXPECT_NEAR(finalTime, 0.5f, 1e-4f);
}

} // namespace
} // namespace dwen
