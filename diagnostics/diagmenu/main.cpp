// diagmenu: the production test menu. "--auto" as the first argument sets the automatic display mode and
// starts a fresh menu; any other argument is ignored. Exit status 0 after the loop (also when waiting for
// events fails), 1 when the start-up failed, 255 through Quit; a started program's own otherwise.
#include <cstring>

#include "diagnostics/diagmenu/MenuApp.h"
#include "platform/display/DisplayDriver.h"
#include "platform/events/EventSource.h"
#include "platform/framebuffer/FramebufferDevice.h"

int main(int argc, char** argv) {
    zund::platform::DeviceFramebufferDevice framebuffer;
    zund::platform::DeviceDisplayDriver displayDriver;
    zund::diag::MenuApp app(zund::platform::eventSource(), framebuffer, displayDriver);
    if (!app.setUp()) return 1;
    if (argc > 1 && std::strcmp(argv[1], "--auto") == 0) {
        app.setDisplayModeAndRestart(zund::diag::DisplayMode::automatic);
    }
    while (!app.quitting() && app.handleNextEvent()) {
    }
    return 0;
}
