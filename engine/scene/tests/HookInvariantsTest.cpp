// Whatever a script hook does to its own component, its node, the node's parent, the next sibling, the
// node's child or another component of the node, the world stays consistent and every start is paired with one stop:
// checked over every combination of hook, action, target, component kind and the road that runs the hook,
// each in a fresh set of nodes, and on named rows.
#include "engine/app/PackageStart.h"
#include "engine/app/sound/SoundInstance.h"
#include "engine/app/sound/SoundManager.h"
#include "engine/app/tests/FrameworkFixture.h"
#include "engine/app/tests/RefusingAllocator.h"
#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/resources/SoundResource.h"
#include "engine/resources/render/CameraList.h"
#include "engine/resources/render/SpriteBatcher.h"
#include "engine/resources/render/tests/GlContextFixture.h"
#include "engine/scene/AnimatorComponent.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/ScriptScope.h"
#include "engine/scene/SoundComponent.h"
#include "engine/scene/World.h"
#include "engine/scene/animation/SceneAnimation.h"
#include "engine/testing/BootPackage.h"
#include "engine/testing/WorldCheck.h"
#include "platform/audio/CaptureBackend.h"
#include "platform/audio/tests/WavWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dwen {
namespace {

// Classes made per combination: every node and component counts its starts and stops by its label; the
// subject component of one kind, or the node N, runs `act` in the hook under test (after counting it).
// `plan` names the target and the action; `fired` lets the action run once, `armed` only on the road (a
// road that moves what is in the world runs start hooks in the placing too).
const char* kHarness = R"(
Kinds = {script = ScriptComponent, visual = SpriteComponent, animatedSprite = AnimatedSpriteComponent,
         camera = CameraComponent, clickable = ClickableComponent, sound = SoundComponent,
         animator = AnimatorComponent}
local hookNames = {componentStart = 'start', componentStop = 'stop', event = 'onAnimationEvent',
                   update = 'update', nodeStart = 'start', nodeStop = 'stop'}
local nodeHooks = {nodeStart = true, nodeStop = true}

counts = {}
local function count(object, name)
  local c = counts[rawget(object, 'label')]
  if c == nil then return end
  if name == 'start' then c.starts = c.starts + 1 elseif name == 'stop' then c.stops = c.stops + 1 end
end
function countsOf(label)
  local c = counts[label]
  return c and (c.starts .. ' ' .. c.stops) or 'untracked'
end
local function track(object, label)
  rawset(object, 'label', label)
  counts[label] = {starts = 0, stops = 0}
  return object
end

local function class(base, hook, raisingLookUp)
  local c = setmetatable({}, {__index = base})
  c.__index = c
  c.start = function(self) count(self, 'start') end
  c.stop = function(self) count(self, 'stop') end
  local name = hookNames[hook]
  if name == nil then return c end
  -- Counts how deep the hook runs: it must never be entered again while it runs.
  c[name] = function(self)
    count(self, name)
    depth = depth + 1
    if depth > 1 then reentered = true end
    local ok, message = pcall(act)
    depth = depth - 1
    if not ok then error(message, 0) end
  end
  if raisingLookUp then
    -- A raising look-up stands for the hook's call: the engine treats it like a raising body.
    c.__index = function(self, key)
      if key == name and armed and not fired then fired = true; count(self, name); error('the look-up raises') end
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
  if fired or not armed then return end
  fired = true
  if plan.action == 'raise' then error('the body raises') end
  local target = ({self = S, other = O, node = N, parent = P, sibling = Q, child = K})[plan.target]
  local action = componentActions[plan.action] or nodeActions[plan.action]
  action(target)
end

-- The subject S of the kind, not attached yet (the sound kind gets its sound before it starts).
function makeSubject(kind, hook, raisingLookUp)
  fired, armed, depth, reentered = false, false, 0, false
  counts = {}
  S = track(Kinds[kind].create(class(Kinds[kind], nodeHooks[hook] and 'none' or hook,
                                     raisingLookUp and not nodeHooks[hook])), 'S')
end

-- P holds N and then Q (Q and then N when P adds N); N holds the node K; W is in the world, X outside; O
-- is a sprite of N, S the subject on N, A an animator of N for the event hook (S itself for the animator
-- kind). The road decides what is left for it to do: attach S, enter P, add N to P, or nothing (all in
-- the world).
function placeAll(kind, hook, target, action, raisingLookUp, road)
  plan = {target = target, action = action}
  local plain = function(base) return class(base, 'none') end
  local nodeClass = nodeHooks[hook] and class(WorldNode, hook, raisingLookUp) or plain(WorldNode)
  P = track(WorldNode.create(plain(WorldNode)), 'P'); N = track(WorldNode.create(nodeClass), 'N')
  Q = track(WorldNode.create(plain(WorldNode)), 'Q')
  K = track(WorldNode.create(plain(WorldNode)), 'K'); N:addChildNode(K)
  W = track(WorldNode.create(plain(WorldNode)), 'W'); W:attachToWorld()
  X = track(WorldNode.create(plain(WorldNode)), 'X')
  O = track(SpriteComponent.create(plain(SpriteComponent)), 'O'); N:attachComponent(O)
  A = kind == 'animator' and S or track(AnimatorComponent.create(plain(AnimatorComponent)), 'A')
  if A ~= S then N:attachComponent(A) end
  if road ~= 'attach' then N:attachComponent(S) end
  if road == 'parentAddsNode' then
    P:addChildNode(Q); P:attachToWorld()
  else
    P:addChildNode(N); P:addChildNode(Q)
    if road ~= 'worldAddsParent' then P:attachToWorld() end
  end
end

-- The Lua part of each road; the frame's destruction and the unload follow in the test.
roads = {
  attach = function() N:attachComponent(S) end,
  worldAddsParent = function() P:attachToWorld() end,
  parentAddsNode = function() P:addChildNode(N) end,
  parentLeaves = function() P:detachFromWorld() end,
  detach = function() N:detachComponent(S) end,
  destroy = function() removeAndDestroyComponentFromNode(N, S) end,
  nodeLeaves = function() N:detachFromWorld() end,
  nodeDestroyed = function() N:destroy() end,
  parentDestroyed = function() P:destroy() end,
  -- Moves within the world: a stop and a start in one call each.
  nodeMoved = function() N:setNewParent(W) end,
  nodeReAdded = function() P:removeChildNode(N); P:addChildNode(N) end,
  componentMoved = function() N:detachComponent(S); W:attachComponent(S) end,
  componentReAdded = function() N:detachComponent(S); N:attachComponent(S) end,
}

-- Every node is marked, and every component still alive is destroyed through a node of its own.
function destroyAll()
  for _, node in ipairs({P, N, Q, K, W, X}) do pcall(node.destroy, node) end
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

// Shared by the sweep over kinds and by the named rows. It boots the harness package, opens a GL
// context, builds the sprite batcher and the camera list, loads the event animation and makes a
// short sound, so hooks run on the same paths as during a real frame.
class HookInvariants : public testing::FrameworkTest {
protected:
    void SetUp() override {
        // The sound manager first: the script API's closures hold it.
        auto backend = std::make_unique<platform::audio::CaptureBackend>();
        ASSERT_EQ(sounds_.init(std::move(backend), 48000, 2048), platform::audio::kKitOk);
        // s_soundManager is set before the framework and the boot start, and TearDown clears it
        // only after everything else has been torn down.
        s_soundManager = &sounds_;
        FrameworkTest::SetUp();
        // The harness is installed as the boot package, so its globals (Kinds, roads, makeSubject,
        // placeAll, destroyAll, countsOf) exist in every test of this fixture.
        testing::InstallBootPackage(root, kHarness);
        ASSERT_EQ(bootApplication(settings), 0u);
        // Both the boot and the project start must return 0 before the GL set-up, so scripts and
        // the world exist when the batcher is built.
        ASSERT_EQ(startProject(settings), 0u);
        // A GL context, the batcher's programs and the camera list: started components are listed and
        // a frame's batch is built as on the console.
        const std::string failure = gl_.open();
        ASSERT_TRUE(failure.empty()) << failure;
        const std::string system = root + "/system";
        std::filesystem::create_directories(system);
        // The shaders are copied into the test root's system directory, which is the path later
        // passed to createSpriteBatcher.
        std::filesystem::copy(TEST_SOURCE_ROOT "/engine/resources/render/shaders", system + "/shaders");
        ASSERT_EQ(gfx::createSpriteBatcher(system), 0u);
        ASSERT_EQ(gfx::createCameraList(4, 4, 1, 0), 0u);
        ASSERT_EQ(events_.loadFromMemory(kEventAnimation, static_cast<std::uint32_t>(std::strlen(kEventAnimation))),
                  0u);
        // A 0.1 s sound; nothing renders the capture device, so a voice plays until it is stopped.
        platform::audio::testing::WavSpec spec;
        spec.data = platform::audio::testing::Samples16(std::vector<std::int16_t>(4800, 1000));
        const std::vector<std::uint8_t> bytes = platform::audio::testing::BuildWav(spec);
        sound_ = std::make_unique<SoundResource>();
        // The WAV bytes are built in memory and loaded straight from there, so no file is written
        // for the sound.
        ASSERT_EQ(sound_->loadFromMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size())), 0u);
    }
    void TearDown() override {
        // TearDown releases resources in roughly the reverse order of SetUp: the animation, then
        // the voices and the sound, then the framework, then the GL context, and the manager
        // pointer last.
        events_.unload();
        // The sound comes from its kind's pool, which the framework's shutdown gives back.
        sounds_.stopAll();
        sound_.reset();
        FrameworkTest::TearDown();
        gl_.close();
        s_soundManager = nullptr;
    }

    // A frame's update and its batch build.
    void frame() {
        // A fixed 0.016 s update, then a batch build against the global camera list, so components
        // started during the update are also batched.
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
        // Advancing every animator in the pool by 0.6 s passes the event at 0.5, which calls S's
        // onAnimationEvent.
        advanceAnimators(animatorPool(), 0.6f);
    }

    // Nothing but the root is left, no voice plays, and the world check passes.
    std::string leftOver() {
        // Checks run in a fixed order: any node under the root or in the node pool, then any
        // component live in any factory, then any playing voice, and only then the world check.
        // The first problem found is the one returned.
        if (g_world->root.firstChild() != nullptr || g_world->pool.liveHead() != nullptr) {
            return "a node is left";
        }
        Vector<Component*> components;
        for (const auto* factory : g_componentFactoryRegistry->factories()) {
            // collectLive appends each factory's live components to the one vector, so a single
            // empty check covers every kind.
            factory->collectLive(&components);
        }
        if (!components.empty()) {
            return "a component is left";
        }
        if (sounds_.getActiveVoiceCount() != 0) {
            return "a voice plays";
        }
        return testing::checkWorld();
    }

    SoundManager sounds_;
    std::unique_ptr<SoundResource> sound_;
    GlWindow gl_;
    SceneAnimation events_;
};

// The labels of the counted objects (A is S for the animator kind).
constexpr const char* kLabels[] = {"P", "N", "Q", "K", "W", "X", "S", "O", "A"};

// One case of the sweep: the hook under test, the road that triggers it, the target and action the
// hook's body performs, and whether the hook is reached through a raising __index instead of its
// body.
struct Combination {
    const char* hook;
    const char* road;
    const char* target;
    const char* action;
    bool raisingLookUp;
};

// The roads that run each hook: every way a start or a stop reaches a component or a node.
std::vector<const char*> roadsOf(const std::string& hook) {
    // Start hooks get the roads that bring the subject into the world, and stop hooks get the
    // roads that take it out. Moves within the world appear in both lists because each runs a stop
    // and a start.
    if (hook == "componentStart") {
        return {"attach", "worldAddsParent", "parentAddsNode", "nodeMoved", "nodeReAdded", "componentMoved",
                "componentReAdded"};
    }
    if (hook == "nodeStart") {
        return {"worldAddsParent", "parentAddsNode", "nodeMoved", "nodeReAdded"};
    }
    if (hook == "componentStop") {
        return {"parentLeaves", "detach", "destroy", "nodeLeaves", "nodeDestroyed", "parentDestroyed", "unload",
                "nodeMoved", "nodeReAdded", "componentMoved", "componentReAdded"};
    }
    if (hook == "nodeStop") {
        return {"parentLeaves", "nodeLeaves", "nodeDestroyed", "parentDestroyed", "unload", "nodeMoved",
                "nodeReAdded"};
    }
    // The event and update hooks each have a single road of the same name, which the test body
    // drives from C++.
    return {hook == "event" ? "event" : "update"};
}

std::vector<Combination> combinations() {
    // Each road gets 2 component targets times 4 actions, plus 4 node targets times 4 actions,
    // plus 2 extra cases, which is 26. Across the 7 + 11 + 4 + 7 + 1 + 1 = 31 roads that gives 806
    // combinations per kind.
    const char* const hooks[] = {"componentStart", "componentStop", "nodeStart", "nodeStop", "event", "update"};
    const char* const componentTargets[] = {"self", "other"};
    const char* const componentActions[] = {"destroy", "detach", "attachIn", "attachOut"};
    const char* const nodeTargets[] = {"node", "parent", "sibling", "child"};
    const char* const nodeActions[] = {"moveIn", "moveOut", "detachNode", "destroyNode"};
    std::vector<Combination> all;
    for (const char* hook : hooks) {
        for (const char* road : roadsOf(hook)) {
            for (const char* target : componentTargets) {
                for (const char* action : componentActions) {
                    all.push_back({hook, road, target, action, false});
                }
            }
            for (const char* target : nodeTargets) {
                for (const char* action : nodeActions) {
                    all.push_back({hook, road, target, action, false});
                }
            }
            all.push_back({hook, road, "self", "raise", false});
            // The look-up case passes "none" as its action, because the raising __index sets fired
            // and raises before any body can call act.
            all.push_back({hook, road, "self", "none", true});
        }
    }
    return all;
}

// Parameterised on the component kind. It adds the two checks that need the harness's counters and
// the sound manager.
class HookKinds : public HookInvariants, public ::testing::WithParamInterface<const char*> {
protected:
    // Every counted object in the world has one start more than stops, every other one as many.
    std::string pairing() {
        for (const char* label : kLabels) {
            const std::string counts = global((std::string("countsOf('") + label + "')").c_str());
            // For the animator kind, A is S itself and has no entry of its own, so countsOf('A')
            // returns 'untracked' and the label is skipped.
            if (counts == "untracked") {
                continue;
            }
            int starts = 0;
            int stops = 0;
            // countsOf returns starts and stops as a space-separated pair, so anything that does
            // not parse as two integers is reported as a failure.
            if (std::sscanf(counts.c_str(), "%d %d", &starts, &stops) != 2) {
                return std::string("no counts for ") + label;
            }
            const auto* object = globalObject<BaseScriptObject>(label);
            const bool inWorld = object != nullptr && object->isInWorld();
            // An object in the world must have one start more than its stops, for example 2 starts
            // and 1 stop after a move within the world. Any other object must have equal counts.
            if (starts - stops != (inWorld ? 1 : 0)) {
                return std::string(label) + (inWorld ? " is in the world" : " is out of the world") + " after " +
                       std::to_string(starts) + " starts and " + std::to_string(stops) + " stops";
            }
        }
        return "";
    }
    // A sound kind's voice plays exactly while it is started.
    std::string voices() {
        const auto* object = globalObject<Component>("S");
        // Only a subject of the sound type can own a voice. Every other kind, or a missing S, is
        // treated as not started, so no voice may be playing.
        const auto* subject = object != nullptr && object->getType() == BASE_OBJECT_TYPE::SOUND
                                  ? static_cast<const SoundComponent*>(object)
                                  : nullptr;
        const bool started = subject != nullptr && subject->isInWorld();
        if (sounds_.getActiveVoiceCount() != (started ? 1u : 0u)) {
            return std::to_string(sounds_.getActiveVoiceCount()) + " voices play, " +
                   (started ? "1 sound started" : "no sound started");
        }
        // A started sound must both own an instance and have that instance's voice handle still
        // valid in the manager.
        if (started && (subject->instance() == nullptr || !sounds_.isValidVoiceHandle(subject->instance()->voiceHandle))) {
            return "the started sound's voice is not its own";
        }
        return "";
    }
};

// Every hook x every road that runs it x every action on every target, for one kind, each on new nodes
// in a world checked clean first: after the road, after a frame, after destroying everything and a
// frame, and after the unload's step, the world check passes, every object's starts and stops pair, and
// the voices playing are those of started sound components. Run under the sanitizers, no combination may
// touch freed memory.
TEST_P(HookKinds, EveryHookRoadActionAndTargetKeepsTheWorldConsistentAndStartsPaired) {
    const std::string kind = GetParam();
    std::vector<std::string> failures;
    int runs = 0;
    int failed = 0;
    // previous names the combination that ran last, so anything left over at the top of the next
    // iteration is blamed on it. previousFailed stops that combination from being counted twice in
    // failed.
    std::string previous = "the set-up";
    bool previousFailed = false;
    for (const Combination& c : combinations()) {
        ++runs;
        const std::string name = kind + " " + c.hook + " by " + c.road + ": " + c.action + " " + c.target +
                                 (c.raisingLookUp ? " (raising look-up)" : "");
        // What a combination leaves behind is its own failure; the world is made clean again for the next.
        if (const std::string left = leftOver(); !left.empty()) {
            failures.push_back(previous + ": left behind: " + left);
            failed += previousFailed ? 0 : 1;
            luaError("destroyAll()");
            frame();
            unload();
            const ScriptScope scope;
            Vector<Component*> components;
            for (const auto* factory : g_componentFactoryRegistry->factories()) {
                factory->collectLive(&components);
            }
            for (Component* component : components) {
                destroyComponent(component);
            }
            sounds_.stopAll();
        }
        // If even that clean-up leaves something behind, the sweep stops, because later results
        // would be mixed with the leftovers.
        ASSERT_EQ(leftOver(), "") << "the world cannot be made clean after " << previous;
        previous = name;
        const std::size_t failuresBefore = failures.size();
        const std::string raising = c.raisingLookUp ? "true" : "false";
        // makeSubject resets fired, armed, depth, reentered and every counter before creating S,
        // so each combination starts from fresh flags.
        std::string setUpError = luaError("makeSubject('" + kind + "', '" + c.hook + "', " + raising + ")");
        if (setUpError.empty() && kind == "sound") {
            auto* subject = globalObject<SoundComponent>("S");
            // autoPlay and the sound are set before placeAll, so a sound subject has something to
            // play as soon as it starts.
            subject->autoPlay = true;
            subject->setSound(sound_.get());
        }
        if (setUpError.empty()) {
            setUpError = luaError("placeAll('" + kind + "', '" + c.hook + "', '" + c.target + "', '" + c.action +
                                  "', " + raising + ", '" + c.road + "')");
        }
        // A set-up error counts the combination as failed and skips its road. The next iteration's
        // leftOver check then clears whatever placeAll managed to make.
        if (!setUpError.empty()) {
            failures.push_back(name + ": set-up: " + setUpError);
            ++failed;
            previousFailed = true;
            continue;
        }
        const std::string road = c.road;
        // armed is set only now, so start hooks that run during placeAll are counted but do not
        // act.
        luaError("armed = true");
        // The event and update roads are driven from C++, and unload calls the world root's
        // destroyChildren. Every other road is a function in the Lua roads table.
        if (road == "event") {
            playEvent();
        } else if (road == "update") {
            application.updateFramework(0.016f);
        } else if (road == "unload") {
            unload();
        } else {
            luaError("roads['" + road + "']()");
            // Destroying a node only marks it, so the two destruction roads need a frame before
            // the node and its components are actually gone.
            if (road == "nodeDestroyed" || road == "parentDestroyed") {
                frame();
            }
        }
        // Each hook ran, or its look-up raised, and was not entered again while it ran.
        if (global("fired") != "true") {
            failures.push_back(name + ": the hook did not run");
        }
        // depth rises on each entry into the hook body, so reentered is true only if the body was
        // entered again before it returned.
        if (global("reentered") != "false") {
            failures.push_back(name + ": the hook was entered again while it ran");
        }
        // Runs the world check, then pairing, then voices, stops at the first problem and records
        // it under the stage name. It returns whether the stage passed.
        const auto check = [&](const char* when) {
            std::string problem = testing::checkWorld();
            if (problem.empty()) {
                problem = pairing();
            }
            if (problem.empty()) {
                problem = voices();
            }
            if (!problem.empty()) {
                failures.push_back(name + ", " + when + ": " + problem);
            }
            return problem.empty();
        };
        // The comma operator runs the frame and the second check only when the first check passed,
        // and destroying everything happens only if both passed. The unload and its check run in
        // every case.
        if (check("after the road") && (frame(), check("after a frame"))) {
            const std::string error = luaError("destroyAll()");
            if (!error.empty()) {
                failures.push_back(name + ": destroying: " + error);
            }
            // A frame after destroyAll lets the marked nodes go before the next check.
            frame();
            check("after destroying everything and a frame");
        }
        unload();
        check("after unload");
        // A combination counts once in failed, however many problems it recorded.
        previousFailed = failures.size() != failuresBefore;
        failed += previousFailed ? 1 : 0;
    }
    // The last combination has no next iteration to inspect what it left behind, so its leftovers
    // are checked here.
    if (const std::string left = leftOver(); !left.empty()) {
        failures.push_back(previous + ": left behind: " + left);
        failed += previousFailed ? 0 : 1;
    }
    std::string report;
    for (const std::string& failure : failures) {
        report += failure + "\n";
    }
    // Failures are gathered rather than asserted one by one, so a single run reports every failing
    // combination across all 806 cases.
    EXPECT_TRUE(failures.empty()) << failed << " of " << runs << " combinations failed:\n" << report;
}

// The parameter name is the kind itself, so each instance is named after the kind it runs.
INSTANTIATE_TEST_SUITE_P(EveryKind, HookKinds,
                         ::testing::Values("script", "visual", "animatedSprite", "camera", "clickable", "sound",
                                           "animator"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A camera whose batch set cannot be made, attached in the world: its script start ran, so its stop runs
// once, and it stays attached, not started, owing nothing; attached again once sets can be made, it
// starts and is listed.
TEST_F(HookInvariants, CameraWhoseBatchSetCannotBeMadeGetsOneStopAfterItsStart) {
    // A sprite pipeline of a size nothing else asks for, refused.
    ASSERT_EQ(gfx::destroyCameraList(), 0u);
    // The camera list is made again with 1000 as its first argument. The refusing allocator is
    // given 1000 * 6 * stride, a size derived from that argument and the sprite layout's stride.
    ASSERT_EQ(gfx::createCameraList(1000, 4, 1, 0), 0u);
    const auto stride = static_cast<std::uint32_t>(gfx::g_spriteBatcher->spriteLayout.stride);
    testing::RefusingAllocator refusing(1000 * 6 * stride);
    ASSERT_EQ(luaError("Counting = setmetatable({}, {__index = CameraComponent}); Counting.__index = Counting; "
                       "function Counting:start() starts = starts + 1 end; "
                       "function Counting:stop() stops = stops + 1 end; starts, stops = 0, 0; "
                       "n = WorldNode.create(); n:attachToWorld(); c = CameraComponent.create(Counting)"),
              "");
    // seen reports starts, stops, whether c is on n, whether c is active and how many cameras are
    // listed, for example "1 1 true false 0" after the refused attach.
    const auto seen = [&] {
        return global("starts .. ' ' .. stops .. ' ' .. tostring(c:getNode() == n) .. ' ' .. tostring(c:isActive())") +
               " " + std::to_string(gfx::g_cameraList->entries().size());
    };
    zund::Allocator* saved = zund::g_globalAllocator;
    // The refusing allocator is the global allocator only for this one attach. The script set-up
    // before it and the checks after it allocate normally.
    zund::g_globalAllocator = &refusing;
    const std::string attached = luaError("n:attachComponent(c)");
    zund::g_globalAllocator = saved;
    EXPECT_EQ(attached, "");
    // The start ran, and the failure then ran the stop once: c is still on n, inactive and not
    // listed.
    EXPECT_EQ(seen(), "1 1 true false 0");
    // (The world check takes a component not started on a node in the world for a fault.)
    EXPECT_EQ(luaError("n:detachComponent(c)"), "");
    // Detaching c takes it off n without another stop, because it was never left started.
    EXPECT_EQ(seen(), "1 1 false false 0");
    EXPECT_EQ(testing::checkWorld(), "");
    EXPECT_EQ(luaError("n:attachComponent(c)"), "");
    // With normal allocation the attach starts c and lists it. Leaving the world stops it and
    // removes it from the list, while c stays on n.
    EXPECT_EQ(seen(), "2 1 true true 1");
    EXPECT_EQ(luaError("n:detachFromWorld()"), "");
    EXPECT_EQ(seen(), "2 2 true false 0");
    EXPECT_EQ(testing::checkWorld(), "");
    luaError("n:destroy()");
    // n is already out of the world, so the frame removes it and the unload step finds nothing
    // left.
    frame();
    unload();
    EXPECT_EQ(leftOver(), "");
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
SeeingItself = class(SpriteComponent)
function SeeingItself:start() seenInStart = tostring(self:isActive()) .. ' ' .. tostring(self:isVisible()) end
function SeeingItself:stop() seen = tostring(self:isActive()) .. ' ' .. tostring(self:isVisible()) end
SkippingItself = class(WorldNode)
function SkippingItself:start() starts = starts + 1; if starts == 1 then self:detachFromWorld() end end
function SkippingItself:stop() stops = stops + 1 end
ClosingItsParent = class(WorldNode)
function ClosingItsParent:start() starts = starts + 1; if starts == 1 then self:getParentNode():detachFromWorld() end end
function ClosingItsParent:stop() stops = stops + 1 end
Strict = class(SpriteComponent)
Strict.__newindex = function(_, key) error('undeclared field ' .. key) end
AttachedElsewhere = class(SpriteComponent)
AttachedElsewhere.__newindex = function(self, key, value)
  if key == 'worldNode' and not moved then moved = true; w:attachComponent(self) end
  rawset(self, key, value)
end
MovingUnderTheNextSibling = class(WorldNode)
function MovingUnderTheNextSibling:start()
  starts = starts + 1; if starts == 1 then self:setNewParent(b) end
end
function MovingUnderTheNextSibling:stop() stops = stops + 1 end
ComingBack = class(WorldNode)
function ComingBack:start() starts = starts + 1 end
function ComingBack:stop() stops = stops + 1; if stops == 1 then self:setNewParent(w) end end
)";

// Duration 1, the child "t"'s x from 0 to 10.
const char* kChildTrack = R"({"duration": 1, "animations": [{"type": "float", "worldNodePath": ["t"],
    "propertyId": "LocalPositionX", "keyCurves": [{"time": 0, "interp": "linear", "value": [0, 10]},
    {"time": 1, "value": 10}]}]})";

// The roads found before, one row each: the world check passes after the act, after a frame and after
// unload, and each row's own outcome holds.
TEST_F(HookInvariants, RoadsFound) {
    // The road classes are loaded once. Each row then makes fresh n, w and m nodes before its own
    // set-up runs.
    ASSERT_EQ(luaError(kRoadClasses), "");
    // A Lua error in run is reported together with its chunk, but does not end the row.
    const auto run = [&](const char* chunk) { EXPECT_EQ(luaError(chunk), "") << chunk; };
    SceneAnimation childTrack;
    ASSERT_EQ(childTrack.loadFromMemory(kChildTrack, static_cast<std::uint32_t>(std::strlen(kChildTrack))), 0u);
    // Each row has a name, Lua set-up, a C++ act, and a Lua expression whose string value must
    // equal expected.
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
             // destroy only marks n; the frame removes it together with c, so both _ptr fields
             // read nil.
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
             // Each look-up raises inside the engine, yet pcall reports success for both calls, so
             // the engine handles the errors itself. With raising turned off, the second attach
             // and detach count one start and one stop.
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
        {"a component's start and stop see it neither active nor visible", "c = SpriteComponent.create(SeeingItself); "
         "n:attachComponent(c)",
         [&] { run("n:detachComponent(c)"); }, "seenInStart .. ', ' .. seen", "false false, false false"},
        {"node whose start detaches itself: its stop runs once; entered and left again, it stays paired",
         "starts = 0; stops = 0; d = WorldNode.create(SkippingItself)",
         [&] { run("n:addChildNode(d); first = starts .. ' ' .. stops; n:addChildNode(d); d:detachFromWorld()"); },
         "first .. ', ' .. starts .. ' ' .. stops .. ' ' .. tostring(d:getParentNode())", "1 1, 2 2 nil"},
        {"node whose start detaches its parent: its stop runs once; entered and left again, it stays paired",
         "starts = 0; stops = 0; a = WorldNode.create(); d = WorldNode.create(ClosingItsParent); a:addChildNode(d)",
         [&] { run("a:attachToWorld(); first = starts .. ' ' .. stops; a:attachToWorld(); a:detachFromWorld()"); },
         "first .. ', ' .. starts .. ' ' .. stops .. ' ' .. tostring(a:getParentNode())", "1 1, 2 2 nil"},
        {"node that its stop puts back into the world: started there",
         "starts = 0; stops = 0; a = WorldNode.create(); a:attachToWorld(); d = WorldNode.create(ComingBack); "
         "a:addChildNode(d)",
         [&] { run("a:detachFromWorld()"); }, "starts .. ' ' .. stops .. ' ' .. tostring(d:getParentNode() == w)",
         "2 1 true"},
        {"class whose \"__newindex\" refuses \"worldNode\": attached and started all the same",
         "c = SpriteComponent.create(Strict)", [&] { run("code = n:attachComponent(c)"); },
         "code .. ' ' .. tostring(c:getNode() == n) .. ' ' .. tostring(c:isActive()) .. ' ' .. "
         "tostring(rawget(c, 'worldNode'))",
         "0 true true nil"},
        {"class whose \"__newindex\" for \"worldNode\" attaches it elsewhere: it stays there",
         "moved = false; c = SpriteComponent.create(AttachedElsewhere)", [&] { run("code = n:attachComponent(c)"); },
         "string.format('%x', code) .. ' ' .. tostring(c:getNode() == w) .. ' ' .. #n:getAllComponents() .. ' ' .. "
         "#w:getAllComponents() .. ' ' .. tostring(c:isActive())",
         "80650002 true 0 1 true"},
        {"new script component whose \"__newindex\" attaches it elsewhere: nil, and it lives there",
         "moved = false", [&] { run("made = addNewScriptComponentToNode(n, 'AttachedElsewhere')"); },
         "tostring(made) .. ' ' .. #n:getAllComponents() .. ' ' .. #w:getAllComponents() .. ' ' .. "
         "tostring(w:getAllComponents()[1]:isActive())",
         "nil 0 1 true"},
        {"node whose start moves it under a later sibling its parent has not entered yet: started there again",
         "starts = 0; stops = 0; a = WorldNode.create(); d = WorldNode.create(MovingUnderTheNextSibling); "
         "b = WorldNode.create(); a:addChildNode(d); a:addChildNode(b)",
         [&] { run("a:attachToWorld()"); }, "starts .. ' ' .. stops .. ' ' .. tostring(d:getParentNode() == b)",
         "2 1 true"},
        {"node destroyed with its parent that its stop puts back: started there, destroyed a frame later",
         "starts = 0; stops = 0; a = WorldNode.create(); a:attachToWorld(); d = WorldNode.create(ComingBack); "
         "a:addChildNode(d)",
         [&] {
             // destroy marks a, and during the first frame d's stop puts d under w, where it
             // starts again. kept records 2 starts and 1 stop at that point.
             run("a:destroy()");
             frame();
             run("kept = starts .. ' ' .. stops .. ' ' .. tostring(d:getParentNode() == w)");
             // The second frame destroys d, adding the second stop and clearing its _ptr.
             frame();
         },
         "kept .. ', ' .. starts .. ' ' .. stops .. ' ' .. tostring(rawget(d, '_ptr'))", "2 1 true, 2 2 nil"},
        {"animator whose target was destroyed and whose memory a new node took",
         "t = WorldNode.create(); t:setName('t'); n:addChildNode(t); k = AnimatorComponent.create(); "
         "n:attachComponent(k); slot = tostring(rawget(t, '_ptr'))",
         [&] {
             auto* animator = globalObject<AnimatorComponent>("k");
             animator->setSceneAnimation(&childTrack);
             // t is destroyed and a frame frees it. fresh is then expected to take t's old
             // address.
             run("t:destroy()");
             frame();
             run("fresh = WorldNode.create(); n:addChildNode(fresh)");
             // Setting the animator's time to 0.5 would put t's x at 5, so a 0 here shows the
             // animator did not write to the fresh node now living at that address.
             animator->setCurrentTime(0.5f);
         },
         "tostring(tostring(rawget(fresh, '_ptr')) == slot) .. ' ' .. fresh:getLocalPositionX()", "true 0"},
    };
    for (const auto& row : roads) {
        // Each row starts with new n and w in the world and m outside it; these replace the
        // globals left by the row before.
        ASSERT_EQ(luaError("n = WorldNode.create(); n:attachToWorld(); w = WorldNode.create(); w:attachToWorld(); "
                      "m = WorldNode.create()"),
                  "");
        EXPECT_EQ(luaError(row.setUp), "") << row.road;
        // act runs in C++, so rows can mix Lua calls with frames, unloads and direct animator
        // calls.
        row.act();
        EXPECT_EQ(testing::checkWorld(), "") << row.road;
        EXPECT_EQ(global(row.result), row.expected) << row.road;
        // Each row is also checked after a frame, so deferred destruction and the batch build both
        // run on the state the row left.
        frame();
        EXPECT_EQ(testing::checkWorld(), "") << row.road << ", after a frame";
        // Nodes outside the world go with the frame's destruction step, the others with the unload.
        luaError("for _, node in ipairs({n, w, m, d, a, b, t, fresh}) do pcall(node.destroy, node) end "
            "d, a, b, t, fresh = nil");
        // The pcall-guarded destroys skip names a row never set. The frame then removes the marked
        // nodes that are outside the world, and the unload removes the rest before the final
        // check.
        frame();
        unload();
        EXPECT_EQ(testing::checkWorld(), "") << row.road << ", after unload";
    }
}

} // namespace
} // namespace dwen
