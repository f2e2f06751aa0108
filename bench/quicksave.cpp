// QuickSave of the sramwriter fixture machine. Goals: a write at most 3 ms, a load (with the
// picture unit's and the DSP's rebuild) at most 5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "emulator/apu/AudioOutput.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/state/QuickSave.h"

namespace {

std::vector<uint8_t> s_image;

bool load() {
    std::ifstream file(SRAMWRITER_IMAGE, std::ios::binary);
    s_image.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    const uint32_t length = uint32_t(s_image.size());
    s_image.resize(std::max<size_t>(s_image.size(), 8 * 1024 * 1024), 0);
    AudioOutput::s_noAudio = 1;
    g_settings.sramFile.reset();
    if (length == 0 || g_kmrdEmu.Load(s_image.data(), length, nullptr) != 0) return false;
    for (int frame = 0; frame < 40; ++frame) emulateOneFrame();
    return true;
}

void BM_Write(benchmark::State& state) {
    if (!load()) {
        state.SkipWithError("the fixture did not load");
        return;
    }
    std::vector<uint8_t> buffer(quicksave::boundFor(*KMRDEmuCore::s_system));
    for (auto _ : state) benchmark::DoNotOptimize(g_kmrdEmu.SaveData(1, buffer.data(), uint32_t(buffer.size()), 0));
    state.counters["bytes"] = double(buffer.size());
    g_kmrdEmu.Unload();
}

void BM_Load(benchmark::State& state) {
    if (!load()) {
        state.SkipWithError("the fixture did not load");
        return;
    }
    std::vector<uint8_t> buffer(quicksave::boundFor(*KMRDEmuCore::s_system));
    buffer.resize(g_kmrdEmu.SaveData(1, buffer.data(), uint32_t(buffer.size()), 0));
    for (auto _ : state)
        if (g_kmrdEmu.LoadData(1, buffer.data(), uint32_t(buffer.size()), 0, nullptr) == 0)
            state.SkipWithError("the QuickSave did not load");
    g_kmrdEmu.Unload();
}

BENCHMARK(BM_Write)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);

} // namespace
