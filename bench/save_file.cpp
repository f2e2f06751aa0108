// Save files of the tally fixture machine. Goal: buildSaveBlob at most 3 ms. The file write with its
// fsync is reported, not bounded (it is the disk's time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emulator/apu/AudioOutput.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/state/SaveFile.h"

namespace {

std::vector<uint8_t> s_image;

bool load() {
    std::ifstream file(TALLY_IMAGE, std::ios::binary);
    s_image.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    const uint32_t length = uint32_t(s_image.size());
    s_image.resize(std::max<size_t>(s_image.size(), 8 * 1024 * 1024), 0);
    AudioOutput::s_noAudio = 1;
    g_settings.sramFile.reset();
    if (length == 0 || g_kmrdEmu.Load(s_image.data(), length, nullptr) != 0) return false;
    for (int frame = 0; frame < 40; ++frame) emulateOneFrame();
    return true;
}

void BM_BuildSaveBlob(benchmark::State& state) {
    if (!load()) {
        state.SkipWithError("the fixture did not load");
        return;
    }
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
