// Evaluating 1,000 bound float tracks (each on its own node's x, linear keys) at a moving time (goal: at
// most 50 us per frame and no heap allocation; the "allocations" counter must stay 0). A second row
// advances a looped animator component with 100 such tracks and an event every frame delivered to a Lua
// listener through the frame's animator update (goal: at most 2 us per frame, about 1.3x the measured
// figure).
#include "bench/dwen_lua_objects.h"
#include "engine/scene/AnimatorComponent.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/Identifier.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldNode.h"
#include "engine/scene/animation/AnimatablePropertyRegistry.h"
#include "engine/scene/animation/SceneAnimation.h"

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <atomic>
#include <string>
#include <vector>

namespace {

// Forwards to a backing allocator and counts every Allocate call; Free is passed through
// uncounted.
class CountingAllocator final : public zund::Allocator {
public:
    explicit CountingAllocator(zund::Allocator* backing) : backing_(backing) {}
    void* Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t flags) override {
        ++allocations;
        return zund::Allocator::Allocate(backing_, size, alignment, flags);
    }
    void Free(void* block) override { zund::Allocator::Free(backing_, block); }
    // Atomic, so allocations made from any thread while this allocator is installed are counted.
    std::atomic<long> allocations{0};

private:
    zund::Allocator* backing_;
};

constexpr int kTracks = 1000;

// An animation of `tracks` float tracks on the children n0, n1, ... of the animated node, duration 2, and
// `events` events spread evenly over it.
std::string animationText(int tracks, int events) {
    // Each track targets the child "n<i>" with a linear key at 0 and a hermite key at 1 inside a
    // duration of 2.
    std::string text = R"({"duration": 2, "animations": [)";
    for (int i = 0; i < tracks; ++i) {
        text += (i > 0 ? "," : "") + std::string(R"({"type": "float", "worldNodePath": ["n)") +
                std::to_string(i) + R"("], "propertyId": "LocalPositionX", "keyCurves": [
                {"time": 0, "interp": "linear", "value": [0, 100]},
                {"time": 1, "interp": "hermite", "value": [100, 0, 5, -5]}]})";
    }
    text += R"(], "events": [)";
    for (int i = 0; i < events; ++i) {
        // Event i sits at 2.0 * i / events; with 120 events, event 1 is at 0.016667, formatted by
        // std::to_string to six decimals. Names cycle e0 to e3.
        text += (i > 0 ? "," : "") + std::string(R"({"time": )") + std::to_string(2.0 * i / events) +
                R"(, "name": "e)" + std::to_string(i % 4) + R"("})";
    }
    return text + "]}";
}

void BM_EvaluateFloatTracks(benchmark::State& state) {
    zund::g_globalAllocator = zund::g_defaultAllocator;
    dwen::createIdentifierTable();
    dwen::createAnimatablePropertyRegistry();
    dwen::createWorld();
    {
        // Children are named n0 to n999 so each track's worldNodePath resolves under root when it
        // binds.
        dwen::WorldNode* root = dwen::WorldNode::createOrNull();
        dwen::g_world->root.addChild(root);
        for (int i = 0; i < kTracks; ++i) {
            dwen::WorldNode* child = dwen::WorldNode::createOrNull();
            child->setName(dwen::g_identifierTable->intern("n" + std::to_string(i)));
            root->addChild(child);
        }
        const std::string text = animationText(kTracks, 0);
        dwen::SceneAnimation animation;
        // A failure is reported, but setup still goes on.
        if (animation.loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size())) != 0) {
            state.SkipWithError("animation did not load");
        }
        std::vector<dwen::PropertyAnimationInstanceBase*> instances;
        // One instance per loaded track, each bound to its property relative to root.
        for (dwen::PropertyAnimationBase* track : animation.tracks()) {
            instances.push_back(track->createInstance());
            if (!instances.back()->bind(*dwen::g_animatablePropertyRegistry, root)) {
                state.SkipWithError("a track did not bind");
            }
        }
        // Installed only after setup, so the count covers the timed loop alone.
        CountingAllocator counter(zund::g_globalAllocator);
        zund::g_globalAllocator = &counter;
        float time = 0.0f;
        benchgoal::atMost(state, "us", 50);
        for (auto _ : state) {
            // Time wraps inside the duration of 2; for example, 1.99 plus 1/60 gives about 2.0067,
            // which becomes 0.0067.
            time += 1.0f / 60.0f;
            if (time > 2.0f) {
                time -= 2.0f;
            }
            for (dwen::PropertyAnimationInstanceBase* instance : instances) {
                instance->evaluate(time);
            }
        }
        // The default allocator is restored before the counter and the instances go away.
        zund::g_globalAllocator = zund::g_defaultAllocator;
        benchgoal::atMost(state, "allocations", 0);
        // The counter is set after the goal is declared; the goal requires it to be 0.
        state.counters["allocations"] = static_cast<double>(counter.allocations.load());
        // Instances are destroyed while the world and the property registry they were bound
        // against still exist.
        for (dwen::PropertyAnimationInstanceBase* instance : instances) {
            dwen::destroyPropertyAnimationInstance(instance);
        }
    }
    dwen::destroyWorld();
    dwen::destroyAnimatablePropertyRegistry();
    dwen::destroyIdentifierTable();
}
BENCHMARK(BM_EvaluateFloatTracks)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

constexpr int kAnimatorTracks = 100;
// At 60 frames a second over the duration of 2 s: one event a frame.
constexpr int kAnimatorEvents = 120;
// The listener's handler increments the Lua global heard on every event it receives.
constexpr const char* kCountingListener =
    "heard = 0 function ear.onAnimationEvent(self, name, time, now) heard = heard + 1 end";

void BM_AdvanceAnimatorWithEvents(benchmark::State& state) {
    lua_State* lua = dwen::bench::startScripting();
    dwen::createAnimatablePropertyRegistry();
    dwen::createFactoryRegistries();
    dwen::createWorld();
    // A failed factory registration skips the row, but setup continues.
    if (dwen::registerAnimatorComponentFactory() != 0) {
        state.SkipWithError("factory");
    }
    {
        dwen::WorldNode* animated = dwen::WorldNode::createOrNull();
        for (int i = 0; i < kAnimatorTracks; ++i) {
            dwen::WorldNode* child = dwen::WorldNode::createOrNull();
            child->setName(dwen::g_identifierTable->intern("n" + std::to_string(i)));
            animated->addChild(child);
        }
        dwen::g_world->root.addChild(animated);
        // The listener counts the events it receives.
        dwen::WorldNode* listener = dwen::WorldNode::createOrNull();
        // The listener's Lua value must be global as "ear" before the script defines
        // ear.onAnimationEvent.
        dwen::lua::setGlobal(lua, "ear", listener->luaValue());
        if (luaL_dostring(lua, kCountingListener) != 0) {
            state.SkipWithError(lua_tostring(lua, -1));
        }
        const std::string text = animationText(kAnimatorTracks, kAnimatorEvents);
        dwen::SceneAnimation animation;
        if (animation.loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size())) != 0) {
            state.SkipWithError("animation did not load");
        }
        auto* animator =
            static_cast<dwen::AnimatorComponent*>(dwen::createComponent(dwen::COMPONENT_TYPE_ANIMATOR));
        animated->addComponent(animator);
        animator->setSceneAnimation(&animation);
        animator->looped = true;
        // Events from this animator go to the listener node. That node is never added to the
        // world.
        animator->setEventListener(listener);
        benchgoal::atMost(state, "us", 2);
        for (auto _ : state) {
            // Advances every animator in the pool by one frame, so event delivery to Lua is timed
            // with the tracks.
            dwen::advanceAnimators(dwen::animatorPool(), 1.0f / 60.0f);
        }
        lua_getglobal(lua, "heard");
        // Events heard divided by iterations; with one event per frame this should come out near
        // 1.
        state.counters["events_per_frame"] = lua_tonumber(lua, -1) / static_cast<double>(state.iterations());
        lua_pop(lua, 1);
        // The animator is detached, its script object destroyed and then deleted by hand, before
        // the listener tree and the world are torn down.
        animated->removeComponent(animator);
        animator->destroyScriptObject();
        delete animator;
        dwen::destroyWorldNodeTree(listener);
    }
    dwen::destroyWorld();
    dwen::destroyFactoryRegistries();
    dwen::destroyAnimatablePropertyRegistry();
    dwen::bench::stopScripting();
}
BENCHMARK(BM_AdvanceAnimatorWithEvents)->Unit(benchmark::kMicrosecond);

} // namespace
