// padprobe: the controller test. No argument: plain mode; any argument (its text is not read): the
// panel over the graphics stress load with test tones. Exit status 0 after the loop, 1 when the set-up
// failed; the result line is always FAILURE.
#include <cstdlib>
#include <ctime>

#include "diagnostics/src/controller/ControllerApp.h"
#include "platform/events/EventSource.h"
#include "platform/framebuffer/FramebufferDevice.h"

int main(int argc, char**) {
    zund::platform::DeviceFramebufferDevice framebuffer;
    zund::diag::ControllerApp app(zund::platform::eventSource(), framebuffer, argc > 1);
    // Each run draws its own load pattern.
    std::srand(unsigned(std::time(nullptr)));
    if (!app.setUp()) {
        app.reportResult(false);
        return 1;
    }
    while (!app.quitting()) app.frame();
    return 0;
}
