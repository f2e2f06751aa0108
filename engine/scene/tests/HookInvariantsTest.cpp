// Whatever a script hook does to its own component, its node, the node's parent, the next sibling or
// another component of the node, the world stays consistent: checked over every combination of hook,
// action, target and component kind, each in a fresh set of nodes, and on named rows.
#include "engine/app/PackageStart.h"
#include "engine/app/tests/FrameworkFixture.h"
#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/resources/render/CameraList.h"
#include "engine/resources/render/SpriteBatcher.h"
#include "engine/resources/render/tests/GlContextFixture.h"
#include "engine/scene/AnimatorComponent.h"
#include "engine/scene/World.h"
#include "engine/scene/animation/SceneAnimation.h"
#include "engine/testing/BootPackage.h"
#include "engine/testing/WorldCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

namespace dwen {
namespace {

// Classes made per combination: a subject component of one kind whose hook runs `act`, and a node class
// whose start or stop does. `plan` names the target and the action; `fired` lets the action run once.
const char* kHarness = R"(
Kinds = {script = ScriptComponent, visual = SpriteComponent, animatedSprite = AnimatedSpriteComponent,
         camera = CameraComponent, clickable = ClickableComponent, sound = SoundComponent,
         animator = AnimatorComponent}
local hookNames = {componentStart = 'start', componentStop = 'stop', event = 'onAnimationEvent',
                   update = 'update', nodeStart = 'start', nodeStop = 'stop'}
local nodeHooks = {nodeStart = true, nodeStop = true}

local function class(base, hook, raisingLookUp)
  local c = setmetatable({}, {__index = base})
  c.__index = c
  local name = hookNames[hook]
  if name == nil then return c end
  -- Counts how deep the hook runs: it must never be entered again while it runs.
  c[name] = function()
    depth = depth + 1
    if depth > 1 then reentered = true end
    local ok, message = pcall(act)
    depth = depth - 1
    if not ok then error(message, 0) end
  end
  if raisingLookUp then
    c.__index = function(_, key)
      if key == name and not fired then fired = true; error('the look-up raises') end
      return c[key]
    end
  end
  return c
end

local function moveComponent(component, to)
  local node = component:getNode()
  if node then node:detachComponent(component) end
  return to:attachComponent(component)
end

local componentActions = {
  destroy = function(c) local n = c:getNode(); if n then removeAndDestroyComponentFromNode(n, c) end end,
  detach = function(c) local n = c:getNode(); if n then n:detachComponent(c) end end,
  attachIn = function(c) moveComponent(c, W) end,
  attachOut = function(c) moveComponent(c, X) end,
}
local nodeActions = {
  moveIn = function(n) n:setNewParent(W) end,
  moveOut = function(n) n:setNewParent(X) end,
  detachNode = function(n) n:detachFromWorld() end,
  destroyNode = function(n) n:destroy() end,
}

function act()
  if fired then return end
  fired = true
  if plan.action == 'raise' then error('the body raises') end
  local target = ({self = S, other = O, node = N, parent = P, sibling = Q})[plan.target]
  local action = componentActions[plan.action] or nodeActions[plan.action]
  action(target)
end

-- P holds N and then Q; W is in the world, X outside; O is a sprite of N; S the subject of N; A an
-- animator of N for the event hook (S itself for the animator kind).
function setUp(kind, hook, target, action, raisingLookUp)
  fired, depth, reentered = false, 0, false
  plan = {target = target, action = action}
  local subjectClass = class(Kinds[kind], nodeHooks[hook] and 'none' or hook, raisingLookUp and not nodeHooks[hook])
  local nodeClass = nodeHooks[hook] and class(WorldNode, hook, raisingLookUp) or nil
  P = WorldNode.create(); N = WorldNode.create(nodeClass); Q = WorldNode.create()
  W = WorldNode.create(); W:attachToWorld(); X = WorldNode.create()
  O = SpriteComponent.create(); N:attachComponent(O)
  S = Kinds[kind].create(subjectClass)
  A = kind == 'animator' and S or AnimatorComponent.create()
  if A ~= S then N:attachComponent(A) end
  if hook ~= 'componentStart' then N:attachComponent(S) end
  P:addChildNode(N); P:addChildNode(Q)
  if hook ~= 'nodeStart' then P:attachToWorld() end
end

triggers = {
  componentStart = function() N:attachComponent(S) end,
  componentStop = function() P:detachFromWorld() end,
  nodeStart = function() P:attachToWorld() end,
  nodeStop = function() P:detachFromWorld() end,
}

-- Every node is marked, and every component still alive is destroyed through a node of its own.
function destroyAll()
  for _, node in ipairs({P, N, Q, W, X}) do pcall(node.destroy, node) end
  for _, component in ipairs({S, O, A}) do
    if rawget(component, '_ptr') ~= nil then
      local node = component:getNode()
      if node == nil then node = WorldNode.create(); node:attachComponent(component); node:destroy() end
      removeAndDestroyComponentFromNode(node, component)
    end
  end
end
)";

// Duration 1, the node's x from 0 to 10, one event at 0.5.
const char* kEventAnimation = R"({"duration": 1, "animations": [{"type": "float", "worldNodePath": [],
    "propertyId": "LocalPositionX", "keyCurves": [{"time": 0, "interp": "linear", "value": [0, 10]},
    {"time": 1, "value": 0}]}], "events": [{"time": 0.5, "name": "half"}]})";

class HookInvariants : public testing::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        testing::InstallBootPackage(root, kHarness);
        ASSERT_EQ(bootApplication(settings), 0u);
        ASSERT_EQ(startProject(settings), 0u);
        // A GL context, the batcher's programs and the camera list: started components are listed and
        // a frame's batch is built as on the console.
        const std::string failure = gl_.open();
        ASSERT_TRUE(failure.empty()) << failure;
        const std::string system = root + "/system";
        std::filesystem::create_directories(system);
        std::filesystem::copy(TEST_SOURCE_ROOT "/engine/resources/render/shaders", system + "/shaders");
        ASSERT_EQ(gfx::createSpriteBatcher(system), 0u);
        ASSERT_EQ(gfx::createCameraList(4, 4, 1, 0), 0u);
        ASSERT_EQ(events_.loadFromMemory(kEventAnimation, static_cast<std::uint32_t>(std::strlen(kEventAnimation))),
                  0u);
    }
    void TearDown() override {
        events_.unload();
        FrameworkTest::TearDown();
        gl_.close();
    }

    // A frame's update and its batch build.
    void frame() {
        application.updateFramework(0.016f);
        gfx::g_spriteBatcher->build(*gfx::g_cameraList);
    }
    // The unload's step for the world.
    void unload() { g_world->root.destroyChildren(); }
    // The animator A plays the event animation with S as its listener, and the frame's animator step
    // crosses the event.
    void playEvent() {
        auto* animator = globalObject<AnimatorComponent>("A");
        ASSERT_NE(animator, nullptr);
        animator->setSceneAnimation(&events_);
        luaError("A:setEventListener(S)");
        advanceAnimators(animatorPool(), 0.6f);
    }

    GlWindow gl_;
    SceneAnimation events_;
};

struct Combination {
    const char* hook;
    const char* target;
    const char* action;
    bool raisingLookUp;
};

std::vector<Combination> combinations() {
    const char* const hooks[] = {"componentStart", "componentStop", "nodeStart", "nodeStop", "event", "update"};
    const char* const componentTargets[] = {"self", "other"};
    const char* const componentActions[] = {"destroy", "detach", "attachIn", "attachOut"};
    const char* const nodeTargets[] = {"node", "parent", "sibling"};
    const char* const nodeActions[] = {"moveIn", "moveOut", "detachNode", "destroyNode"};
    std::vector<Combination> all;
    for (const char* hook : hooks) {
        for (const char* target : componentTargets) {
            for (const char* action : componentActions) {
                all.push_back({hook, target, action, false});
            }
        }
        for (const char* target : nodeTargets) {
            for (const char* action : nodeActions) {
                all.push_back({hook, target, action, false});
            }
        }
        all.push_back({hook, "self", "raise", false});
        all.push_back({hook, "self", "none", true});
    }
    return all;
}

// Every hook x every action on every target x every kind, each on new nodes: the world check passes after
// the engine call that ran the hook, after a frame, after destroying everything and a frame, and after
// the unload's step. Run under the sanitizers, no combination may touch freed memory.
TEST_F(HookInvariants, EveryHookActionTargetAndKindLeavesTheWorldConsistent) {
    const char* const kinds[] = {"script", "visual", "animatedSprite", "camera", "clickable", "sound", "animator"};
    std::vector<std::string> failures;
    int runs = 0;
    int failed = 0;
    for (const char* kind : kinds) {
        for (const Combination& c : combinations()) {
            ++runs;
            const std::size_t failuresBefore = failures.size();
            const std::string name = std::string(kind) + " " + c.hook + " " + c.action + " " + c.target +
                                     (c.raisingLookUp ? " (raising look-up)" : "");
            const std::string setUp = std::string("setUp('") + kind + "', '" + c.hook + "', '" + c.target + "', '" +
                                      c.action + "', " + (c.raisingLookUp ? "true" : "false") + ")";
            const std::string setUpError = luaError(setUp);
            if (!setUpError.empty()) {
                failures.push_back(name + ": set-up: " + setUpError);
                ++failed;
                continue;
            }
            const std::string hook = c.hook;
            if (hook == "event") {
                playEvent();
            } else if (hook == "update") {
                application.updateFramework(0.016f);
            } else {
                luaError("triggers['" + hook + "']()");
            }
            // Each hook ran, or its look-up raised, and was not entered again while it ran.
            if (global("fired") != "true") {
                failures.push_back(name + ": the hook did not run");
            }
            if (global("reentered") != "false") {
                failures.push_back(name + ": the hook was entered again while it ran");
            }
            const auto check = [&](const char* when) {
                const std::string problem = testing::checkWorld();
                if (!problem.empty()) {
                    failures.push_back(name + ", " + when + ": " + problem);
                }
                return problem.empty();
            };
            if (check("after the hook") && (frame(), check("after a frame"))) {
                const std::string error = luaError("destroyAll()");
                if (!error.empty()) {
                    failures.push_back(name + ": destroying: " + error);
                }
                frame();
                check("after destroying everything and a frame");
            }
            unload();
            check("after unload");
            failed += failures.size() != failuresBefore ? 1 : 0;
        }
    }
    EXPECT_EQ(runs, 7 * 6 * 22);
    std::string report;
    for (const std::string& failure : failures) {
        report += failure + "\n";
    }
    EXPECT_TRUE(failures.empty()) << failed << " of " << runs << " combinations failed:\n" << report;
}

// Scripts for the named rows: hooks that move, hand on or take out what they run on.
const char* kRoadClasses = R"(
local function class(base) local c = setmetatable({}, {__index = base}) c.__index = c return c end
LeavingSprite = class(SpriteComponent)
function LeavingSprite:start() self.worldNode:detachFromWorld() end
LeavingCamera = class(CameraComponent)
function LeavingCamera:start() self.worldNode:detachFromWorld() end
HandingOn = class(SpriteComponent)
function HandingOn:stop()
  self:getNode():detachComponent(self)
  handed, message = pcall(other.attachComponent, other, self)
end
MovingItsNode = class(SpriteComponent)
function MovingItsNode:start() self.worldNode:setNewParent(w) end
MovingItself = class(SpriteComponent)
function MovingItself:start() self.worldNode:detachComponent(self); w:attachComponent(self) end
RaisingLookUp = class(SpriteComponent)
function RaisingLookUp:start() starts = starts + 1 end
function RaisingLookUp:stop() stops = stops + 1 end
RaisingLookUp.__index = function(_, key)
  if raising and (key == 'start' or key == 'stop') then error('the look-up raises') end
  return RaisingLookUp[key]
end
DetachingItself = class(WorldNode)
function DetachingItself:stop() stops = stops + 1; self:detachFromWorld() end
CountingStops = class(WorldNode)
function CountingStops:stop() stops = stops + 1 end
DetachingItsNode = class(ScriptComponent)
function DetachingItsNode:stop() self:getNode():detachFromWorld() end
MovingTheNextSibling = class(WorldNode)
function MovingTheNextSibling:stop() b:setNewParent(self) end
)";

// Duration 1, the child "t"'s x from 0 to 10.
const char* kChildTrack = R"({"duration": 1, "animations": [{"type": "float", "worldNodePath": ["t"],
    "propertyId": "LocalPositionX", "keyCurves": [{"time": 0, "interp": "linear", "value": [0, 10]},
    {"time": 1, "value": 10}]}]})";

// The roads found before, one row each: the world check passes after the act, after a frame and after
// unload, and each row's own outcome holds.
TEST_F(HookInvariants, RoadsFound) {
    ASSERT_EQ(luaError(kRoadClasses), "");
    const auto run = [&](const char* chunk) { EXPECT_EQ(luaError(chunk), "") << chunk; };
    SceneAnimation childTrack;
    ASSERT_EQ(childTrack.loadFromMemory(kChildTrack, static_cast<std::uint32_t>(std::strlen(kChildTrack))), 0u);
    const struct {
        const char* road;
        const char* setUp; // n is a node in the world, w another, m one outside it
        std::function<void()> act;
        const char* result; // a Lua expression
        const char* expected;
    } roads[] = {
        {"sprite whose start detaches its node, destroyed by script",
         "c = SpriteComponent.create(LeavingSprite); n:attachComponent(c)",
         [&] { run("removeAndDestroyComponentFromNode(n, c)"); },
         "tostring(n:getParentNode()) .. ' ' .. tostring(rawget(c, '_ptr'))", "nil nil"},
        {"sprite whose start detaches its node, destroyed with its node",
         "c = SpriteComponent.create(LeavingSprite); n:attachComponent(c)", [&] {
             run("n:destroy()");
             frame();
         },
         "tostring(rawget(n, '_ptr')) .. ' ' .. tostring(rawget(c, '_ptr'))", "nil nil"},
        {"camera whose start detaches its node, destroyed by script",
         "c = CameraComponent.create(LeavingCamera); n:attachComponent(c)",
         [&] { run("removeAndDestroyComponentFromNode(n, c)"); }, "tostring(rawget(c, '_ptr'))", "nil"},
        {"camera whose start detaches its node, destroyed with its node",
         "c = CameraComponent.create(LeavingCamera); n:attachComponent(c)", [&] {
             run("n:destroy()");
             frame();
         },
         "tostring(rawget(c, '_ptr'))", "nil"},
        {"stop hands its component to another node during removeAndDestroyComponentFromNode",
         "other = w; c = SpriteComponent.create(HandingOn); n:attachComponent(c)",
         [&] { run("removeAndDestroyComponentFromNode(n, c)"); },
         "tostring(handed) .. ' ' .. #w:getAllComponents() .. ' ' .. tostring(rawget(c, '_ptr')) .. ' ' .. "
         "tostring(message:find('being destroyed') ~= nil)",
         "false 0 nil true"},
        {"start moves its node: started and drawn there", "c = SpriteComponent.create(MovingItsNode)",
         [&] { run("n:attachComponent(c)"); }, "tostring(n:getParentNode() == w) .. ' ' .. tostring(c:isActive())",
         "true true"},
        {"start moves itself: started and drawn there", "c = SpriteComponent.create(MovingItself)",
         [&] { run("n:attachComponent(c)"); }, "tostring(c:getNode() == w) .. ' ' .. #n:getAllComponents()",
         "true 0"},
        {"raising start and stop look-ups under pcall, then attach and detach again",
         "starts = 0; stops = 0; raising = true; c = SpriteComponent.create(RaisingLookUp)",
         [&] {
             run("first = {pcall(n.attachComponent, n, c)}; second = {pcall(n.detachComponent, n, c)}; "
                 "raising = false; n:attachComponent(c); n:detachComponent(c)");
         },
         "tostring(first[1]) .. ' ' .. tostring(second[1]) .. ' ' .. starts .. ' ' .. stops", "true true 1 1"},
        {"node stop that detaches its own node, its parent leaving: runs once",
         "stops = 0; d = WorldNode.create(DetachingItself); n:addChildNode(d)", [&] { run("n:detachFromWorld()"); },
         "stops .. ' ' .. tostring(d:getParentNode())", "1 nil"},
        {"node stop that detaches its own node, itself detached: runs once",
         "stops = 0; d = WorldNode.create(DetachingItself); n:addChildNode(d)", [&] { run("d:detachFromWorld()"); },
         "stops .. ' ' .. tostring(d:getParentNode())", "1 nil"},
        {"a component's stop detaches its node while the node leaves: the node's stop runs once",
         "stops = 0; d = WorldNode.create(CountingStops); n:addChildNode(d); "
         "d:attachComponent(ScriptComponent.create(DetachingItsNode))",
         [&] { run("n:detachFromWorld()"); }, "stops .. ' ' .. tostring(d:getParentNode())", "1 nil"},
        {"unload after a stop that moves the next sibling under the leaving node",
         "a = WorldNode.create(MovingTheNextSibling); b = WorldNode.create(); "
         "a:attachToWorld(); b:attachToWorld(); b:attachComponent(SpriteComponent.create())",
         [&] { unload(); }, "tostring(rawget(a, '_ptr')) .. ' ' .. tostring(rawget(b, '_ptr'))", "nil nil"},
        {"animator whose target was destroyed and whose memory a new node took",
         "t = WorldNode.create(); t:setName('t'); n:addChildNode(t); k = AnimatorComponent.create(); "
         "n:attachComponent(k); slot = tostring(rawget(t, '_ptr'))",
         [&] {
             auto* animator = globalObject<AnimatorComponent>("k");
             animator->setSceneAnimation(&childTrack);
             run("t:destroy()");
             frame();
             run("fresh = WorldNode.create(); n:addChildNode(fresh)");
             animator->setCurrentTime(0.5f);
         },
         "tostring(tostring(rawget(fresh, '_ptr')) == slot) .. ' ' .. fresh:getLocalPositionX()", "true 0"},
    };
    for (const auto& row : roads) {
        ASSERT_EQ(luaError("n = WorldNode.create(); n:attachToWorld(); w = WorldNode.create(); w:attachToWorld(); "
                      "m = WorldNode.create()"),
                  "");
        EXPECT_EQ(luaError(row.setUp), "") << row.road;
        row.act();
        EXPECT_EQ(testing::checkWorld(), "") << row.road;
        EXPECT_EQ(global(row.result), row.expected) << row.road;
        frame();
        EXPECT_EQ(testing::checkWorld(), "") << row.road << ", after a frame";
        // Nodes outside the world go with the frame's destruction step, the others with the unload.
        luaError("for _, node in ipairs({n, w, m, d, a, b, t, fresh}) do pcall(node.destroy, node) end "
            "d, a, b, t, fresh = nil");
        frame();
        unload();
        EXPECT_EQ(testing::checkWorld(), "") << row.road << ", after unload";
    }
}

} // namespace
} // namespace dwen
