// World nodes from their pool: create and destroy 10,000 nodes newest first (goal: at most 2 ms), the
// same freed oldest first (a probe: each free walks the live list), and world-position queries over a

// 10,000-node tree after its top moved (goal: at most 1 ms for all).
#include "engine/scene/Identifier.h"
#include "engine/scene/World.h"

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <vector>

namespace {

constexpr int kNodes = 10000;

struct Engine {
    Engine() {
        zund::g_globalAllocator = zund::g_defaultAllocator;
        dwen::createIdentifierTable();
        dwen::createWorld();
    }
    ~Engine() {
        dwen::destroyWorld();
        dwen::destroyIdentifierTable();
    }
};

void createAll(std::vector<dwen::WorldNode*>* nodes) {
    nodes->clear();
    for (int i = 0; i < kNodes; ++i) {
        nodes->push_back(dwen::WorldNode::createOrNull());
    }
}

void BM_CreateDestroyNewestFirst(benchmark::State& state) {
    Engine engine;
    std::vector<dwen::WorldNode*> nodes;
    nodes.reserve(kNodes);
    benchgoal::atMost(state, "ms", 2);
    for (auto _ : state) {
        createAll(&nodes);
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            delete *it;
        }
    }
}
BENCHMARK(BM_CreateDestroyNewestFirst)->Unit(benchmark::kMillisecond);

void BM_CreateDestroyOldestFirst(benchmark::State& state) {
    Engine engine;
    std::vector<dwen::WorldNode*> nodes;
    nodes.reserve(kNodes);
    for (auto _ : state) {
        createAll(&nodes);
        for (dwen::WorldNode* node : nodes) {
            delete node;
        }
    }
}
BENCHMARK(BM_CreateDestroyOldestFirst)->Unit(benchmark::kMillisecond);

// 100 subtrees of 100 nodes under the world root: each a top node with a chain of ten branches of
// nine nodes.
void BM_WorldPositionsAfterTopMove(benchmark::State& state) {
    Engine engine;
    std::vector<dwen::WorldNode*> nodes;
    dwen::WorldNode& root = dwen::g_world->root;
    for (int tree = 0; tree < 100; ++tree) {
        dwen::WorldNode* top = dwen::WorldNode::createOrNull();
        root.addChild(top);
        nodes.push_back(top);
        for (int branch = 0; branch < 11; ++branch) {
            dwen::WorldNode* parent = top;
            for (int depth = 0; depth < 9 && nodes.size() % 100 != 0; ++depth) {
                dwen::WorldNode* child = dwen::WorldNode::createOrNull();
                child->setLocalPosition(1.0f, 2.0f);
                child->setLocalRotation(0.1f);
                parent->addChild(child);
                nodes.push_back(child);
                parent = child;
            }
        }
    }
    float offset = 0.0f;
    benchgoal::atMost(state, "ms", 1);
    for (auto _ : state) {
        offset += 1.0f;
        root.setLocalPosition(offset, -offset);
        float sum = 0.0f;
        for (dwen::WorldNode* node : nodes) {
            float x = 0.0f;
            float y = 0.0f;
            node->getWorldPosition(&x, &y);
            sum += x + y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["nodes"] = static_cast<double>(nodes.size());
}
BENCHMARK(BM_WorldPositionsAfterTopMove)->Unit(benchmark::kMillisecond);

} // namespace
