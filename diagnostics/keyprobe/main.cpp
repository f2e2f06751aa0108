// keyprobe: the power and reset key test. No arguments; exit status 0 after the loop (also when waiting
// for events fails, without a result line), 1 when the set-up failed.
#include "diagnostics/keyprobe/KeyboardApp.h"
#include "platform/events/EventSource.h"
#include "platform/framebuffer/FramebufferDevice.h"

int main() {
    zund::platform::DeviceFramebufferDevice framebuffer;
    zund::diag::KeyboardApp app(zund::platform::eventSource(), framebuffer);
    if (!app.setUp()) {
        app.reportResult(false);
        return 1;
    }
    while (!app.quitting() && app.handleNextEvent()) {
    }
    return 0;
}
