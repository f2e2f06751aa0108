#pragma once
// keyprobe: the console's own buttons arrive as keys, the power switch as SDLK_POWER (down and up) and the
// reset button as SDLK_VOLUMEUP. Three labels turn green as the power key goes down, goes up and the
// reset key goes down; all three seen is SUCCESS. Every other key is logged with its code and name, so
// the program also shows which key a button produces. Drawn with the SDL renderer, once per event.
#include "diagnostics/framework/TestApp.h"
#include "diagnostics/text/FontBlitterSDL.h"
#include "diagnostics/text/TextWriter.h"

namespace zund::diag {

class KeyboardApp final : public TestApp {
public:
    KeyboardApp(platform::EventSource& events, platform::FramebufferDevice& framebuffer);

    const char* name() override { return "ZUND - Keyboard test"; }

    // init without GL and the text; false is a set-up failure.
    bool setUp();
    // One pass of the loop: waits for an event, handles it and redraws; SUCCESS once the set is complete.
    // False when waiting failed (the loop ends without a result).
    bool handleNextEvent();

    FontBlitterSDL blitter;
    TextWriter text;
    // Never cleared.
    bool powerUpSeen = false;
    bool powerDownSeen = false;
    bool resetSeen = false;

private:
    void applyKeyRules(const SDL_Event& event);
    void draw();
};

} // namespace zund::diag
