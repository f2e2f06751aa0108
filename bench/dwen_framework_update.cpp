// The whole per-frame engine update of a menu-sized world without scripts: 1,000 nodes, 3,000 sprite
// components and 20 animators each playing two float tracks over its subtree (goal: at most 1 ms on x86).
// Clickables are not part of this world yet.
#include "engine/app/FrameworkApplication.h"
#include "engine/scene/AnimatorComponent.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldNode.h"
#include "engine/scene/animation/SceneAnimation.h"

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <string>

namespace {

class BenchApplication final : public dwen::FrameworkApplication {
public:
    BenchApplication() : FrameworkApplication(nullptr) {}
    void draw() override {}
};

void BM_FrameworkUpdate(benchmark::State& state) {
    zund::g_globalAllocator = zund::g_defaultAllocator;
    BenchApplication application;
    if (application.initFramework() != 0) {
        state.SkipWithError("framework did not start");
        return;
    }
    {
        const std::string text = R"({"duration": 1, "animations": [
            {"type": "float", "worldNodePath": [], "propertyId": "LocalPositionX",
             "keyCurves": [{"time": 0, "interp": "linear", "value": [0, 100]}, {"time": 1, "value": 0}]},
            {"type": "float", "worldNodePath": [], "propertyId": "Alpha",
             "keyCurves": [{"time": 0, "interp": "hermite", "value": [1, 0.2, 0, 0]}, {"time": 1, "value": 0}]}],
            "events": [{"time": 0.5, "name": "half"}]})";
        dwen::SceneAnimation animation;
        animation.loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size()));
        // 20 groups of 50 nodes: the group's top node carries an animator, every node three sprites.
        for (int group = 0; group < 20; ++group) {
            dwen::WorldNode* top = dwen::WorldNode::createOrNull();
            dwen::g_world->root.addChild(top);
            for (int i = 0; i < 50; ++i) {
                dwen::WorldNode* node = i == 0 ? top : dwen::WorldNode::createOrNull();
                if (i != 0) {
                    top->addChild(node);
                }
                for (int c = 0; c < 3; ++c) {
                    node->addComponent(dwen::createComponent(dwen::COMPONENT_TYPE_SPRITE));
                }
            }
            auto* animator =
                static_cast<dwen::AnimatorComponent*>(dwen::createComponent(dwen::COMPONENT_TYPE_ANIMATOR));
            top->addComponent(animator);
            animator->looped = true;
            animator->setSceneAnimation(&animation);
            animator->resolveBindings();
        }
        benchgoal::atMost(state, "ms", 1);
        for (auto _ : state) {
            application.updateFramework(1.0f / 60.0f);
        }
        dwen::g_world->root.destroyChildren();
    }
    application.shutdownFramework();
}
BENCHMARK(BM_FrameworkUpdate)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
