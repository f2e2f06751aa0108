/*
 * Tests AnimatorComponent inside a booted application: its clock (wrapping, clamping, stopping,
 * speed), how it drives tracks and notifies its event listener, and what happens when Lua code run
 * from a track setter, an event handler or a component hook replaces, destroys or detaches objects
 * the engine is still walking. SetUp writes a project to disk whose resources are two animations,
 * a working scene and one whose instantiation fails, pumps the resource manager until all four are
 * Ready and exposes each as a Lua global named by its id. It then puts into the world an animated
 * node carrying an animator, known to Lua as "anim", and a listener node, "ear", that logs events
 * in the Lua table events. Tests drive the animator from C++ or through its Lua methods and read
 * results back through global().
 */
#include "engine/scene/AnimatorComponent.h"
#include "engine/app/tests/FrameworkFixture.h"
#include "engine/lua/ObjectChecks.h"
#include "engine/lua/ResourceChecks.h"
#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/render/SpriteBatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/VisualComponent.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldNode.h"
#include "engine/scene/animation/SceneAnimation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace dwen {
namespace {

// Quotes text as a JSON string so a whole animation or scene can sit in a resource's content
// field; quotes and backslashes get a backslash, and newlines become spaces because the raw
// literals span several lines. Example: a"b gives "a\"b".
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

// Duration 1, the node's x from 0 to 10, events at 0.05, 0.5 and 0.95.
const char* kPulse = R"({"duration": 1, "animations": [{"type": "float", "worldNodePath": [],
    "propertyId": "LocalPositionX", "keyCurves": [{"time": 0, "interp": "linear", "value": [0, 10]},
    {"time": 1, "value": 0}]}],
    "events": [{"time": 0.05, "name": "a"}, {"time": 0.5, "name": "b"}, {"time": 0.95, "name": "c"}]})";
// Duration 2 with no tracks: a clock with nothing to write.
const char* kLong = R"({"duration": 2, "animations": []})";

// Scene JSON for one world node; components and children are pasted raw, so each must be a
// comma-separated list of JSON objects or empty.
std::string node(const char* id, const char* name, const std::string& components, const std::string& children) {
    return std::string(R"({"id": ")") + id + R"(", "scriptType": "WorldNode", "properties": {}, "name": ")" + name +
           R"(", "transform": [1, 0, 0, 0, 1, 0], "enabled": true, "zIndex": 0, "category": 0, "visible": true,
           "color": [1, 1, 1, 1], "components": [)" + components + "], \"children\": [" + children + "]}";
}

// Scene JSON for an animator; the time is in milliseconds, so 1500 in SetUp is read back as 1.5 s
// and wrapped to 0.5 by the looped duration 1.
std::string animator(const char* id, const char* animation, bool looped, int timeMs, const char* listener) {
    return std::string(R"({"id": ")") + id + R"(", "type": "AnimatorComponent", "scriptType": "AnimatorComponent",
        "properties": {}, "enabled": true, "looped": )" + (looped ? "true" : "false") + R"(, "animation": ")" +
           animation + R"(", "time": )" + std::to_string(timeMs) + R"(, "speed": 1, "listener": ")" + listener +
           "\"}";
}

class Animators : public testing::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // The root carries a1, looping pulse from 1.5 s with listener ear, and a2 with no
        // animation, over the children ear and other.
        const std::string scene = std::string(R"({"rootWorldNode": )") +
                                  node("root", "root",
                                       animator("a1", "pulse", true, 1500, "ear") + "," +
                                           animator("a2", "", false, 1500, ""),
                                       node("ear", "ear", "", "") + "," + node("other", "other", "", "")) +
                                  "}";
        // Its child's class does not exist: the instantiation fails after making the root.
        const std::string broken = std::string(R"({"rootWorldNode": )") +
                                   node("root", "root", "", node("child", "child", "", "")) + "}";
        // The last "WorldNode" in the text belongs to the child, whose JSON follows the root's own
        // scriptType; 11 is the length of the quoted name being replaced.
        const std::string missingClass = [&] {
            std::string text = broken;
            const std::size_t at = text.rfind("\"WorldNode\"");
            return text.replace(at, 11, "\"NoSuchClass\"");
        }();
        // luaScripts names /main, written below as an empty file.
        write("init.json", R"({"engineFormat": 9, "defaultScene": "scene", "luaScripts": ["/main"],
            "localizationRootPath": "", "localizationStringFilePath": "s.json", "localePathFormats": []})");
        // The scene depends on pulse; groups g, b and s hold 2, 1 and 1 resources, matching the
        // entries above.
        write("dependencies.json", R"({"resources": [
            {"id": "pulse", "type": "SceneAnimation", "contentType": 1, "content": )" + jsonString(kPulse) +
                                       R"(, "groupId": "g"},
            {"id": "long", "type": "SceneAnimation", "contentType": 1, "content": )" + jsonString(kLong) +
                                       R"(, "groupId": "g"},
            {"id": "broken", "type": "Scene", "contentType": 1, "content": )" + jsonString(missingClass) +
                                       R"(, "groupId": "b"},
            {"id": "scene", "type": "Scene", "contentType": 1, "content": )" + jsonString(scene) +
                                       R"(, "groupId": "s",
             "dependencies": [{"id": "pulse", "refCount": 1}]}],
            "resourceGroups": [{"id": "g", "resourceCount": 2, "minRefCount": 0},
                               {"id": "b", "resourceCount": 1, "minRefCount": 0},
                               {"id": "s", "resourceCount": 1, "minRefCount": 0}]})");
        write("resources/main", "");
        // The project must boot before it starts, and both must succeed before any resource is
        // requested.
        ASSERT_EQ(bootApplication(settings), 0u);
        ASSERT_EQ(startProject(settings), 0u);
        // Handles are kept in this order: pulse() reads index 0 and the chaining case expects
        // index 1 to be long.
        for (const char* id : {"pulse", "long", "scene", "broken"}) {
            ResourceHandle<Resource> handle(g_identifierTable->intern(id));
            ASSERT_EQ(g_resourceManager->requestResource(g_identifierTable->intern(id), &handle), 0u);
            handles_.push_back(handle);
        }
        // The loads finish on the workers: pump until every handle resolves.
        bool loaded = false;
        // The deadline only catches a hang.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        // Every handle must be Ready; an entry that cannot be found yet counts as not loaded.
        while (!loaded && std::chrono::steady_clock::now() < giveUp) {
            g_resourceManager->update();
            loaded = true;
            for (auto& handle : handles_) {
                ResourceEntry* entry = nullptr;
                loaded = loaded && g_resourceManager->getEntry(handle.id(), &entry) == 0 &&
                         entry->state == ResourceState::Ready;
            }
            if (!loaded) {
                // Sleeps 1 ms between pumps so the workers get time to run.
                usleep(1000);
            }
        }
        ASSERT_TRUE(loaded);
        for (auto& handle : handles_) {
            // Each resolved handle becomes a Lua global named by its id, so scripts can write
            // pulse, long, scene or broken.
            ASSERT_EQ(g_resourceManager->resolveResourceHandle(&handle), 0u);
            const LuaValue value = lua::pushResourceHandle(state(), handle);
            lua::setGlobal(state(), handle.id().getString(), value);
        }
        // An animated node in the world with an animator and a listener node that records events.
        animated_ = WorldNode::createNamed("animated");
        g_world->root.addChild(animated_);
        // Created from C++ and then bound to the AnimatorComponent script class, which its Lua
        // methods need.
        animator_ = static_cast<AnimatorComponent*>(createComponent(COMPONENT_TYPE_ANIMATOR));
        animator_->bindScriptClass("AnimatorComponent");
        animated_->addComponent(animator_);
        lua::setGlobal(state(), "anim", animator_->luaValue());
        listener_ = WorldNode::createNamed("listener");
        g_world->root.addChild(listener_);
        lua::setGlobal(state(), "ear", listener_->luaValue());
        run("events = {}; function ear.onAnimationEvent(self, name, time, now) "
            "events[#events + 1] = string.format('%s@%.2f', name, time) end");
    }
    void TearDown() override {
        // A test that stopped midway through a strict-class run still gets its animation detached
        // and the node's class restored before the framework is torn down.
        if (strict_ != nullptr) {
            endStrict();
        }
        // Swapping with an empty Vector destroys the handles and their storage before the
        // framework shuts down.
        Vector<ResourceHandle<Resource>>().swap(handles_);
        FrameworkTest::TearDown();
    }

    void write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = std::filesystem::path(root) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void run(const std::string& chunk) {
        // A Lua error becomes a test failure carrying its message, and the pop leaves the stack as
        // it was for later checks.
        if (luaL_dostring(state(), chunk.c_str()) != 0) {
            ADD_FAILURE() << lua_tostring(state(), -1);
            lua_pop(state(), 1);
        }
    }
    // Joins the log with spaces; an empty log reads as an empty string.
    std::string events() { return global("table.concat(events, ' ')"); }
    SceneAnimation* pulse() { return static_cast<SceneAnimation*>(handles_[0].get()); }
    // Plays `tracks` (track objects) and after them one writing 7 to the animated node's x, for half a
    // second, the node's table of the class Strict (derived from its own) that `strictClass` completes;
    // the node's x afterwards. The animation plays on until endStrict.
    float xAfterStrictTracks(const std::string& strictClass, const std::string& tracks, std::size_t count) {
        lua::setGlobal(state(), "animated", animated_->luaValue());
        // The node's present metatable becomes Strict's fallback through __index, and Strict
        // becomes the node's metatable; endStrict undoes this through
        // getmetatable(Strict).__index.
        run("local class = getmetatable(animated) ; Strict = setmetatable({}, {__index = class}) " + strictClass +
            " setmetatable(animated, Strict)");
        const std::string text = R"({"duration": 1, "animations": [)" + tracks + R"(,
            {"type": "float", "worldNodePath": [], "propertyId": "LocalPositionX",
             "keyCurves": [{"time": 0, "interp": "constant", "value": 7}]}]})";
        strict_ = std::make_unique<SceneAnimation>();
        EXPECT_EQ(strict_->loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size())), 0u);
        EXPECT_EQ(strict_->finishLoad(), 0u);
        // x starts at 0, so a 7 afterwards proves the last track was written.
        animated_->setLocalPosition(0.0f, 0.0f);
        animator_->setSceneAnimation(strict_.get());
        // One instance per given track plus the x track.
        EXPECT_EQ(animator_->instances().size(), count + 1);
        // Half a second into the constant keys at 0; the x track writes 7 unless the walk stopped
        // before reaching it.
        animator_->advance(0.5f);
        return animatedX();
    }
    void endStrict() {
        // The animation is detached before strict_ frees it, and only then is the node's class
        // restored.
        animator_->setSceneAnimation(nullptr);
        strict_.reset();
        run("setmetatable(animated, getmetatable(Strict).__index)");
    }
    float animatedX() {
        float x = 0.0f;
        float y = 0.0f;
        animated_->getWorldPosition(&x, &y);
        return x;
    }

    Vector<ResourceHandle<Resource>> handles_;
    WorldNode* animated_ = nullptr;
    AnimatorComponent* animator_ = nullptr;
    WorldNode* listener_ = nullptr;
    std::unique_ptr<SceneAnimation> strict_;
};

TEST_F(Animators, TimeWrapsClampsStopsAndRewinds) {
    run("anim:setSceneAnimation(long); anim:setLoop(true)");
    const struct {
        const char* chunk;
        const char* time;
    } cases[] = {
        {"anim:setCurrentTime(5)", "1"},     // 2.5 d looped
        {"anim:setCurrentTime(-0.5)", "1.5"}, // -0.25 d looped
        {"anim:setCurrentTime(4)", "2"},      // a whole multiple stays at the end
        {"anim:setLoop(false); anim:setCurrentTime(5)", "2"},
        {"anim:setCurrentTime(-0.5)", "0"},
    };
    for (const auto& row : cases) {
        run(row.chunk);
        EXPECT_EQ(global("anim:getCurrentTime()"), row.time) << row.chunk;
    }
    // One second from 1.5 passes the end of the unlooped duration 2: the clock stops at 2, and the
    // stopped state is neither playing nor paused.
    run("anim:setCurrentTime(1.5); anim:play(); anim:advanceCurrentTime(1)");
    EXPECT_EQ(global("anim:getCurrentTime()"), "2");
    EXPECT_EQ(global("anim:isStopped()"), "true");
    EXPECT_EQ(global("anim:isPlaying()"), "false");
    EXPECT_EQ(global("anim:isPaused()"), "false");

    // Disabling a playing animator makes it report paused.
    run("anim:play(); anim:disable()");
    EXPECT_EQ(global("anim:isPaused()"), "true");
    EXPECT_EQ(global("anim:isPlaying()"), "false");
    // With negative speed reset() goes to the end, 2, instead of 0.
    run("anim:enable(); anim:setSpeed(-1); anim:setCurrentTime(0.5); anim:reset()");
    EXPECT_EQ(global("anim:getCurrentTime()"), "2");
    // advanceCurrentTime adds its argument unscaled: at speed 4, 0 + 0.5 still gives 0.5.
    run("anim:setSpeed(4); anim:setCurrentTime(0); anim:advanceCurrentTime(0.5)");
    EXPECT_EQ(global("anim:getCurrentTime()"), "0.5");
    EXPECT_EQ(global("anim:getDuration()"), "2");
    EXPECT_EQ(global("SceneAnimation.getDuration(long)"), "2");

    // With no animation the duration reads 0, and the animator stopped before no longer reports
    // stopped.
    run("anim:stop(); anim:setSceneAnimation(nil)");
    EXPECT_EQ(global("anim:getDuration()"), "0");
    EXPECT_EQ(global("anim:isStopped()"), "false");
    EXPECT_EQ(global("anim:getSceneAnimation()"), "nil");
}

TEST_F(Animators, TracksFollowTheClockAndTheFrameUpdate) {
    run("anim:setSceneAnimation(pulse)");
    ASSERT_EQ(animator_->instances().size(), 1u);
    EXPECT_NE(animator_->instances()[0]->target(), nullptr); // started: bound at once
    run("anim:setCurrentTime(0.25)");
    float x = 0.0f;
    float y = 0.0f;
    animated_->getWorldPosition(&x, &y);
    // Linear 0 to 10 over the unit duration: setCurrentTime(0.25) writes x = 2.5 at once, without
    // a frame update.
    EXPECT_FLOAT_EQ(x, 2.5f);

    // Update step: dt x speed for running, playing animators only.
    run("anim:setSpeed(2)");
    // 0.125 s at speed 2 moves the clock from 0.25 to 0.5.
    application.updateFramework(0.125f);
    EXPECT_FLOAT_EQ(animator_->currentTime(), 0.5f);
    run("anim:stop()");
    // A stopped animator's clock does not move on a frame.
    application.updateFramework(0.125f);
    EXPECT_FLOAT_EQ(animator_->currentTime(), 0.5f);
    run("anim:play(); anim:disable()");
    // Playing but disabled: the clock does not move either.
    application.updateFramework(0.125f);
    EXPECT_FLOAT_EQ(animator_->currentTime(), 0.5f);
}

TEST_F(Animators, EventsAcrossWrapsAndBackwards) {
    run("anim:setSceneAnimation(pulse); anim:setLoop(true); anim:setEventListener(ear)");
    EXPECT_EQ(global("anim:getEventListener() == ear"), "true");
    const struct {
        float from;
        float delta;
        const char* events;
        float time;
    } cases[] = {
        {0.9f, 0.2f, "c@0.95 a@0.05", 0.1f},
        {0.9f, 2.2f, "c@0.95 a@0.05 b@0.50 c@0.95 a@0.05 b@0.50 c@0.95 a@0.05", 0.1f},
        {0.1f, -0.2f, "a@0.05 c@0.95", 0.9f},
        {0.6f, -0.2f, "b@0.50", 0.4f},
        {0.5f, 0.25f, "b@0.50", 0.75f}, // the "from" time fires
        {0.25f, 0.25f, "", 0.5f},       // the "to" time does not
    };
    // In the second row 0.9 + 2.2 passes the end three times; each lap fires its events in time
    // order and the clock ends at 3.1, wrapped to 0.1. Going backwards, events fire in reverse
    // time order.
    for (const auto& row : cases) {
        animator_->setCurrentTime(row.from);
        run("events = {}");
        animator_->advance(row.delta);
        EXPECT_EQ(events(), row.events) << row.from << " + " << row.delta;
        // A tolerance because wrapping leaves rounding error in the clock.
        EXPECT_NEAR(animator_->currentTime(), row.time, 1e-5f);
    }
    // Not looped: events over the unclamped range, in order.
    run("anim:setLoop(false); anim:setCurrentTime(0.4); events = {}; anim:advanceCurrentTime(5)");
    EXPECT_EQ(events(), "b@0.50 c@0.95");
}

TEST_F(Animators, BadDeltasAndListenersNeverHang) {
    run("anim:setSceneAnimation(pulse); anim:setLoop(true); anim:setEventListener(ear)");
    // A huge step delivers a bounded number of cycles and still lands inside the animation.
    run("events = {}; anim:advanceCurrentTime(1e9)");
    // A bound of 3 events times 10; the clock still ends within [0, 1].
    EXPECT_LE(std::stoi(global("#events")), 3 * 10);
    EXPECT_GE(animator_->currentTime(), 0.0f);
    EXPECT_LE(animator_->currentTime(), 1.0f);
    // The same bound holds for a huge step backwards.
    run("events = {}; anim:advanceCurrentTime(-1e9)");
    EXPECT_LE(std::stoi(global("#events")), 3 * 10);

    // A failing handler loses its own event only.
    run("events = {}; function ear.onAnimationEvent(self, name) events[#events + 1] = name; "
        "if name == 'a' then error('boom') end end");
    animator_->setCurrentTime(0.0f);
    animator_->advance(0.99f);
    // The handler appended "a" before raising, so the log has it, and b and c were still delivered
    // after the error.
    EXPECT_EQ(events(), "a b c");

    // A listener destroyed by a script is never called again.
    g_world->root.removeChild(listener_);
    // Destroying the listener's tree clears the animator's listener: no handler runs afterwards
    // and getEventListener returns nil.
    destroyWorldNodeTree(listener_);
    listener_ = nullptr;
    run("events = {}");
    animator_->setCurrentTime(0.0f);
    animator_->advance(0.99f);
    EXPECT_EQ(events(), "");
    EXPECT_EQ(global("anim:getEventListener()"), "nil");
}

TEST_F(Animators, AnimatedTargetDestroyedIsNotWritten) {
    WorldNode* child = WorldNode::createNamed("child");
    animated_->addChild(child);
    const std::string text = R"({"duration": 1, "animations": [{"type": "float", "worldNodePath": ["child"],
        "propertyId": "LocalPositionX", "keyCurves": [{"time": 0, "interp": "linear", "value": [0, 10]},
        {"time": 1, "value": 0}]}]})";
    // A local animation loaded only from memory, outside the resource manager.
    SceneAnimation animation;
    ASSERT_EQ(animation.loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size())), 0u);
    animator_->setSceneAnimation(&animation);
    // Setting the animation binds its track at once, to the child found by the path.
    ASSERT_EQ(animator_->instances()[0]->target(), child);
    animated_->removeChild(child);
    destroyWorldNodeTree(child);
    // The next evaluation finds its target gone and clears the binding instead of writing to it.
    animator_->setCurrentTime(0.5f);
    EXPECT_EQ(animator_->instances()[0]->target(), nullptr);
    // Detached before the local animation is destroyed at the end of the scope.
    animator_->setSceneAnimation(nullptr);
}

TEST_F(Animators, SceneFilesAndInstantiate) {
    // The error text names both the expected and the received resource type.
    EXPECT_NE(luaError("Scene.instantiate(pulse)").find(
                  "invalid resource type, expected 7 (Scene), got 8 (SceneAnimation)"),
              std::string::npos);
    EXPECT_NE(luaError("Scene.instantiate(nil)").find("Lua object pointer is NULL!"), std::string::npos);
    // A failing instantiation gives nil, though the root was already made.
    EXPECT_EQ(global("Scene.instantiate(broken)"), "nil");
    run("made = Scene.instantiate(scene)");
    ASSERT_EQ(global("made ~= nil"), "true");
    // The comma expression pushes the global made and then yields index -1; the pop below leaves
    // the stack as it was.
    auto* root = static_cast<WorldNode*>(lua::checkWorldNode(state(), (lua_getglobal(state(), "made"), -1)));
    lua_pop(state(), 1);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parent(), nullptr);
    EXPECT_STREQ(root->name().getString(), "root");
    ASSERT_NE(root->firstChild(), nullptr);
    EXPECT_STREQ(root->firstChild()->name().getString(), "ear");
    EXPECT_STREQ(root->firstChild()->nextSibling()->name().getString(), "other");
    ASSERT_EQ(root->components().size(), 2u);

    auto* looped = static_cast<AnimatorComponent*>(root->components()[0]);
    auto* empty = static_cast<AnimatorComponent*>(root->components()[1]);
    EXPECT_TRUE(looped->looped);
    EXPECT_EQ(looped->sceneAnimation(), pulse());
    EXPECT_NEAR(looped->currentTime(), 0.5f, 1e-6f); // 1.5 s wrapped by the duration 1
    EXPECT_EQ(empty->sceneAnimation(), nullptr);
    EXPECT_EQ(empty->currentTime(), 0.0f);
    ASSERT_NE(looped->eventListener(), nullptr);
    // The listener id "ear" in the file resolves to the instantiated tree's own first child, not
    // to the fixture's listener.
    EXPECT_EQ(looped->eventListener(), root->firstChild());

    // In the world the listener named by the file receives the events in its own table.
    g_world->root.addChild(root);
    run("made_events = {}; function anim_ear(self, name) made_events[#made_events + 1] = name end");
    lua::setGlobal(state(), "made_ear", root->firstChild()->luaValue());
    run("made_ear.onAnimationEvent = anim_ear");
    // From the wrapped 0.5, a step of 0.1 passes only b; the start time of a step fires.
    looped->advance(0.1f);
    EXPECT_EQ(global("table.concat(made_events, ' ')"), "b");
}

// A first track whose setter replaces, clears or rewinds its own animator: the walk of the old animation
// stops there, nothing freed is touched (run under the sanitizers) and the second track is not written.
TEST_F(Animators, TrackThatReplacesItsOwnAnimationEndsTheWalk) {
    lua::setGlobal(state(), "animated", animated_->luaValue());
    // clear detaches the animation from inside its own walk; rewind resets only the first time it
    // runs in each case, since rewinds is zeroed before every case.
    run("rewinds = 0; function animated:clear(v) anim:setSceneAnimation(nil) end "
        "function animated:rewind(v) rewinds = rewinds + 1; if rewinds == 1 then anim:reset() end end");
    const char* secondTrack = R"({"type": "float", "worldNodePath": [], "propertyId": "LocalPositionX",
        "keyCurves": [{"time": 0, "interp": "linear", "value": [0, 10]}, {"time": 1, "value": 0}]})";
    const struct {
        const char* name;
        const char* firstTrack;
        int animation; // afterwards: 0 "long", 1 none, 2 the same
    } cases[] = {
        {"chains", R"({"type": "resource", "worldNodePath": [], "componentType": "AnimatorComponent",
            "propertyId": "SceneAnimation", "keyCurves": [{"time": 0, "interp": "constant", "value": "long"}]})",
         0},
        {"clears", R"({"type": "float", "worldNodePath": [], "scriptPropertySetter": "clear",
            "keyCurves": [{"time": 0, "interp": "constant", "value": 1}]})",
         1},
        {"rewinds", R"({"type": "float", "worldNodePath": [], "scriptPropertySetter": "rewind",
            "keyCurves": [{"time": 0, "interp": "constant", "value": 1}]})",
         2},
    };
    for (const auto& row : cases) {
        // Each case runs once through advance and once through setCurrentTime.
        for (const bool advancing : {false, true}) {
            const std::string text =
                std::string(R"({"duration": 1, "animations": [)") + row.firstTrack + "," + secondTrack + "]}";
            SceneAnimation two;
            ASSERT_EQ(two.loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size())), 0u)
                << row.name;
            ASSERT_EQ(two.finishLoad(), 0u) << row.name;
            run("rewinds = 0; anim:setLoop(false)");
            animated_->setLocalPosition(0.0f, 0.0f);
            animator_->setSceneAnimation(&two);
            ASSERT_EQ(animator_->instances().size(), 2u) << row.name;
            if (advancing) {
                animator_->advance(0.5f);
            } else {
                animator_->setCurrentTime(0.5f);
            }
            // Indexed by the cases' animation codes; handles_[1] is long.
            const SceneAnimation* expected[] = {static_cast<SceneAnimation*>(handles_[1].get()), nullptr,
                                                &two};
            EXPECT_EQ(animator_->sceneAnimation(), expected[row.animation]) << row.name;
            float x = 1.0f;
            float y = 0.0f;
            animated_->getWorldPosition(&x, &y);
            // x stays 0: the second track, which would write 5 at 0.5, is never reached.
            EXPECT_EQ(x, 0.0f) << row.name << (advancing ? " advancing" : "");
            // In every case the clock reads 0 afterwards and the animator still plays.
            EXPECT_EQ(animator_->currentTime(), 0.0f) << row.name;
            EXPECT_TRUE(animator_->playing) << row.name;
            animator_->setSceneAnimation(nullptr);
        }
    }
}

// A track setter whose look-up raises (the target's class has no such method and its "__index" says so):
// the error is dropped like one of the setter's body, and the walk writes the next track.
TEST_F(Animators, TrackSetterWhoseLookUpRaisesIsDroppedAndTheWalkGoesOn) {
    const float x = xAfterStrictTracks(
        "Strict.__index = function(_, key) if key == 'setLabel' then error('no setter') end return Strict[key] end",
        R"({"type": "float", "worldNodePath": [], "scriptPropertySetter": "setLabel",
            "keyCurves": [{"time": 0, "interp": "constant", "value": 1}]})",
        1);
    // 7 means the walk reached the last track although the first setter's look-up raised.
    EXPECT_EQ(x, 7.0f);
    endStrict();
}

// A "strict" class whose "__newindex" refuses undeclared fields and reacts to a declared one: a script
// property track on an undeclared field raises in the store, which is dropped; the walk writes the later
// tracks, the declared field's "__newindex" still sees its value, and the frames go on.
TEST_F(Animators, ScriptPropertyStoreThatRaisesIsDroppedAndTheWalkGoesOn) {
    const float x = xAfterStrictTracks(
        "Strict.__index = Strict ; seen = {} "
        "Strict.__newindex = function(self, key, value) "
        "  if key ~= 'label' then error('undeclared field ' .. key) end "
        "  seen[#seen + 1] = value ; rawset(self, '_label', value) end",
        R"({"type": "float", "worldNodePath": [], "scriptPropertyName": "undeclared",
            "keyCurves": [{"time": 0, "interp": "constant", "value": 1}]},
           {"type": "float", "worldNodePath": [], "scriptPropertyName": "label",
            "keyCurves": [{"time": 0, "interp": "constant", "value": 3}]})",
        2);
    EXPECT_EQ(x, 7.0f);
    // One declared store of 3 was seen, and the undeclared field was never set on the node.
    EXPECT_EQ(global("#seen .. ' ' .. tostring(seen[1]) .. ' ' .. tostring(rawget(animated, 'undeclared'))"),
              "1 3 nil");
    // The frames that follow play it again: each store raises, each is dropped.
    animated_->setLocalPosition(0.0f, 0.0f);
    // playing is set directly so the frame updates advance and walk the tracks again.
    animator_->playing = true;
    application.updateFramework(0.016f);
    application.updateFramework(0.016f);
    EXPECT_EQ(animatedX(), 7.0f);
    // The dropped errors leave nothing on the Lua stack.
    EXPECT_EQ(lua_gettop(state()), 0);
    endStrict();
}

TEST_F(Animators, TimeThatIsNotFiniteIsZero) {
    run("anim:setSceneAnimation(pulse)");
    for (const char* loop : {"true", "false"}) {
        // Both infinities and NaN, from 0/0, with looping on and off.
        for (const char* time : {"math.huge", "-math.huge", "0/0"}) {
            run(std::string("anim:setLoop(") + loop + "); anim:setCurrentTime(0.5); anim:setCurrentTime(" +
                time + ")");
            float x = 1.0f;
            float y = 0.0f;
            animated_->getWorldPosition(&x, &y);
            // The time is forced to 0, where the linear track writes x = 0 after the 0.5 step had
            // written 5.
            EXPECT_EQ(x, 0.0f) << time << " looped " << loop;
            EXPECT_EQ(global("anim:getCurrentTime()"), "0") << time << " looped " << loop;
        }
    }
}

// A track setter or an event handler that destroys its own animator: nothing of it is touched afterwards
// (run under the sanitizers), its second track is not written and no later event fires.
TEST_F(Animators, ScriptThatDestroysItsAnimatorEndsTheWalk) {
    lua::setGlobal(state(), "animated", animated_->luaValue());
    run("function animated:kill(v) removeAndDestroyComponentFromNode(animated, anim) end "
        "function ear.onAnimationEvent(self, name) events[#events + 1] = name; "
        "removeAndDestroyComponentFromNode(animated, anim) end");
    const std::string text = R"({"duration": 1, "animations": [{"type": "float", "worldNodePath": [],
        "scriptPropertySetter": "kill", "keyCurves": [{"time": 0, "interp": "constant", "value": 1}]},
        {"type": "float", "worldNodePath": [], "propertyId": "LocalPositionX",
        "keyCurves": [{"time": 0, "interp": "linear", "value": [0, 10]}, {"time": 1, "value": 0}]}]})";
    SceneAnimation killing;
    ASSERT_EQ(killing.loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size())), 0u);
    for (const bool byEvent : {false, true}) {
        // A fresh animator each round, since each round's script destroys the one it made; the Lua
        // global anim is pointed at it.
        auto* made = static_cast<AnimatorComponent*>(createComponent(COMPONENT_TYPE_ANIMATOR));
        made->bindScriptClass("AnimatorComponent");
        animated_->addComponent(made);
        lua::setGlobal(state(), "anim", made->luaValue());
        animated_->setLocalPosition(0.0f, 0.0f);
        run("events = {}");
        if (byEvent) {
            run("anim:setSceneAnimation(pulse); anim:setLoop(true); anim:setEventListener(ear)");
            made->setCurrentTime(0.0f);
            made->advance(2.5f); // a, b, c twice more and a, b: only the first is delivered
            EXPECT_EQ(events(), "a");
        } else {
            made->setSceneAnimation(&killing);
            made->advance(0.5f);
        }
        // Only the fixture's own animator is left on the node.
        EXPECT_EQ(animated_->components(), (Vector<Component*>{animator_})) << byEvent;
        if (!byEvent) {
            float x = 1.0f;
            float y = 0.0f;
            animated_->getWorldPosition(&x, &y);
            // kill runs as the first track and ends the walk, so the x track, which would write 5,
            // never runs.
            EXPECT_EQ(x, 0.0f);
        }
    }
}

// Script classes whose hooks destroy, detach or attach components, for the roads below.
const char* kHookClasses = R"(
local function class(base) local c = setmetatable({}, {__index = base}) c.__index = c return c end
SelfDestroying = class(ScriptComponent)
function SelfDestroying:start() removeAndDestroyComponentFromNode(self.worldNode, self) end
SelfDestroyingSprite = class(SpriteComponent)
function SelfDestroyingSprite:start() removeAndDestroyComponentFromNode(self.worldNode, self) end
SelfDetaching = class(ScriptComponent)
function SelfDetaching:start() self.worldNode:detachComponent(self) end
AttachingOnStop = class(ScriptComponent)
function AttachingOnStop:stop() if extra:getNode() == nil then self.worldNode:attachComponent(extra) end end
DestroyingOnStop = class(ScriptComponent)
function DestroyingOnStop:stop() stops = stops + 1; removeAndDestroyComponentFromNode(self.worldNode, self) end
Reattaching = class(SpriteComponent)
function Reattaching:start()
    starts = starts + 1
    local node = self.worldNode
    node:detachComponent(self)
    node:attachComponent(self)
end
Leaving = class(ScriptComponent)
function Leaving:start() self.worldNode:detachFromWorld() end
)";

// A track at time 0 that calls the animated node's "kill".
const std::string kKillAtStart = R"({"duration": 1, "animations": [{"type": "float", "worldNodePath": [],
    "scriptPropertySetter": "kill", "keyCurves": [{"time": 0, "interp": "constant", "value": 1}]}]})";

// Animators fixture that also loads the Lua hook classes before each test.
class ScriptHookRoads : public Animators {
protected:
    void SetUp() override {
        Animators::SetUp();
        run(kHookClasses);
    }
    // Every drawn component is alive, started and on a node of the world.
    void expectDrawListRunning(const char* road) {
        // Checked after every road, before its nodes are destroyed.
        for (VisualComponent* entry : gfx::g_spriteBatcher->drawList.entries()) {
            ASSERT_TRUE(g_scriptObjectRegistry->isLive(entry)) << road;
            EXPECT_TRUE(entry->isInWorld()) << road;
            EXPECT_TRUE(entry->node() != nullptr && entry->node()->isInWorld()) << road;
        }
    }
};

// Each road of a script hook (start, stop, an animation event, a track setter) that destroys, detaches or
// attaches a component or an animator while engine code above the hook still holds it. Run under the
// sanitizers: no road may touch freed memory, and none leaves a component started off the world.
TEST_F(ScriptHookRoads, HooksThatDestroyDetachOrAttachLeaveTheEngineSound) {
    SceneAnimation killing;
    ASSERT_EQ(killing.loadFromMemory(kKillAtStart.data(), static_cast<std::uint32_t>(kKillAtStart.size())),
              0u);
    const struct {
        const char* road;
        const char* setUp; // n is a node in the world, m one outside it
        std::function<void()> act;
        const char* result; // a Lua expression
        const char* expected;
    } roads[] = {
        {"start destroys itself: script component added to a node in the world", "",
         [&] { run("c = addNewScriptComponentToNode(n, 'SelfDestroying')"); },
         "tostring(c) .. ' ' .. #n:getAllComponents()", "nil 0"},
        {"start destroys itself: script component, node entering the world",
         "c = addNewScriptComponentToNode(m, 'SelfDestroying')", [&] { run("m:attachToWorld()"); },
         "tostring(rawget(c, '_ptr')) .. ' ' .. #m:getAllComponents()", "nil 0"},
        {"start destroys itself: sprite attached to a node in the world", "",
         [&] { run("s = SpriteComponent.create(SelfDestroyingSprite); n:attachComponent(s)"); },
         "tostring(rawget(s, '_ptr')) .. ' ' .. #n:getAllComponents()", "nil 0"},
        {"start destroys itself: sprite, node entering the world",
         "s = SpriteComponent.create(SelfDestroyingSprite); m:attachComponent(s)",
         [&] { run("m:attachToWorld()"); }, "tostring(rawget(s, '_ptr')) .. ' ' .. #m:getAllComponents()",
         "nil 0"},
        {"event handler destroys the next animator of the frame's walk",
         "older = AnimatorComponent.create(); n:attachComponent(older); older:setSceneAnimation(pulse); "
         "newer = AnimatorComponent.create(); n:attachComponent(newer); newer:setSceneAnimation(pulse); "
         "newer:setEventListener(ear); events = {}; "
         "function ear.onAnimationEvent(self, name) events[#events + 1] = name; "
         "removeAndDestroyComponentFromNode(n, older) end",
         [&] { advanceAnimators(animatorPool(), 0.1f); },
         "table.concat(events, ' ') .. ' ' .. #n:getAllComponents() .. ' ' .. "
         "tostring(rawget(older, '_ptr'))",
         "a 1 nil"},
        {"replay after the track destroyed its animator",
         "k = AnimatorComponent.create(); n:attachComponent(k); "
         "function n:kill(v) removeAndDestroyComponentFromNode(n, k) end",
         [&] {
             // Set from C++ because killing is a local C++ object with no Lua handle.
             globalObject<AnimatorComponent>("k")->setSceneAnimation(&killing);
             run("k:replay()");
         },
         "tostring(rawget(k, '_ptr')) .. ' ' .. #n:getAllComponents()", "nil 0"},
        {"start detaches itself", "", [&] { run("d = addNewScriptComponentToNode(n, 'SelfDetaching')"); },
         "tostring(d:getNode()) .. ' ' .. tostring(d:isActive())", "nil false"},
        {"stop attaches a component to its leaving node",
         "extra = SpriteComponent.create(); addNewScriptComponentToNode(n, 'AttachingOnStop')",
         [&] { run("n:detachFromWorld()"); },
         "tostring(extra:getNode() == n) .. ' ' .. tostring(extra:isActive())", "true false"},
        {"event handler switches the animation during a looped wrap",
         "k = AnimatorComponent.create(); n:attachComponent(k); k:setSceneAnimation(pulse); k:setLoop(true); "
         "k:setEventListener(ear); events = {}; function ear.onAnimationEvent(self, name, time) "
         "events[#events + 1] = string.format('%s@%.2f', name, time); "
         "if #events == 1 then k:setSceneAnimation(pulse) end end",
         [&] { run("k:advanceCurrentTime(2.5)"); }, "table.concat(events, ' ') .. ' ' .. k:getCurrentTime()",
         "a@0.05 0"},
        {"stop destroys itself: the stop runs once", "stops = 0; addNewScriptComponentToNode(n, 'DestroyingOnStop')",
         [&] { run("n:detachFromWorld()"); }, "stops .. ' ' .. #n:getAllComponents()", "1 0"},
        {"start detaches and re-attaches itself: started once, as its kind starts",
         "starts = 0; r = SpriteComponent.create(Reattaching)", [&] { run("n:attachComponent(r)"); },
         "starts .. ' ' .. tostring(r:isActive()) .. ' ' .. #n:getAllComponents()", "1 true 1"},
        {"start takes its node out of the world: nothing after it starts",
         "addNewScriptComponentToNode(m, 'Leaving'); later = SpriteComponent.create(); m:attachComponent(later)",
         [&] { run("m:attachToWorld()"); }, "tostring(later:isActive())", "false"},
        {"a child's start takes the child out of the world: its siblings still enter",
         "c1 = WorldNode.create(); c2 = WorldNode.create(); m:addChildNode(c1); m:addChildNode(c2); "
         "addNewScriptComponentToNode(c1, 'Leaving'); s2 = SpriteComponent.create(); c2:attachComponent(s2)",
         [&] { run("m:attachToWorld()"); }, "tostring(s2:isActive()) .. ' ' .. tostring(c1:getParentNode())",
         "true nil"},
    };
    for (const auto& row : roads) {
        // Each road gets a fresh n in the world and m outside it.
        run("n = WorldNode.create(); n:attachToWorld(); m = WorldNode.create()");
        run(row.setUp);
        row.act();
        EXPECT_EQ(global(row.result), row.expected) << row.road;
        expectDrawListRunning(row.road);
        // The frame's destruction step takes both nodes and what they hold.
        run("n:destroy(); m:destroy(); if c1 then c1:destroy(); c1 = nil end");
        // Runs the destruction step for the nodes destroyed from Lua above.
        destroyMarkedNodes();
    }
}

// A component destroyed by a script is dead to every script at once; its pool slot goes to a new
// component only once the outermost engine call that may run scripts (here a node entering the world) has
// returned, not when a nested one (an attachment inside the hook) does.
TEST_F(ScriptHookRoads, DestroyedComponentIsDeadAtOnceAndItsSlotWaitsForTheOutermostCall) {
    run("Destroyer = setmetatable({}, {__index = ScriptComponent}); Destroyer.__index = Destroyer; "
        "function Destroyer:start() "
        "  removeAndDestroyComponentFromNode(self.worldNode, victim); "
        "  seen = {tostring(rawget(victim, '_ptr')), tostring(pcall(victim.isActive, victim))}; "
        "  local fresh = SpriteComponent.create(); self.worldNode:attachComponent(fresh); "
        "  local second = SpriteComponent.create(); "
        "  seen[3] = tostring(tostring(rawget(fresh, '_ptr')) == slot or "
        "                     tostring(rawget(second, '_ptr')) == slot) "
        "end "
        "victim = SpriteComponent.create(); slot = tostring(rawget(victim, '_ptr')); "
        "m = WorldNode.create(); m:attachComponent(victim); addNewScriptComponentToNode(m, 'Destroyer')");
    auto* victim = globalObject<Component>("victim");
    // Adding m to the world starts Destroyer, which destroys victim and makes two sprites while
    // this outer call is still running.
    g_world->root.addChild(globalObject<WorldNode>("m"));
    EXPECT_FALSE(g_scriptObjectRegistry->isLive(victim));
    // Not live, not callable, and no new component took its memory while the hook's caller held it.
    EXPECT_EQ(global("table.concat(seen, ' ')"), "nil false false");
    // Once the outer call has returned, the next sprite reuses the freed slot.
    run("later = SpriteComponent.create()");
    EXPECT_EQ(global("tostring(rawget(later, '_ptr')) == slot"), "true");
}

} // namespace
} // namespace dwen
