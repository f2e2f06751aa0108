/*
 * Holds the timing table of the two display modes and turns mode numbers into sizes and
 * framebuffer records. displayTiming picks a row by display mode, hdmiTiming finds one by HDMI
 * mode, and fillFramebufferGeometry copies a row's size and timings into a record that
 * DisplayControl then writes to the framebuffer.
 */
#include "mcp/display/DisplayModes.h"

namespace zund::tamsel {

namespace {

// CEA-861 timings of 720p and 480p at 60 Hz, indexed by display mode.
constexpr DisplayTiming timings[] = {
    {1280, 720, 13468, 220, 110, 20, 5, 40, 5, hdmiMode1280x720},
    {720, 480, 37037, 60, 16, 30, 9, 62, 6, hdmiMode720x480},
};

constexpr std::uint32_t screenHeightMillimetres = 94;
constexpr std::uint32_t screenWidthMillimetres = 150;
constexpr std::uint32_t syncBothHigh = FB_SYNC_HOR_HIGH_ACT | FB_SYNC_VERT_HIGH_ACT;

}  // namespace

const DisplayTiming& displayTiming(std::int32_t displayMode) {
  // Only 1 picks the second row; 2 (the unknown framebuffer mode) or -1 both give 1280 x 720.
  return timings[displayMode == displayMode720x480 ? 1 : 0];
}

std::optional<DisplayTiming> hdmiTiming(std::int32_t hdmiMode) {
  for (const auto& timing : timings) {
    // Returns a copy of the matching row; any other HDMI number finds none.
    if (timing.hdmiMode == hdmiMode) return timing;
  }
  return std::nullopt;
}

void fillFramebufferGeometry(fb_var_screeninfo& record, std::int32_t displayMode) {
  const DisplayTiming& timing = displayTiming(displayMode);
  record.xres = timing.width;
  record.yres = timing.height;
  record.xres_virtual = timing.width;
  record.yres_virtual = timing.height * 2;
  // Offsets start at zero so that page flipping begins on the first page; the 32-bit depth matches
  // the four bytes per pixel that showSplashImage assumes.
  record.xoffset = 0;
  record.yoffset = 0;
  record.bits_per_pixel = 32;
  record.grayscale = 0;
  record.red = {16, 8, 0};
  record.green = {8, 8, 0};
  record.blue = {0, 8, 0};
  record.transp = {24, 8, 0};
  record.nonstd = 0;
  record.activate = 0;
  record.height = screenHeightMillimetres;
  record.width = screenWidthMillimetres;
  record.accel_flags = 0;
  record.pixclock = timing.pixclock;
  record.left_margin = timing.leftMargin;
  record.right_margin = timing.rightMargin;
  record.upper_margin = timing.upperMargin;
  record.lower_margin = timing.lowerMargin;
  record.hsync_len = timing.hsyncLength;
  record.vsync_len = timing.vsyncLength;
  record.sync = syncBothHigh;
  record.vmode = 0;
  record.rotate = 0;
  record.colorspace = 0;
}

}  // namespace zund::tamsel
