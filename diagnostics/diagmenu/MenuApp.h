#pragma once
// diagmenu: the menu from which a production operator runs the console's test programs. Up and down (keys
// or d-pad) move the selection, Return, Space or A runs the selected entry: a test program replaces the
// menu process, a display mode is set and a fresh menu started, Reboot replaces it with the system's
// reboot, Quit ends it with status 255. Drawn with the SDL renderer, once per event.
#include <cstdint>
#include <memory>

#include "diagnostics/diagmenu/MenuEntries.h"
#include "diagnostics/framework/TestApp.h"
#include "diagnostics/text/FontBlitterSDL.h"
#include "diagnostics/text/TextWriter.h"

namespace zund::platform {
class DisplayDriver;
} // namespace zund::platform

namespace zund::diag {

class MenuApp final : public TestApp {
public:
    MenuApp(platform::EventSource& events, platform::FramebufferDevice& framebuffer,
            platform::DisplayDriver& displayDriver);

    // The menu prints no result line: whatever it started reports its own.
    void reportResult(bool success) override;

    // init without GL, the system version and the text; false is a start-up failure.
    bool setUp();
    // One pass of the loop: waits for an event, handles it and redraws. False when waiting failed.
    bool handleNextEvent();
    // Sets the display mode, then replaces the process with a fresh menu (which starts at the new size).
    // Returns only when the menu could not be started again.
    void setDisplayModeAndRestart(DisplayMode mode);

    FontBlitterSDL blitter;
    TextWriter text;
    int32_t selected = 0;  // 0 .. kMenuEntryCount - 1
    std::unique_ptr<char[]> versionText;  // null without a readable version file

private:
    void applyMenuRules(const SDL_Event& event);
    void runSelectedEntry();
    void readVersion();
    void draw();

    platform::FramebufferDevice& framebuffer_;
    platform::DisplayDriver& displayDriver_;
};

} // namespace zund::diag
