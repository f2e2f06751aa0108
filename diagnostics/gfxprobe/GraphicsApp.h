#pragma once
// gfxprobe: a triangle with a red, a green and a blue corner drawn every frame with GLES2 over dark grey,
// the frame statistics, and the question whether the operator sees it; Yes or No becomes the result line.
// The factory tools also run it in the background as a GPU load and count its GL error lines.
#include "diagnostics/framework/FrameStats.h"
#include "diagnostics/framework/TestApp.h"
#include "diagnostics/include/test-gl/GlProgram.h"
#include "diagnostics/text/FontBlitterGL.h"
#include "diagnostics/text/TextWriter.h"

namespace zund::diag {

class GraphicsApp final : public TestApp {
public:
    GraphicsApp(platform::EventSource& events, platform::FramebufferDevice& framebuffer);
    ~GraphicsApp() override;

    const char* name() override { return "ZUND - Graphics test"; }

    // init, the triangle program and the text; false is a set-up failure.
    bool setUp();
    // One pass of the loop: events, early exit, drawing, present.
    void frame();
    void renderScene();

    SDL_GLContext glContext = nullptr;
    GlProgram triangle;
    FontBlitterGL blitter;
    TextWriter text;
    bool answer = false;  // Yes
    FrameStats stats;

private:
    void applyInputRules(const SDL_Event& event);
    void printAnswerLine(bool chosen, const char* label);
};

} // namespace zund::diag
