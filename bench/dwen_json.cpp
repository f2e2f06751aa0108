// JSON parsing throughput on a generated 4 MiB scene-like document (goal: at least 50 MB/s), and identifier
// look-ups of texts already interned (goal: at least 2 million per second on one thread).
#include "base/Allocator.h"
#include "engine/resources/json/Json.h"
#include "engine/scene/Identifier.h"

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <string>
#include <vector>

namespace {

// Nodes with names, transforms, flags and component lists, nested a few levels, as scene files are.
std::string makeSceneDocument(std::size_t targetBytes) {
    // Builds a root object whose children array grows one node at a time until the text reaches
    // targetBytes.
    std::string text = "{\"name\":\"root\",\"children\":[";
    // Size is checked only before each node, so the result overshoots targetBytes by less than one
    // node plus the closing "]}".
    for (int node = 0; text.size() < targetBytes; ++node) {
        if (node != 0) {
            text += ',';
        }
        const std::string n = std::to_string(node);
        // The label's \\\" becomes \" in the JSON, so the parser also has to handle string
        // escapes.
        text += "{\"name\":\"node_" + n + "\",\"position\":[" + std::to_string(node % 1280) + ".5," +
                std::to_string(node % 720) + ".25],\"scale\":[1.0,1.0],\"rotation\":0.0,\"zIndex\":" +
                std::to_string(node % 16) + ",\"visible\":true,\"active\":" + (node % 3 ? "true" : "false") +
                ",\"components\":[{\"type\":\"SpriteComponent\",\"sprite\":\"menu/tiles/tile_" + n +
                ".png\",\"color\":[1,1,1,0.75],\"blend\":2},{\"type\":\"ScriptComponent\",\"class\":\"Tile\","
                "\"properties\":{\"index\":" + n + ",\"label\":\"Tile \\\"" + n + "\\\"\",\"link\":null}}]}";
    }
    text += "]}";
    return text;
}

void BM_ParseSceneDocument(benchmark::State& state) {
    zund::g_globalAllocator = zund::g_defaultAllocator;
    // 4u << 20 is 4,194,304 bytes; the text is built once, outside the timed loop.
    const std::string text = makeSceneDocument(4u << 20);
    benchgoal::atLeast(state, "bytes_per_second", 50e6);
    for (auto _ : state) {
        dwen::json::Document document;
        // A fresh Document on every iteration, so construction and teardown are timed together
        // with the parse.
        const bool parsed = document.parse(text.data(), text.size(), nullptr);
        benchmark::DoNotOptimize(parsed);
        if (!parsed) {
            state.SkipWithError("parse failed");
        }
    }
    // Google Benchmark derives bytes_per_second from this total, and the 50e6 goal is checked
    // against that counter.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseSceneDocument)->Unit(benchmark::kMillisecond);

void BM_InternExisting(benchmark::State& state) {
    zund::g_globalAllocator = zund::g_defaultAllocator;
    dwen::createIdentifierTable();
    std::vector<std::string> texts;
    for (int i = 0; i < 10000; ++i) {
        // 7919 shares no factor with 10,000, so i * 7919 % 10000 visits each index 0 to 9999
        // exactly once, in scattered order.
        texts.push_back("menu/scene/node_" + std::to_string(i * 7919 % 10000));
        // Interned during setup, so the timed calls only look up texts that already exist.
        dwen::g_identifierTable->intern(texts.back());
    }
    std::size_t next = 0;
    benchgoal::atLeast(state, "items_per_second", 2e6);
    for (auto _ : state) {
        benchmark::DoNotOptimize(dwen::g_identifierTable->intern(texts[next]));
        // Wraps to 0 after the last text and cycles through all 10,000.
        next = next + 1 == texts.size() ? 0 : next + 1;
    }
    // One look-up per iteration, from which items_per_second is derived.
    state.SetItemsProcessed(state.iterations());
    dwen::destroyIdentifierTable();
}
BENCHMARK(BM_InternExisting);

} // namespace
