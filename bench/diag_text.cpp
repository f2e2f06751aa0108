// A test program's screen of text, 30 lines of 54 glyphs: TextWriter::print alone (into a blitter that
// only counts), and with each blitter queueing and drawing it (the offscreen driver's software GL).
// Probes without a goal.

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <SDL.h>
#include <cstdlib>

#include "diagnostics/text/FontBlitterGL.h"
#include "diagnostics/text/FontBlitterSDL.h"
#include "diagnostics/text/TextWriter.h"

namespace {

// Each benchmark uses the same 1280 by 720 size, so all three draw into the same area.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// The count of 30 lines of 54 glyphs feeds SetItemsProcessed. It is fixed here, so changing the
// format string in printScreen leaves the items rate counting the old number.
constexpr int kGlyphsPerScreen = 30 * 54;

// The cursor goes back to the origin first, so every iteration prints the same 30 lines at the
// same places instead of continuing where the previous screen ended.
void printScreen(zund::diag::TextWriter& writer) {
    writer.cursorX = 0;
    writer.cursorY = 0;
    for (int line = 0; line < 30; ++line) {
        writer.print("%02d Frame rendering: %.1fms (max: %.1fms)\t%02d abcdefghijk\n", line, 16.7, 33.3, line);
    }
}

// Holds an OpenGL ES 2.0 window and context for GlTextScreen. The attributes are set before the
// window is created because SDL reads them when the context is made. If the window cannot be
// created, context stays null, and the caller checks that.
struct GlScreen {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GlScreen() {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
        if (window != nullptr) context = SDL_GL_CreateContext(window);
    }
    // Frees the context before the window, the reverse of creation, then balances the
    // SDL_InitSubSystem call from the constructor.
    ~GlScreen() {
        if (context != nullptr) SDL_GL_DeleteContext(context);
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// Formatting and placing the glyphs, without a blitter's work.
class CountingBlitter final : public zund::diag::FontBlitter {
public:
    bool init(SDL_Renderer*, int, int, const uint8_t*) override { return true; }
    void begin() override {}
    // Adding up the destination x gives the placed glyphs an observable result, and PrintOnly
    // passes it to DoNotOptimize.
    void drawGlyph(const SDL_Rect&, const SDL_Rect& destination) override { sum += destination.x; }
    void setColor(const uint8_t*) override {}
    void end() override {}
    void flush() override {}
    int queued() const override { return 0; }
    int64_t sum = 0;
};

// writer.setup is never called here, so the clip size is written directly to keep the whole screen
// inside the clip.
void PrintOnly(benchmark::State& state) {
    CountingBlitter blitter;
    zund::diag::TextWriter writer(&blitter);
    writer.clipWidth = kWidth;
    writer.clipHeight = kHeight;
    for (auto _ : state) printScreen(writer);
    benchmark::DoNotOptimize(blitter.sum);
    state.SetItemsProcessed(state.iterations() * kGlyphsPerScreen);
}

void GlTextScreen(benchmark::State& state) {
    GlScreen screen;
    if (screen.context == nullptr) {
        state.SkipWithError("no GL context");
        return;
    }
    zund::diag::FontBlitterGL blitter;
    zund::diag::TextWriter writer(&blitter);
    blitter.setScreenSize(kWidth, kHeight);
    // The screen size and the shader program are prepared before writer.setup, and a failure in
    // any of them skips the benchmark before timing starts.
    if (!blitter.buildProgram() || !writer.setup(nullptr, kWidth, kHeight)) {
        state.SkipWithError("no text set-up");
        return;
    }
    for (auto _ : state) {
        printScreen(writer);
        // flush hands the queued glyphs to GL, and glFinish blocks until they are drawn, so the
        // timed part includes the software GL drawing and not just the queueing.
        blitter.flush();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kGlyphsPerScreen);
    // Runs before the GlScreen destructor at the end of the function deletes the context that the
    // blitter's GL objects belong to.
    blitter.release();
}

void SdlTextScreen(benchmark::State& state) {
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, 0);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (renderer == nullptr) {
        state.SkipWithError("no renderer");
    } else {
        zund::diag::FontBlitterSDL blitter;
        zund::diag::TextWriter writer(&blitter);
        // If setup fails, SkipWithError is called before the loop, and Google Benchmark then does
        // not enter the loop.
        if (!writer.setup(renderer, kWidth, kHeight)) state.SkipWithError("no text set-up");
        for (auto _ : state) {
            printScreen(writer);
            blitter.flush();
            SDL_RenderFlush(renderer);
        }
        state.SetItemsProcessed(state.iterations() * kGlyphsPerScreen);
    }
    // This cleanup runs on both the skipped path and the measured path, and handles a window that
    // exists without a renderer.
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace

BENCHMARK(PrintOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(GlTextScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(SdlTextScreen)->Unit(benchmark::kMicrosecond);

// A custom main sets the environment before any benchmark starts SDL. An overwrite flag of 0 keeps
// any value already in the environment.
int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("MESA_GLES_VERSION_OVERRIDE", "2.0", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
