#pragma once
// The two display modes: their HDMI mode numbers, sizes and framebuffer timings.

#include <cstdint>
#include <linux/fb.h>
#include <optional>

#include "platform/display/HdmiModes.h"

namespace zund::tamsel {

// Display mode numbers as the settings carry them ("1280x720-60" is 0, "720x480-60" is 1).
enum DisplayMode : std::int32_t {
  displayMode1280x720 = 0,
  displayMode720x480 = 1,
};

using zund::platform::hdmiMode1280x720;
using zund::platform::hdmiMode720x480;

struct DisplayTiming {
  std::uint32_t width, height;
  std::uint32_t pixclock;  // picoseconds
  std::uint32_t leftMargin, rightMargin, upperMargin, lowerMargin;
  std::uint32_t hsyncLength, vsyncLength;
  std::int32_t hdmiMode;
};

// Mode 1 is 720 x 480; every other number means mode 0, 1280 x 720.
const DisplayTiming& displayTiming(std::int32_t displayMode);

// The size an HDMI mode shows, for the two modes the driver is given; nothing for any other.
std::optional<DisplayTiming> hdmiTiming(std::int32_t hdmiMode);

// Writes the geometry of a display mode into a framebuffer record: double height for two pages,
// 32-bit pixels stored blue, green, red, alpha. The reserved words keep their contents.
void fillFramebufferGeometry(fb_var_screeninfo& record, std::int32_t displayMode);

}  // namespace zund::tamsel
