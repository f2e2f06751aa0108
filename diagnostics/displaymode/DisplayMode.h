#pragma once
// The console's four display modes for the production tests, and the switch between them: the HDMI
// output mode, the framebuffer's size and the display engine's layer scaler, set through the display
// driver at "/dev/disp" and the framebuffer at "/dev/fb0". A program started after a switch reads the
// framebuffer's size at start-up and draws at it.
#include <cstdint>

namespace zund::platform {
class DisplayDriver;
class FramebufferDevice;
} // namespace zund::platform

namespace zund::diag {

enum class DisplayMode : uint8_t {
    mode720p,
    mode720pDownscaledTo480p,  // a 1280 x 720 framebuffer scaled into 480p output
    mode480p,
    mode480pUpscaledTo720p,    // a 720 x 480 framebuffer scaled into 720p output
    automatic,                 // 720p when the connected display accepts it, 480p otherwise
};

// True when the mode is set or already was. Every step's failure is logged on standard error; the two
// lines of the automatic choice go to standard output.
bool setDisplayMode(DisplayMode mode, platform::DisplayDriver& driver, platform::FramebufferDevice& framebuffer);

} // namespace zund::diag
