// lagprobe: the input-lag test. No arguments; exit status 0 after the loop, 1 when the set-up failed;
// the verdict is the result line.
#include "diagnostics/lagprobe/BoardLeds.h"
#include "diagnostics/lagprobe/InputLagApp.h"
#include "platform/events/EventSource.h"
#include "platform/framebuffer/FramebufferDevice.h"

int main() {
    zund::platform::DeviceFramebufferDevice framebuffer;
    zund::diag::TriggerFileLeds leds;
    zund::diag::InputLagApp app(zund::platform::eventSource(), framebuffer, leds);
    if (!app.setUp()) {
        app.reportResult(false);
        return 1;
    }
    while (!app.quitting()) app.frame();
    return 0;
}
