// stressprobe: the graphics stress test. No arguments; exit status 0 after the loop, 1 when the set-up
// failed; the verdict is the result line.
#include <cstdlib>
#include <ctime>

#include "diagnostics/stressprobe/StressApp.h"
#include "platform/events/EventSource.h"
#include "platform/framebuffer/FramebufferDevice.h"

int main() {
    zund::platform::DeviceFramebufferDevice framebuffer;
    zund::diag::StressApp app(zund::platform::eventSource(), framebuffer);
    // Each run draws its own pattern.
    std::srand(unsigned(std::time(nullptr)));
    if (!app.setUp()) {
        app.reportResult(false);
        return 1;
    }
    while (!app.quitting()) app.frame();
    return 0;
}
