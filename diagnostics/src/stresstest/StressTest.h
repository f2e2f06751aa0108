#pragma once
// The graphics stress load: each frame a number of small random triangles through a vertex shader that
// spends a square root on every vertex, then as many random glyphs through the text blitter, the number
// adapted so that frames keep the display's full rate (at most 20 ms). Beside it a CPU load program runs
// at lowered priority for as long as the load exists. stressprobe shows it with a statistics line;
// padprobe runs it behind its controller screen.
#include <SDL.h>
#include <chrono>
#include <cstdint>
#include <memory>
#include <sys/types.h>

#include "diagnostics/framework/FrameStats.h"
#include "diagnostics/include/test-gl/GlProgram.h"
#include "diagnostics/text/FontBlitterGL.h"
#include "diagnostics/text/TextWriter.h"

namespace zund::diag {

inline constexpr uint32_t kStressMaxTriangles = 10'000;
inline constexpr const char* kCpuLoadProgram = "/usr/bin/tamsel-cpu-hog";
// The glyphs of the noise: every one has a glyph in the built-in font.
inline constexpr char kNoiseCharacters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFIJKLMNOPQRSTUVWXYZ123456789&$!:;*%#()[]{}";

class StressTest {
public:
    explicit StressTest(int64_t startMicroseconds);
    // Stops and reaps the CPU load child, releases the GL objects, then deletes the GL context.
    ~StressTest();
    StressTest(const StressTest&) = delete;
    StressTest& operator=(const StressTest&) = delete;

    // The stress program, then the blitter's display size, its text program and the text; false after
    // logging what failed (a set-up failure of the owning program). The GL context must be current.
    bool setUp(int32_t displayWidth, int32_t displayHeight);
    // Forks the CPU load program (found through devicePath) at nice +10, without arguments or
    // environment. A missing program or a failed fork leaves no child and is not reported.
    void startLoadChild();

    // Per frame, in the order the owning program chooses.
    void drawTriangles();
    // In the colour set on the blitter; the caller flushes.
    void drawNoise();
    // The frame statistics at `nowMicroseconds`, the count adapted once they are stabilized, and the
    // load-active flag.
    void update(int64_t nowMicroseconds);
    // The count after a frame of `frameTime` microseconds.
    void adapt(uint64_t frameTime);

    TextWriter text;
    GlProgram stressProgram;
    FontBlitterGL blitter;
    FrameStats stats;
    uint32_t triangleCount = 1000;
    bool loadActive = false;
    uint32_t step = 50;
    uint32_t fastRun = 0;
    uint32_t patience = 100;
    pid_t loadChild = 0;
    SDL_GLContext glContext = nullptr;  // owned

    // How long teardown waits for the child after SIGQUIT before it kills it.
    std::chrono::milliseconds quitWait{2000};
    // Room for the most triangles, allocated once: 2 position floats and 3 colour floats a vertex.
    std::unique_ptr<float[]> positions;
    std::unique_ptr<float[]> colors;

private:
    void stopLoadChild();
};

} // namespace zund::diag
