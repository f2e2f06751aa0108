// The frame loop's own cost with an emulator object that does nothing: event pump, bookkeeping and
// the hand-off to the presenter, at most 50 us per frame on average and no allocation per frame.
// The time runs from the first to the last RunFrame of a run, so start-up and teardown are not in it.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/Startup.h"
#include "emulator/video/SdlDisplay.h"

namespace {

// Counts every call of the replaced operator new in the process. RunFrame only reads it as a
// tally, so relaxed ordering is enough.
std::atomic<uint64_t> g_allocations{0};
// The loop is told to run this many frames; the per-frame figures divide by the intervals between
// the first and last RunFrame, one fewer than the frames counted.
constexpr int32_t kFramesPerRun = 600;

// An emulator that does no work. RunFrame only stamps the time and the allocation count, so the
// span from first to last stamp is the shell's own per-frame cost. Every other override returns
// zero or false or does nothing.
class EmptyEmu final : public Emu {
public:
    using Clock = std::chrono::steady_clock;
    int frames = 0;
    Clock::time_point first, last;
    uint64_t firstAllocations = 0, lastAllocations = 0;

    int32_t Load(const uint8_t*, uint32_t, KMRD_controller*) override { return 0; }
    void Unload() override {}
    void RunFrame() override {
        const auto now = Clock::now();
        const uint64_t allocations = g_allocations.load(std::memory_order_relaxed);
        // The first frame fixes the start; every frame overwrites the end. With 600 frames, last
        // minus first spans 599 loop passes.
        if (frames++ == 0) {
            first = now;
            firstAllocations = allocations;
        }
        last = now;
        lastAllocations = allocations;
    }
    void Reset() override {}
    void GetFrame(uint32_t*) override {}
    uint32_t LoadData(int32_t, const uint8_t*, uint32_t, int32_t, uint32_t*) override { return 0; }
    uint32_t SaveData(int32_t, uint8_t*, uint32_t, int32_t) override { return 0; }
    void CaptureSnapshot(void*) override {}
    uint32_t WriteSnapshotState(void*, uint8_t*, uint32_t) override { return 0; }
    uint32_t WriteState(uint8_t*, uint32_t) override { return 0; }
    bool IsStateSaverData(const uint8_t*, uint32_t) override { return false; }
    int32_t VerifyStateSaverData(const uint8_t*, uint32_t) override { return 0; }
    bool LoadStateSaverData(const uint8_t*, uint32_t, int32_t) override { return false; }
    void Unused15(int32_t) override {}
    // Reports a 256 x 224 picture, so the presenter has a real size to hand off.
    int32_t GetScreenSize(int32_t* width, int32_t* height) override {
        *width = 256;
        *height = 224;
        return 256;
    }
    void SetAudioMuted(int32_t) override {}
    uint8_t IsSramModified() override { return 0; }
    int32_t Unused19(int32_t) override { return 0; }
    void ApplyFlashingFilter() override {}
    int32_t Unused21(int32_t) override { return 0; }
    int32_t Unused22(int32_t) override { return 0; }
    void Unused23(int32_t) override {}
    void SetWriteCallback(void (*)(void*, int32_t), void*) override {}
};

void runLoop(benchmark::State& state, bool lowLatency) {
    // Overwrite flag 0 keeps a driver already chosen in the environment; otherwise the offscreen
    // driver lets the loop run without a display.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    uint64_t frames = 0, allocations = 0;
    double seconds = 0;
    for (auto _ : state) {
        // A new object each iteration, so its frame count and stamps start from zero.
        EmptyEmu emu;
        resetStartupDefaults();
        SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        g_settings.emu = &emu;
        g_settings.duringFrames = kFramesPerRun;
        g_gamescreen.lowLatency = lowLatency;
        g_gamescreen.lowLatencyExplicit = true;
        // Both semaphores are created anew for each run, the request one empty and the done one
        // holding one count.
        g_gamescreen.requestSem = SDL_CreateSemaphore(0);
        g_gamescreen.doneSem = SDL_CreateSemaphore(1);
        runMainLoop();
        teardownEmulator();
        // The emulator object dies at the end of this iteration, so the global pointer must not
        // keep it.
        g_settings.emu = nullptr;
        const double run = std::chrono::duration<double>(emu.last - emu.first).count();
        // With UseManualTime, only the first-to-last frame span is reported, leaving start-up and
        // teardown out.
        state.SetIterationTime(run);
        seconds += run;
        frames += uint64_t(emu.frames - 1);
        allocations += emu.lastAllocations - emu.firstAllocations;
    }
    benchgoal::atMost(state, "us_per_frame", 50);
    benchgoal::atMost(state, "allocations_per_frame", 0);
    // The guard avoids a division by zero when no intervals were timed.
    state.counters["us_per_frame"] = frames ? seconds * 1e6 / double(frames) : 0.0;
    state.counters["frames"] = double(frames);
    state.counters["allocations_per_frame"] = frames ? double(allocations) / double(frames) : 0.0;
    // Any allocation between the first and last frame fails the run, not just raises the average.
    if (allocations != 0) state.SkipWithError("the loop allocated per frame");
}

void BM_ShellLoopLowLatency(benchmark::State& state) { runLoop(state, true); }
void BM_ShellLoopRenderThread(benchmark::State& state) { runLoop(state, false); }

BENCHMARK(BM_ShellLoopLowLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_ShellLoopRenderThread)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace

// Counts every allocation of the process; the frames must add none.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-size request asks malloc for one byte, so operator new still returns a distinct
    // non-null pointer; a failed malloc throws, as operator new must.
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
// The replaced new uses malloc, so both forms of delete must release with free.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
