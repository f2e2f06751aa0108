#pragma once
// lagprobe: lets an instrument outside the console time the path from a press to the picture. Dark grey
// with the frame statistics and a prompt; a press (A, or Space) lights LED 0, shows one red frame with a
// white square in the middle, lights LED 1 once the GPU has finished that frame, and both LEDs go dark at
// the start of the 31st frame after it. B (or Return) ends the test with SUCCESS.
#include "diagnostics/framework/FrameStats.h"
#include "diagnostics/framework/TestApp.h"
#include "diagnostics/include/test-gl/GlProgram.h"
#include "diagnostics/lagprobe/BoardLeds.h"
#include "diagnostics/text/FontBlitterGL.h"
#include "diagnostics/text/TextWriter.h"

namespace zund::diag {

class InputLagApp final : public TestApp {
public:
    InputLagApp(platform::EventSource& events, platform::FramebufferDevice& framebuffer, BoardLeds& leds);
    ~InputLagApp() override;

    const char* name() override { return "ZUND - Input lag test"; }

    // init, the colour program and the text; false is a set-up failure. The LEDs are left as they are.
    bool setUp();
    // One pass of the loop: events, early exit, drawing, present, and the LEDs around it.
    void frame();
    // The white square of a pressed frame.
    void renderScene();
    void SwitchLED(int32_t index, bool on) { leds.SwitchLED(index, on); }

    SDL_GLContext glContext = nullptr;
    GlProgram color;
    FontBlitterGL blitter;
    TextWriter text;
    FrameStats stats;
    bool pressed = false;     // a press waits to be shown
    int32_t ledCounter = -1;  // frames since the last shown press; -1 while the LEDs are dark

private:
    void applyInputRules(const SDL_Event& event);

    BoardLeds& leds;
};

} // namespace zund::diag
