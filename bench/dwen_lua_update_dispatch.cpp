// The per-frame script update over 1,000 bound objects whose class has an empty "update" (goal: at most
// 0.5 ms per walk).
#include "bench/dwen_lua_objects.h"

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <memory>
#include <vector>

namespace {

void BM_UpdateDispatch(benchmark::State& benchmarkState) {
    lua_State* state = dwen::bench::startScripting();
    {
        luaL_dostring(state, "Idle = setmetatable({}, WorldNode) Idle.__index = Idle function Idle.update() end");
        std::vector<std::unique_ptr<dwen::bench::BenchObject>> objects;
        for (int i = 0; i < 1000; ++i) {
            objects.push_back(std::make_unique<dwen::bench::BenchObject>());
            objects.back()->createScriptObject();
            objects.back()->bindScriptClass("Idle");
        }
        benchgoal::atMost(benchmarkState, "ms", 0.5);
        for (auto _ : benchmarkState) {
            dwen::g_scriptObjectRegistry->runScriptUpdates(1.0 / 60.0);
        }
        objects.clear();
    }
    dwen::bench::stopScripting();
}
BENCHMARK(BM_UpdateDispatch)->Unit(benchmark::kMicrosecond);

} // namespace
