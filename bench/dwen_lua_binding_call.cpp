// A one-argument binding with its object check, Object.isInstanceOf, called from a Lua loop (goal: at most
// 200 ns per call). A second row reads a function field of an object's table from the engine side
// (LuaValue::getField, goal: at most 150 ns per read, about 1.3x the measured figure).
#include "bench/dwen_lua_objects.h"

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

namespace {

constexpr int kCallsPerIteration = 1000000;

void BM_ObjectIsInstanceOf(benchmark::State& benchmarkState) {
    lua_State* state = dwen::bench::startScripting();
    {
        dwen::bench::BenchObject object;
        object.createScriptObject();
        object.bindScriptClass("WorldNode");
        dwen::lua::setGlobal(state, "node", object.luaValue());
        luaL_loadstring(state, "local o, C = node, Object for i = 1, 1000000 do o:isInstanceOf(C) end");
        const dwen::LuaValue loop = dwen::LuaValue::fromStack(state, -1);
        lua_pop(state, 1);
        benchgoal::atMost(benchmarkState, "ms", 200);  // 200 ns a call
        for (auto _ : benchmarkState) {
            loop.push(state);
            if (lua_pcall(state, 0, 0, 0) != 0) {
                benchmarkState.SkipWithError(lua_tostring(state, -1));
                lua_pop(state, 1);
                break;
            }
        }
        // The time per iteration divided by 10^6 is the cost of one call (1 ms per iteration = 1 ns).
        benchmarkState.SetItemsProcessed(benchmarkState.iterations() * kCallsPerIteration);
    }
    dwen::bench::stopScripting();
}
BENCHMARK(BM_ObjectIsInstanceOf)->Unit(benchmark::kMillisecond);

constexpr int kReadsPerIteration = 1000;

void BM_GetFieldOfObjectTable(benchmark::State& benchmarkState) {
    lua_State* state = dwen::bench::startScripting();
    {
        dwen::bench::BenchObject object;
        object.createScriptObject();
        object.bindScriptClass("WorldNode");
        dwen::lua::setGlobal(state, "node", object.luaValue());
        if (luaL_dostring(state, "function node.onAnimationEvent() end") != 0) {
            benchmarkState.SkipWithError(lua_tostring(state, -1));
        }
        const dwen::LuaValue& table = object.luaValue();
        benchgoal::atMost(benchmarkState, "ns_per_read", 150);
        for (auto _ : benchmarkState) {
            for (int i = 0; i < kReadsPerIteration; ++i) {
                const dwen::LuaValue handler = table.getField("onAnimationEvent");
                benchmark::DoNotOptimize(handler.type());
            }
        }
        benchmarkState.counters["ns_per_read"] =
            benchgoal::nanosecondsEach(static_cast<double>(benchmarkState.iterations()) * kReadsPerIteration);
    }
    dwen::bench::stopScripting();
}
BENCHMARK(BM_GetFieldOfObjectTable)->Unit(benchmark::kMicrosecond);

} // namespace
