#pragma once
// padprobe: the production test of the console's two wired pads. Each pad has a column listing every
// button and d-pad direction of the board's layout with a press counter; an operator presses each one
// and reads the counts. With any argument the same panel is drawn over the graphics stress load (with its
// CPU load child) while test tones alternate between the outputs, so the pads are tested on a busy
// console. The program never reports success: SELECT+START or Escape end it with FAILURE and the
// verdict is the operator's.
#include <optional>

#include "diagnostics/framework/TestApp.h"
#include "diagnostics/include/test-gl/GlProgram.h"
#include "diagnostics/src/controller/AudioTest.h"
#include "diagnostics/src/controller/Layouts.h"
#include "diagnostics/src/controller/PadSlot.h"
#include "diagnostics/src/stresstest/StressTest.h"
#include "diagnostics/text/FontBlitterSDL.h"
#include "diagnostics/text/TextWriter.h"

namespace zund::diag {

inline constexpr int kPadSlots = 2;

class ControllerApp final : public TestApp {
public:
    ControllerApp(platform::EventSource& events, platform::FramebufferDevice& framebuffer, bool backgroundStress);
    // The tones first, then the overlay program while the context is current; the members then go in
    // reverse order: the stress load (with the GL context), the slots, the SDL blitter, the framework.
    ~ControllerApp() override;

    const char* name() override;
    void controllerAdded(int32_t deviceIndex) override;
    void controllerRemoved(int32_t instanceId) override;

    // init, the writer of the mode (in stress mode also the load, its CPU child, the overlay program and
    // the tones), then the layout from the board type. False is a set-up failure.
    bool setUp();
    // One pass of the loop: events, early exit, background, panel, present.
    void frame();

    // The writer the panel goes through in this mode.
    TextWriter& writer() { return stress ? stress->text : text; }

    const bool backgroundStress;
    FontBlitterSDL blitter;
    TextWriter text;
    const Layout* layout = &kVrqLayout;
    int32_t slotIds[kPadSlots] = {-1, -1};
    PadSlot slots[kPadSlots];
    std::optional<StressTest> stress;  // stress mode only
    GlProgram overlay;
    AudioTest audio;  // started in stress mode only

private:
    bool setUpStress();
    void drawStressBackground();
    void drawOverlay();
    void drawPanel();
};

} // namespace zund::diag
