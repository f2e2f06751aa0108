// Scene instantiation: a loaded scene of 1,000 nodes (a root and 999 children) with 3,000 components (a
// sprite, a texture and a script component per node, each with a script property) instantiated once per
// iteration (goal: at most 20 ms); destroying the copy is not timed. A second row has the instantiated
// scene enter the world and leave it again (goal: at most 5.6 ms for both, about 1.3x the measured figure).
#include "bench/dwen_lua_objects.h"
#include "engine/resources/render/SamplerState.h"
#include "engine/resources/render/SpriteBatcher.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScriptComponent.h"
#include "engine/scene/VisualComponentFactories.h"
#include "engine/scene/World.h"

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kNodes = 1000;

std::string component(const std::string& id, const char* type, const std::string& tail) {
    return R"({"id": ")" + id + R"(", "type": ")" + type + R"(", "scriptType": ")" + type +
           R"(", "properties": {"n": 1}, "enabled": true)" + tail + "}";
}

std::string node(int index, const std::string& children) {
    const std::string id = "n" + std::to_string(index);
    const std::string visual = R"(, "minFilterMode": 0, "magFilterMode": 0, "visible": true, "color": [1, 1, 1, 1],
  "layer": 0, "blendMode": 0)";
    const std::string components =
        component(id + "s", "SpriteComponent", visual + R"(, "spriteId": "", "size": [8, 8], "hFlip": false, "vFlip": false)") +
        ", " +
        component(id + "t", "TextureComponent", visual + R"(, "horizontalWrapMode": 0, "verticalWrapMode": 0,
  "textureId": "", "size": [8, 8], "pivot": [0.5, 0.5], "uvOffset": [0, 0], "uvRepeat": [1, 1])") +
        ", " + component(id + "c", "ScriptComponent", "");
    return R"({"id": ")" + id + R"(", "scriptType": "WorldNode", "properties": {"link": {"linkType": "WorldNode",
  "linkId": "n0"}}, "name": ")" + id + R"(", "transform": [1, 0, 1, 0, 1, 2], "enabled": true, "zIndex": 0,
  "category": 0, "visible": true, "color": [1, 1, 1, 1], "components": [)" + components + R"(], "children": [)" +
           children + "]}";
}

std::string sceneFile() {
    std::string children;
    for (int i = 1; i < kNodes; ++i) {
        children += (i > 1 ? ", " : "") + node(i, "");
    }
    return R"({"rootWorldNode": )" + node(0, children) + "}";
}

// The engine pieces a scene needs (scripting, factories, world, batcher) and the loaded scene; `ok` is false
// when a piece failed (the benchmark then skips with `failure`).
class LoadedScene {
public:
    LoadedScene() {
        dwen::bench::startScripting();
        dwen::createFactoryRegistries();
        dwen::createWorld();
        dwen::gfx::createSamplerStates();
        dwen::gfx::createSpriteBatcherObject();
        if (dwen::registerVisualComponentFactories() != 0 || dwen::registerScriptComponentFactory() != 0 ||
            dwen::registerComponentDescriptionFactories() != 0) {
            failure = "factories";
            return;
        }
        const std::string text = sceneFile();
        if (scene.loadFromMemory(text.data(), static_cast<std::uint32_t>(text.size())) != 0 ||
            scene.finishLoad() != 0) {
            failure = "scene load";
        }
    }
    ~LoadedScene() {
        scene.unload();
        dwen::destroyWorld();
        dwen::gfx::destroySpriteBatcher();
        dwen::gfx::destroySamplerStates();
        dwen::destroyFactoryRegistries();
        dwen::bench::stopScripting();
    }
    LoadedScene(const LoadedScene&) = delete;
    LoadedScene& operator=(const LoadedScene&) = delete;

    dwen::Scene scene;
    const char* failure = nullptr;
};

void BM_InstantiateScene(benchmark::State& state) {
    LoadedScene loaded;
    if (loaded.failure != nullptr) {
        state.SkipWithError(loaded.failure);
        return;
    }
    benchgoal::atMost(state, "ms", 20);
    for (auto _ : state) {
        dwen::WorldNode* root = nullptr;
        if (loaded.scene.instantiate(&root) != 0) {
            state.SkipWithError("instantiate");
            break;
        }
        state.PauseTiming();
        dwen::destroyWorldNodeTree(root);
        state.ResumeTiming();
    }
    state.counters["descriptions"] = static_cast<double>(loaded.scene.descriptions().size());
}
BENCHMARK(BM_InstantiateScene)->Unit(benchmark::kMillisecond);

// The instantiated scene entering the world and leaving it again, once per iteration: every node and
// component starts and stops (script hooks looked up, sprites and textures in and out of the draw list).
void BM_SceneEntersAndLeavesTheWorld(benchmark::State& state) {
    LoadedScene loaded;
    dwen::WorldNode* root = nullptr;
    if (loaded.failure != nullptr || loaded.scene.instantiate(&root) != 0 || root == nullptr) {
        state.SkipWithError(loaded.failure != nullptr ? loaded.failure : "instantiate");
        return;
    }
    benchgoal::atMost(state, "ms", 5.6);
    for (auto _ : state) {
        dwen::g_world->root.addChild(root);
        dwen::g_world->root.removeChild(root);
    }
    dwen::destroyWorldNodeTree(root);
}
BENCHMARK(BM_SceneEntersAndLeavesTheWorld)->Unit(benchmark::kMillisecond);

} // namespace
