#pragma once
// stressprobe: the graphics stress load on its own, full screen, under a statistics line (frame time and
// maximum, the settled triangle count, whether the CPU load runs, a frame counter). The operator ends it
// with A (or Return or Space), which reports SUCCESS; the numbers on screen are the evidence.
#include "diagnostics/framework/TestApp.h"
#include "diagnostics/src/stresstest/StressTest.h"

namespace zund::diag {

class StressApp final : public TestApp {
public:
    StressApp(platform::EventSource& events, platform::FramebufferDevice& framebuffer);
    // The load's teardown (CPU load child, GL objects, context) runs before the framework's.
    ~StressApp() override = default;

    const char* name() override { return "ZUND - Graphics stress"; }

    // init, the load's set-up, then its CPU load child; false is a set-up failure (no child started).
    bool setUp();
    // One pass of the loop: events, early exit, text, load update, triangles, noise, present.
    void frame();

    StressTest stress;

private:
    void applyInputRules(const SDL_Event& event);
};

} // namespace zund::diag
