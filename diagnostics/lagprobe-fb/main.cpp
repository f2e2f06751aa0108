// lagprobe-fb: the raw input-lag probe over the framebuffer. No arguments, no window, no result line;
// exit status 0 when a button other than A, B, X and Y or a quit event ends it. Off the console,
// TAMSEL_FAKE_FB names a file that stands for the framebuffer's memory (1280 x 720 x 32, two pages), so a
// test can read the pages back.
#include <cstdlib>

#include "diagnostics/lagprobe-fb/PagePresenter.h"
#include "diagnostics/lagprobe/BoardLeds.h"
#include "diagnostics/lagprobe/RawLagProbe.h"
#include "platform/events/EventSource.h"
#include "platform/framebuffer/FramebufferDevice.h"

namespace {

zund::platform::FramebufferDevice& framebufferDevice() {
#if !TAMSEL_CONSOLE_DEVICES
    if (const char* backing = std::getenv("TAMSEL_FAKE_FB"); backing != nullptr && backing[0] != '\0') {
        static zund::platform::FakeFramebufferDevice fake;
        fb_var_screeninfo info{};
        info.xres = info.xres_virtual = zund::diag::kLagPageWidth;
        info.yres = zund::diag::kLagPageHeight;
        info.yres_virtual = 2 * zund::diag::kLagPageHeight;
        info.bits_per_pixel = 32;
        fake.setVariableInfo(info);
        fake.setBackingFile(backing);
        return fake;
    }
#endif
    static zund::platform::DeviceFramebufferDevice device;
    return device;
}

} // namespace

int main() {
    zund::diag::PagePresenter presenter(framebufferDevice());
    zund::diag::TriggerFileLeds leds;
    zund::diag::RawLagProbe probe(zund::platform::eventSource(), leds);
    probe.startSdl();
    probe.openPresentPads();
    return probe.run(presenter);
}
