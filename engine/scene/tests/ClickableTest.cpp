/*
 * Exercises clickables on top of the click fixture: hit testing of box and circle shapes, the
 * layer-ordered list in the clickable world, and its category mask. It also drives the press,
 * release and click dispatch with real SDL mouse events through the input driver. ClickDispatch
 * turns world points into window coordinates, pumps one event per frame and then dispatches
 * against its cameras. Each Lua listener call is logged into a global table. Later cases destroy
 * listeners or clickables in the middle of a click, including from inside handler look-ups, and
 * check that the world's pressed pointer is cleared. The last test loads clickables from scene
 * JSON.
 */
#include "engine/app/EventListenerMap.h"
#include "engine/app/input/InputDeviceSDLTouchView.h"
#include "engine/app/input/InputDriver.h"
#include "engine/scene/tests/ClickFixture.h"

#include <SDL.h>

namespace dwen {
namespace {

using testing::ClickTest;

TEST_F(ClickTest, HitTestShapes) {
    ClickableComponent* clickable = box(0.0f, 0.0f, 10.0f, 10.0f);
    const struct {
        std::int32_t shape;
        float first;
        float second;
        float centerX;
        float x;
        float y;
        bool hit;
    } cases[] = {
        {0, 10, 10, 0, 5, 5, true},       {0, 10, 10, 0, 5.01f, 0, false}, {0, 10, 10, 0, -5, -5, true},
        {0, 10, 4, 0, 0, 2.5f, false},    {0, 10, 10, 3, 8, 0, true},      {0, 10, 10, 3, -2.5f, 0, false},
        {1, 10, 0, 0, 10, 0, true},       {1, 10, 0, 0, 7.1f, 7.1f, false}, {1, 10, 0, 0, 0, -10, true},
        {2, 10, 10, 0, 0, 0, false},      {-1, 10, 10, 0, 0, 0, false},
    };
    // Shape 0 is a box of width first and height second, shape 1 is a circle of radius first, and
    // shapes 2 and -1 never hit; points on an edge count as hits. With centre x 3 the box spans
    // -2..8, so x 8 hits and -2.5 misses. For the circle, (7.1, 7.1) lies about 10.04 from the
    // centre and misses, while (0, -10) lies on the edge and hits.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "shape " << c.shape << " at " << c.x << ", " << c.y);
        clickable->setShape(c.shape, c.first, c.second);
        clickable->setCenter(c.centerX, 0.0f);
        EXPECT_EQ(clickable->hitTest(c.x, c.y), c.hit);
    }
    // World points go through the node's transform.
    clickable->setShape(0, 10.0f, 10.0f);
    clickable->setCenter(0.0f, 0.0f);
    clickable->node()->setLocalPosition(100.0f, 50.0f);
    // With the node at (100, 50), the world point (104, 46) is local (4, -4), inside the 10 x 10
    // box; (4, 4) is local (-96, -46), far outside it.
    EXPECT_TRUE(clickable->hitTest(104.0f, 46.0f));
    EXPECT_FALSE(clickable->hitTest(4.0f, 4.0f));
}

TEST_F(ClickTest, FindFirstHitTakesTheTopmostInTheMask) {
    ClickableComponent* low = box(0, 0, 10, 10, 3);
    ClickableComponent* high = box(0, 0, 10, 10, 5);
    ClickableComponent* far = box(0, 0, 10, 10, 9, 40);
    ASSERT_EQ(g_clickableWorld->clickables().size(), 3u);
    // far, the clickable with the highest layer, heads the list.
    EXPECT_EQ(g_clickableWorld->clickables().front(), far);
    EXPECT_EQ(g_clickableWorld->findFirstHit(0, 0, 0xFFFFFFFFu), high); // category 40 is never seen
    EXPECT_EQ(g_clickableWorld->findFirstHit(0, 0, 0), nullptr);
    // Mask bit n admits category n, so clearing bit 0 hides both clickables in category 0.
    EXPECT_EQ(g_clickableWorld->findFirstHit(0, 0, 0xFFFFFFFEu), nullptr); // both in category 0
    high->disable();
    EXPECT_EQ(g_clickableWorld->findFirstHit(0, 0, 0xFFFFFFFFu), low);
    high->enable();

    // A layer change flags the list; the next frame's sort makes the other one the first hit.
    low->setLayer(7);
    low->updateWorldZIndex();
    EXPECT_TRUE(g_clickableWorld->isDirty());
    // findFirstHit walks the list as it stands, so until dispatch re-sorts it, the old order still
    // puts high first.
    EXPECT_EQ(g_clickableWorld->findFirstHit(0, 0, 0xFFFFFFFFu), high);
    g_clickableWorld->dispatch();
    EXPECT_FALSE(g_clickableWorld->isDirty());
    EXPECT_EQ(g_clickableWorld->findFirstHit(0, 0, 0xFFFFFFFFu), low);

    // Stopped clickables leave the list; the world z-index follows the node.
    high->node()->setZIndex(20);
    high->node()->updateWorldZIndex();
    // The world z-index is the node's z-index plus the layer: 20 + 5 = 25.
    EXPECT_EQ(high->worldZIndex(), 25);
    high->node()->leaveWorld();
    EXPECT_EQ(g_clickableWorld->clickables().size(), 2u);
}

// The dispatch through a real input driver: mouse events at window coordinates on a 1280 x 720 view.
class ClickDispatch : public ClickTest {
protected:
    void SetUp() override {
        ClickTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        // Window id 7 matches the windowID that frame sets on every event, and the 1280 x 720 size
        // matches the fixture's screen.
        zund::malvisto::g_touchViewRect = {0, 0, 1280, 720, 1.0f, 7};
        ::testing::internal::CaptureStdout();
        // The driver's stdout output is captured and dropped, here and around each update and
        // shutdown.
        const zund::Result started = driver_.Initialize(&listeners_);
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(started, 0u);
        zund::malvisto::InputDriver::SetSingleton(&driver_);
        // Every Listener handler appends "handler listenerName clickableName" to Log, so a test
        // can read back both the order and the targets of the calls.
        run(R"(
            Log = {}
            Listener = {} Listener.__index = Listener
            for _, name in ipairs({"onPressed", "onReleased", "onClicked"}) do
                Listener[name] = function(self, clickable)
                    Log[#Log + 1] = name .. " " .. self.name .. " " .. clickable.name
                end
            end)");
        cameras_.push_back(camera(0, 0));
    }
    void TearDown() override {
        ::testing::internal::CaptureStdout();
        driver_.Shutdown();
        ::testing::internal::GetCapturedStdout();
        zund::malvisto::InputDriver::SetSingleton(nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        Vector<CameraComponent*>().swap(cameras_); // its memory goes back before the test's allocator does
        ClickTest::TearDown();
    }

    // A clickable named `name` whose listener is a new object of the class named "L<name>".
    ClickableComponent* named(const char* name, float x, float y, std::int32_t layer = 0,
                              const char* listenerClass = "Listener") {
        ClickableComponent* clickable = box(x, y, 20, 20, layer);
        clickable->luaValue().setField("name", LuaValue::fromString(state_, name));
        // The listener object is named "L" plus the clickable's name, which is how the log tells
        // listener and clickable apart.
        testing::TestScriptObject* listener = make(BASE_OBJECT_TYPE::SCRIPT, (std::string("L") + name).c_str());
        EXPECT_EQ(listener->bindScriptClass(listenerClass), 0u);
        clickable->setClickListener(listener);
        return clickable;
    }
    // One frame with the button going down, moving or going up at the world point seen by a camera at the
    // origin. A release is found where the pointer was in the frame before it.
    void frame(std::uint32_t type, float worldX, float worldY) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.windowID = 7;
            // Window x is world x shifted by half the width, and window y is flipped so the world
            // origin sits at the screen centre: world (100, 50) becomes window (740, 310).
            event.motion.x = static_cast<int>(worldX + 640.0f);
            event.motion.y = static_cast<int>(720.0f - (worldY + 360.0f));
        } else {
            event.button.windowID = 7;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = static_cast<int>(worldX + 640.0f);
            event.button.y = static_cast<int>(720.0f - (worldY + 360.0f));
        }
        SDL_PushEvent(&event);
        ::testing::internal::CaptureStdout();
        // The event passes through the listener map and the driver's update before dispatch reads
        // this frame's pointer state.
        PumpSdlEvents(listeners_);
        driver_.Update();
        ::testing::internal::GetCapturedStdout();
        g_clickableWorld->dispatch(&cameras_);
    }
    void press(float worldX, float worldY) { frame(SDL_MOUSEBUTTONDOWN, worldX, worldY); }
    // Moves there (still pressed), then lets go in the next frame.
    void release(float worldX, float worldY) {
        frame(SDL_MOUSEMOTION, worldX, worldY);
        frame(SDL_MOUSEBUTTONUP, worldX, worldY);
    }
    std::string log() { return eval("table.concat(Log, ', ')"); }

    EventListenerMap listeners_;
    zund::malvisto::InputDriver driver_;
    Vector<CameraComponent*> cameras_;
};

TEST_F(ClickDispatch, PressAndReleaseOnOneClickable) {
    named("A", 100, 50);
    press(100, 50);
    EXPECT_EQ(log(), "onPressed LA A");
    // (105, 45) still lies in A's 20 x 20 box around (100, 50), so a release on the same clickable
    // also makes a click.
    release(105, 45);
    EXPECT_EQ(log(), "onPressed LA A, onReleased LA A, onClicked LA A");
    EXPECT_EQ(g_clickableWorld->pressed, nullptr);
}

TEST_F(ClickDispatch, ReleaseElsewhereOrAfterAMiss) {
    named("A", 100, 50);
    named("B", -100, -50);
    press(100, 50);
    // A release on another clickable goes to that clickable only and produces no click.
    release(-100, -50);
    EXPECT_EQ(log(), "onPressed LA A, onReleased LB B");
    EXPECT_EQ(g_clickableWorld->pressed, nullptr);

    run("Log = {}");
    press(0, 0);
    EXPECT_EQ(log(), "");
    // After a press on empty space, the release still reaches A but is not a click.
    release(100, 50);
    EXPECT_EQ(log(), "onReleased LA A");

    // The release on nothing still forgets the pressed clickable.
    run("Log = {}");
    press(100, 50);
    release(300, 300);
    EXPECT_EQ(log(), "onPressed LA A");
    EXPECT_EQ(g_clickableWorld->pressed, nullptr);
}

TEST_F(ClickDispatch, LaterCamerasAreTriedFirst) {
    named("A", 100, 50);
    named("B", 600, 50);
    cameras_.push_back(camera(500, 0)); // the same screen point is 500 further right for it
    press(100, 50);
    // Cameras are tried from the last one back. The second camera sees the press at (600, 50) and
    // hits B, so A is never tried.
    release(100, 50);
    EXPECT_EQ(log(), "onPressed LB B, onReleased LB B, onClicked LB B");

    run("Log = {}");
    press(-200, 50); // nothing for the later camera at 300, 50; the first one sees nothing either
    release(-200, 50);
    EXPECT_EQ(log(), "");
    cameras_.back()->node()->setLocalPosition(5000, 0);
    // The world transform is invalidated so that the move takes effect. At x 5000 the later camera
    // sees nothing, and the first camera's hit on A is used.
    cameras_.back()->node()->invalidateWorldTransform();
    press(100, 50);
    EXPECT_EQ(log(), "onPressed LA A");
}

TEST_F(ClickDispatch, MaskZeroCallsNothing) {
    named("A", 100, 50);
    // The script binding sets the world's category mask, and findFirstHit uses that mask; with
    // zero, no clickable matches.
    run("ClickableComponent.setAutoRaycastMask(0)");
    EXPECT_EQ(g_clickableWorld->categoryMask, 0u);
    press(100, 50);
    release(100, 50);
    EXPECT_EQ(log(), "");
}

TEST_F(ClickDispatch, DestroyedListenerOrClickableBetweenPressAndRelease) {
    named("A", 100, 50);
    press(100, 50);
    objects_.clear(); // the listener goes; its id no longer names anything
    release(100, 50);
    // With the listener gone, the release finds nobody to call.
    EXPECT_EQ(log(), "onPressed LA A");

    run("Log = {}");
    ClickableComponent* b = named("B", -100, 0, 5);
    press(-100, 0);
    EXPECT_EQ(g_clickableWorld->pressed, b);
    WorldNode* node = b->node();
    node->removeComponent(b);
    b->destroyScriptObject();
    delete b;
    // Detaching and deleting the pressed clickable clears the world's pressed pointer, so the
    // later release touches nothing of it.
    EXPECT_EQ(g_clickableWorld->pressed, nullptr);
    release(-100, 0);
    EXPECT_EQ(log(), "onPressed LB B");
}

// A listener class whose "__index" raises for a handler it lacks: the error is dropped like one of a
// handler's body, and the other handlers of the click run.
TEST_F(ClickDispatch, HandlerLookUpThatRaisesIsDroppedAndTheClickGoesOn) {
    run(R"(
        Strict = {}
        Strict.__index = function(_, key)
            if key == "onPressed" then error("no handler " .. key) end
            return Listener[key]
        end)");
    named("A", 100, 50, 0, "Strict");
    press(100, 50);
    release(100, 50);
    // The raising __index was only hit for onPressed, and the release and click handlers still
    // run.
    EXPECT_EQ(log(), "onReleased LA A, onClicked LA A");
}

// A listener whose "__index" destroys the clickable being clicked, and makes a new one that may take its
// memory, while the handler is looked up: the handler gets the clicked one's table, never the new one.
TEST_F(ClickDispatch, HandlerLookUpThatDestroysTheClickedClickableHandsOnlyIt) {
    // These are static so that the captureless lambda below, which must convert to a plain
    // lua_CFunction, can reach them.
    static ClickableComponent* s_clicked = nullptr;
    static Component* s_fresh = nullptr;
    lua_pushcfunction(state_, [](lua_State* s) {
        s_clicked->node()->removeComponent(s_clicked);
        destroyComponent(s_clicked);
        s_fresh = createComponent(COMPONENT_TYPE_CLICKABLE);
        s_fresh->bindScriptClass("ClickableComponent");
        s_fresh->luaValue().setField("name", LuaValue::fromString(s, "Z"));
        return 0;
    });
    lua_setglobal(state_, "DestroyClicked");
    run(R"(
        Destroying = {}
        Destroying.__index = function(_, key)
            if key == destroyingAt and not done then done = true; DestroyClicked() end
            return Listener[key]
        end)");
    const struct {
        const char* handler;
        const char* log;
    } cases[] = {
        {"onPressed", "onPressed LA A"},
        {"onReleased", "onPressed LA A, onReleased LA A"},
        {"onClicked", "onPressed LA A, onReleased LA A, onClicked LA A"},
    };
    for (const auto& c : cases) {
        // The done flag makes the destroy happen once per case, on the first look-up of the chosen
        // handler.
        run(std::string("Log = {}; done = false; destroyingAt = '") + c.handler + "'");
        s_clicked = named("A", 100, 50, 0, "Destroying");
        press(100, 50);
        release(100, 50);
        // The handler whose look-up destroyed A still runs with A's table, and no later handler
        // runs for it.
        EXPECT_EQ(log(), c.log) << c.handler;
        EXPECT_EQ(eval("done"), "true") << c.handler;
        EXPECT_EQ(g_clickableWorld->pressed, nullptr) << c.handler;
        // The clickable made during the look-up is detached from everything and is freed here
        // before the next case.
        if (s_fresh != nullptr) {
            destroyComponent(s_fresh);
            s_fresh = nullptr;
        }
    }
}

TEST_F(ClickDispatch, ReleaseHandlerThatDestroysItsClickableEndsTheClick) {
    ClickableComponent* a = named("A", 100, 50);
    run(R"(
        Listener.onReleased = function(self, clickable)
            Log[#Log + 1] = "onReleased"
            Destroy()
        end)");
    // The clickable is passed to the closure as a light userdata up-value.
    lua_pushlightuserdata(state_, a);
    lua_pushcclosure(state_, [](lua_State* s) {
        auto* clickable = static_cast<ClickableComponent*>(lua_touserdata(s, lua_upvalueindex(1)));
        clickable->node()->removeComponent(clickable);
        clickable->destroyScriptObject();
        delete clickable;
        return 0;
    }, 1);
    lua_setglobal(state_, "Destroy");
    press(100, 50);
    release(100, 50);
    // Destroying the clickable inside onReleased ends the click, so onClicked is never called.
    EXPECT_EQ(log(), "onPressed LA A, onReleased");
}

} // namespace
} // namespace dwen

namespace dwen {
namespace {

// Builds a scene whose root has z-index 2. The root holds a clickable with layer 3, centre (1, 2)
// and the given shape JSON, whose listener is the component with the given id, plus a Listener
// script component with id "script".
std::string clickableScene(const std::string& shape, const std::string& listener = "script") {
    return R"({"rootWorldNode": {"id": "root", "scriptType": "WorldNode", "properties": {}, "name": "root",
  "transform": [1, 0, 0, 0, 1, 0], "enabled": true, "zIndex": 2, "category": 0, "visible": true,
  "color": [1, 1, 1, 1], "children": [], "components": [
  {"id": "click", "type": "ClickableComponent", "scriptType": "ClickableComponent", "properties": {"name": "C"},
   "enabled": true, "layer": 3, "center": [1, 2], "clickCallbackComponent": ")" + listener + R"(",
   "shape": )" + shape + R"(},
  {"id": "script", "type": "ScriptComponent", "scriptType": "Listener", "properties": {"name": "S"},
   "enabled": true}]}})";
}

TEST_F(ClickTest, SceneFileClickables) {
    run(R"(Listener = {} Listener.__index = Listener
           function Listener:onClicked(c) Clicked = self.name .. " " .. c.name end)");
    const struct {
        const char* what;
        std::string text;
        zund::Result code;
        std::int32_t shape;
    } cases[] = {
        {"box", clickableScene(R"({"type": 0, "width": 4, "height": 6})"), 0, 0},
        {"circle", clickableScene(R"({"type": 1, "radius": 5})"), 0, 1},
        {"shape type 2", clickableScene(R"({"type": 2, "radius": 5})"), 0x8064000e, -1},
        {"box without height", clickableScene(R"({"type": 0, "width": 4})"), 0x8064000d, -1},
        {"circle radius a string", clickableScene(R"({"type": 1, "radius": "5"})"), 0x8064000e, -1},
        {"unknown listener", clickableScene(R"({"type": 1, "radius": 5})", "nobody"), 0x80650005, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        // finishLoad runs only after a successful load, and each failing row expects its own
        // nonzero code from one of the two steps.
        zund::Result result = scene.loadFromMemory(c.text.data(), static_cast<std::uint32_t>(c.text.size()));
        if (result == 0) {
            result = scene.finishLoad();
        }
        EXPECT_EQ(result, c.code);
        if (result != 0) {
            scene.unload();
            continue;
        }
        WorldNode* root = nullptr;
        ASSERT_EQ(scene.instantiate(&root), 0u);
        ASSERT_EQ(g_world->root.addChild(root), 0u);
        auto* clickable = static_cast<ClickableComponent*>(root->components()[0]);
        EXPECT_EQ(clickable->shape(), c.shape);
        EXPECT_EQ(clickable->layer(), 3);
        // 2 from the root's z-index plus 3 from the clickable's layer.
        EXPECT_EQ(clickable->worldZIndex(), 5);
        EXPECT_FLOAT_EQ(clickable->center()[1], 2.0f);
        EXPECT_EQ(clickable->clickListener(), root->components()[1]);
        // The listener receives through its own table.
        const LuaValue handler = clickable->clickListener()->luaValue().getField("onClicked");
        // This calls onClicked the way dispatch would, with the listener's table as self and the
        // clickable's table as the argument, giving "S C" from their name properties.
        handler.call2(clickable->clickListener()->luaValue(), clickable->luaValue());
        EXPECT_EQ(eval("Clicked"), "S C");
        // The box of height 6 reaches 3 above centre y 2, so y 5 hits and y 5.1 misses; the circle
        // of radius 5 reaches y 7.
        EXPECT_TRUE(clickable->hitTest(1.0f, c.shape == 0 ? 5.0f : 7.0f));
        EXPECT_FALSE(clickable->hitTest(1.0f, c.shape == 0 ? 5.1f : 7.1f));
        g_world->root.removeChild(root);
        EXPECT_EQ(destroyWorldNodeTree(root), 0u);
        scene.unload();
    }
}

} // namespace
} // namespace dwen
