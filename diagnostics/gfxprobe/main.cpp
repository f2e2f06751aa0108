// gfxprobe: the graphics test. No arguments; exit status 0 after the loop whatever the answer, 1 when the
// set-up failed; the verdict is the result line.
#include "diagnostics/gfxprobe/GraphicsApp.h"
#include "platform/events/EventSource.h"
#include "platform/framebuffer/FramebufferDevice.h"

int main() {
    zund::platform::DeviceFramebufferDevice framebuffer;
    zund::diag::GraphicsApp app(zund::platform::eventSource(), framebuffer);
    if (!app.setUp()) {
        app.reportResult(false);
        return 1;
    }
    while (!app.quitting()) app.frame();
    return 0;
}
