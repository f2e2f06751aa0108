// saveRecordingCheckpoint of a minute of recorded pad input on the padecho fixture machine: the text
// closed and written, the QuickSave save file written. The files go to /dev/shm when it exists, so
// that the two fsyncs cost next to nothing. Goal: at most 5 ms.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/tests/ProgramFolder.h"
#include "emulator/apu/AudioOutput.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/fuzz/FixtureMachine.h"
#include "emulator/shell/input/Checkpoints.h"
#include "emulator/shell/input/InputLog.h"
#include "emulator/shell/input/VelquorianController.h"

namespace {

fixturemachine::FixtureImage s_image;

bool loadPadEcho() {
    s_image = fixturemachine::FixtureImage(zund::besideProgram(PADECHO_IMAGE));
    AudioOutput::s_noAudio = 1;
    g_settings.sramFile.reset();
    if (s_image.length == 0 || g_kmrdEmu.Load(s_image.bytes.data(), s_image.length, &g_velquorianController) != 0)
        return false;
    g_settings.emu = &g_kmrdEmu;
    for (int frame = 0; frame < 60; ++frame)
        emulateOneFrame();
    return true;
}

void BM_SaveRecordingCheckpoint(benchmark::State& state) {
    if (!loadPadEcho()) {
        state.SkipWithError("the fixture did not load");
        return;
    }
    const std::filesystem::path base =
        std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    const std::filesystem::path directory = base / ("bench_checkpoint." + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    benchgoal::atMost(state, "ms", 5);

    for (auto _ : state) {
        state.PauseTiming();
        splitNumberedPath((directory / "004.inputs").string(), NumberFormat::Replace);
        g_inputLog.Begin();
        for (int frame = 0; frame < 3600; ++frame) {
            g_inputLog.WriteChannel(g_inputLog.FindChannel("V"), float(frame / 5 % 7 * 16));
            g_inputLog.EndFrame();
        }
        state.ResumeTiming();
        saveRecordingCheckpoint(g_velquorianController);
    }
    std::filesystem::remove_all(directory);
    g_kmrdEmu.Unload();
}
BENCHMARK(BM_SaveRecordingCheckpoint)->Unit(benchmark::kMicrosecond);

} // namespace
