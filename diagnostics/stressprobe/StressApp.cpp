/*
 * Runs one instance of the graphics stress load with a text header on top, one frame per `frame()`
 * call. `setUp` must succeed before the loop: it hands the framework's GL context to `stress`, and
 * only then starts the CPU load child, so a failed set-up never starts one. Each frame drains
 * events, clears the screen and prints the header lines. It then updates the load, draws the
 * triangles and noise, and flushes all queued glyphs last so the text lands on top. Return, Space
 * or pad A report success.
 */
#include "diagnostics/stressprobe/StressApp.h"

#include <GLES2/gl2.h>

#include "diagnostics/include/test-gl/CheckGl.h"
#include "platform/events/EventSource.h"

namespace zund::diag {
namespace {

constexpr const char* kStressGlSource = "stress";
constexpr const char* kStressTitle = "ZUND - Graphics stress";
constexpr uint8_t kStressWhite[3] = {255, 255, 255};

} // namespace

StressApp::StressApp(platform::EventSource& eventSource, platform::FramebufferDevice& framebuffer)
    : TestApp(eventSource, framebuffer), stress(eventSource.nowMicroseconds()) {}

bool StressApp::setUp() {
    // Any failure here or in `stress.setUp` returns before `startLoadChild`, so no load process
    // runs after a failed set-up.
    if (!init(kStressTitle, true)) return false;
    stress.glContext = takeGlContext();
    if (!stress.setUp(width, height)) return false;
    stress.startLoadChild();
    return true;
}

void StressApp::frame() {
    SDL_Event event;
    // Every pending event goes first to the framework and then to the confirm rule, so a quit
    // request seen this frame is acted on by `checkEarlyExit` below.
    while (events.poll(&event) != 0) {
        processEvent(event);
        applyInputRules(event);
    }
    checkEarlyExit();

    // Dark grey (32, 32, 32) is the colour left wherever no triangle or glyph is drawn.
    glClearColor(32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1.0f);
    checkGl(__LINE__, kStressGlSource);
    glClear(GL_COLOR_BUFFER_BIT);
    checkGl(__LINE__, kStressGlSource);

    TextWriter& text = stress.text;
    text.cursorX = 0;
    text.cursorY = 0;
    text.blitter->setColor(kStressWhite);
    text.print("%s", name());
    // Two line feeds move the cursor down two line heights; with 21-pixel lines the next line
    // starts at y 42.
    text.print("\n\n");
    // Before the line: it shows this frame's count and counter.
    stress.update(events.nowMicroseconds());
    const FrameStats& stats = stress.stats;
    if (stats.stabilized) {
        // Times are microseconds shown as milliseconds, e.g. 16700 becomes 16.7ms. The trailing
        // two line feeds put the quit hint at y 84, against y 63 after the one-line stabilizing
        // message.
        text.print("Frame rendering: %.1fms (max: %.1fms)\t% 4d triangles\thog: %s\t%02d\n\n",
                   float(stats.frameTime) / 1000.0, float(stats.maximum) / 1000.0, int(stress.triangleCount),
                   stress.loadActive ? "active" : "inactive", stats.frameCounter);
    } else {
        text.print("Stabilizing values\n");
    }
    text.print("Push A button to quit\n");

    // The header prints moved the cursor down the screen, so it goes back to the top-left, and the
    // colour back to white, before `drawNoise`.
    stress.drawTriangles();
    text.cursorX = 0;
    text.cursorY = 0;
    text.blitter->setColor(kStressWhite);
    stress.drawNoise();
    text.blitter->flush();  // all text lies over the triangles
    events.present(window);
    // Waits for GL to finish this frame's work before the next pass begins.
    glFinish();
}

void StressApp::applyInputRules(const SDL_Event& event) {
    const bool confirm =
        (event.type == SDL_KEYDOWN && (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_SPACE)) ||
        (event.type == SDL_CONTROLLERBUTTONDOWN && event.cbutton.button == SDL_CONTROLLER_BUTTON_A);
    // Only success is reported here. Other keys and buttons, Escape included, are left to the
    // framework's `processEvent`.
    if (confirm) reportResult(true);
}

} // namespace zund::diag
