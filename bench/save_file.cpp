// Save files of the tally fixture machine. Goal: buildSaveBlob at most 3 ms. The file write with its
// fsync is reported, not bounded (it is the disk's time): a probe without a goal.

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "bench/FixtureMachine.h"
#include "emulator/shell/state/SaveFile.h"

namespace {

fixturemachine::FixtureImage s_image;

bool load() { return loadFixtureMachine(s_image, TALLY_IMAGE, 40); }

void BM_BuildSaveBlob(benchmark::State& state) {
    if (!load()) {
        state.SkipWithError("the fixture did not load");
        return;
    }
    benchgoal::atMost(state, "ms", 3);
    for (auto _ : state) benchmark::DoNotOptimize(savefile::buildSaveBlob());
    g_kmrdEmu.Unload();
}

void BM_WriteSaveFile(benchmark::State& state) {
    if (!load()) {
        state.SkipWithError("the fixture did not load");
        return;
    }
    char pattern[] = "/tmp/bench_save_file.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string path = std::string(pattern) + "/s.break";
    for (auto _ : state)
        if (savefile::writeSaveFile(path) != 0) state.SkipWithError("the save file was not written");
    g_kmrdEmu.Unload();
    std::remove(path.c_str());
    rmdir(pattern);
}

BENCHMARK(BM_BuildSaveBlob)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteSaveFile)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
