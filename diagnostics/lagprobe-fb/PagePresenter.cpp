/*
 * Draws each lag-probe frame by writing a whole prepared white or black image into the framebuffer
 * page that is not on screen, then panning to it at the next vertical blank. Each call opens the
 * device, reads its variable info into the public info member and closes it again, so a mode
 * change between frames is picked up.
 */
#include "diagnostics/lagprobe-fb/PagePresenter.h"

#include <cstdio>

#include "platform/framebuffer/FramebufferDevice.h"
#include "platform/paths/DevicePath.h"

namespace zund::diag {

PagePresenter::PagePresenter(platform::FramebufferDevice& framebuffer)
    : framebuffer_(framebuffer), white_(kLagPageBytes, 0xFF), black_(kLagPageBytes, 0x00) {}

bool PagePresenter::pageModeReady() const {
    return info.xres == kLagPageWidth && info.yres == kLagPageHeight && info.bits_per_pixel == 32 &&
           info.yres_virtual >= info.yres;
}

void PagePresenter::present(bool white) {
    char path[128];
    if (!platform::devicePath(path, "/dev/fb0")) return;
    // A frame without the device is skipped: the pads still end the program.
    const int device = framebuffer_.open(path, platform::FramebufferAccess::writeOnly);
    if (device < 0) return;
    const bool queried = framebuffer_.getVariableInfo(device, info);
    if (!queried || !pageModeReady()) {
        std::printf("could not query current framebuffer mode");
    } else {
        // With yres 720 and yres_virtual 1440, offset 0 becomes 720 and offset 720 becomes 0, so
        // the pages alternate. The byte position is yoffset / yres pages, so 720 / 720 = 1 gives
        // byte 3,686,400.
        info.yoffset = (info.yoffset + info.yres) % info.yres_virtual;
        const off_t position = off_t(info.yoffset / info.yres) * off_t(kLagPageBytes);
        const std::vector<uint8_t>& image = white ? white_ : black_;
        framebuffer_.write(device, position, image.data(), image.size());
        info.activate = FB_ACTIVATE_VBL;
        // A failed pan leaves the device on its shown page, so the next frame writes the same
        // hidden page again.
        if (!framebuffer_.panDisplay(device, info)) std::printf("could not swap framebuffer");
    }
    // Also for a skipped frame: the display's rate keeps pacing the loop.
    if (!framebuffer_.waitForVsync(device)) std::printf("could not wait for vsync");
    framebuffer_.close(device);
}

} // namespace zund::diag
