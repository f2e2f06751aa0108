// Evaluating 1,000 bound float tracks (each on its own node's x, linear keys) at a moving time (goal: at
// most 50 us per frame and no heap allocation; the "allocations" counter must stay 0).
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

class CountingAllocator final : public zund::Allocator {
public:
    explicit CountingAllocator(zund::Allocator* backing) : backing_(backing) {}
    void* Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t flags) override {
        ++allocations;
        return zund::Allocator::Allocate(backing_, size, alignment, flags);
    }
    void Free(void* block) override { zund::Allocator::Free(backing_, block); }
    std::atomic<long> allocations{0};

private:
    zund::Allocator* backing_;
};

constexpr int kTracks = 1000;

void BM_EvaluateFloatTracks(benchmark::State& state) {
    zund::g_globalAllocator = zund::g_defaultAllocator;
    dwen::createIdentifierTable();
    dwen::createAnimatablePropertyRegistry();
    dwen::createWorld();
    {
        dwen::WorldNode* root = dwen::WorldNode::createOrNull();
        dwen::g_world->root.addChild(root);
        std::string text = R"({"duration": 2, "animations": [)";
        for (int i = 0; i < kTracks; ++i) {
            const std::string name = "n" + std::to_string(i);
            dwen::WorldNode* child = dwen::WorldNode::createOrNull();
            child->setName(dwen::g_identifierTable->intern(name));
            root->addChild(child);
            text += (i > 0 ? "," : "") + std::string(R"({"type": "float", "worldNodePath": [")") + name +
                    R"("], "propertyId": "LocalPositionX", "keyCurves": [
                    {"time": 0, "interp": "linear", "value": [0, 100]},
                    {"time": 1, "interp": "hermite", "value": [100, 0, 5, -5]}]})";
        }
        text += "]}";
        dwen::SceneAnimation animation;
        if (animation.loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size())) != 0) {
            state.SkipWithError("animation did not load");
        }
        std::vector<dwen::PropertyAnimationInstanceBase*> instances;
        for (dwen::PropertyAnimationBase* track : animation.tracks()) {
            instances.push_back(track->createInstance());
            if (!instances.back()->bind(*dwen::g_animatablePropertyRegistry, root)) {
                state.SkipWithError("a track did not bind");
            }
        }
        CountingAllocator counter(zund::g_globalAllocator);
        zund::g_globalAllocator = &counter;
        float time = 0.0f;
        benchgoal::atMost(state, "us", 50);
        for (auto _ : state) {
            time += 1.0f / 60.0f;
            if (time > 2.0f) {
                time -= 2.0f;
            }
            for (dwen::PropertyAnimationInstanceBase* instance : instances) {
                instance->evaluate(time);
            }
        }
        zund::g_globalAllocator = zund::g_defaultAllocator;
        benchgoal::atMost(state, "allocations", 0);
        state.counters["allocations"] = static_cast<double>(counter.allocations.load());
        for (dwen::PropertyAnimationInstanceBase* instance : instances) {
            dwen::destroyPropertyAnimationInstance(instance);
        }
    }
    dwen::destroyWorld();
    dwen::destroyAnimatablePropertyRegistry();
    dwen::destroyIdentifierTable();
}
BENCHMARK(BM_EvaluateFloatTracks)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
