#pragma once
// The framebuffer's visible size, as the framework finds its display mode and the display-mode switch
// classifies the current one.
#include <cstdint>

namespace zund::platform {
class FramebufferDevice;
} // namespace zund::platform

namespace zund::diag {

// FBIOGET_VSCREENINFO on an open descriptor; false after "error: could not retrieve frame buffer settings".
bool readFramebufferSize(platform::FramebufferDevice& framebuffer, int descriptor, int32_t& width, int32_t& height);

} // namespace zund::diag
