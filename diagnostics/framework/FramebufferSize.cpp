/*
 * Reads the visible width and height from the framebuffer's variable screen info through an
 * already open descriptor; on a failed read it logs and leaves both outputs unchanged.
 */
#include "diagnostics/framework/FramebufferSize.h"

#include <cstdio>
#include <linux/fb.h>

#include "platform/framebuffer/FramebufferDevice.h"

namespace zund::diag {

bool readFramebufferSize(platform::FramebufferDevice& framebuffer, int descriptor, int32_t& width, int32_t& height) {
    fb_var_screeninfo info{};
    if (!framebuffer.getVariableInfo(descriptor, info)) {
        std::fputs("error: could not retrieve frame buffer settings\n", stderr);
        return false;
    }
    width = int32_t(info.xres);
    height = int32_t(info.yres);
    return true;
}

} // namespace zund::diag
