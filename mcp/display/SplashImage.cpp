/*
 * Shows a splash picture: reads the compressed file, capped by what an LZ4 block of one screen can
 * take, decodes it to exactly one screen, and writes it to a framebuffer device, where both pages
 * get it through pan and vsync, or to a plain file at offset zero. The screen size comes from
 * framebufferRecord_, so a mode must have been set or queried first.
 */
#include <cstdio>

#include "mcp/display/DisplayControl.h"

namespace zund::tamsel {

namespace {

bool isFramebufferPath(const std::string& path) { return path.rfind("/dev/fb", 0) == 0; }

}  // namespace

SplashResult DisplayControl::showSplashImage(const std::string& picturePath, const std::string& framebufferPath) {
  // A record never filled has zero size; at 1280 x 720 this gives 3,686,400 bytes.
  const std::size_t screenBytes =
      std::size_t{framebufferRecord_.xres} * std::size_t{framebufferRecord_.yres} * 4;
  if (screenBytes == 0) return SplashResult::screenUnknown;
  std::vector<std::uint8_t> block;
  switch (readPictureFile(picturePath, maxPictureFileSize(screenBytes), block)) {
    case PictureRead::ok: break;
    case PictureRead::unreadable: return SplashResult::pictureUnreadable;
    // A file longer than the compression bound cannot hold a valid block, so it counts as corrupt.
    case PictureRead::tooLarge: return SplashResult::pictureCorrupt;
  }
  std::vector<std::uint8_t> pixels;
  SplashResult decoded = decodeSplashPicture(block, screenBytes, pixels);
  if (decoded != SplashResult::shown) return decoded;

  const bool device = isFramebufferPath(framebufferPath);
  int descriptor = framebuffer_.open(
      framebufferPath, device ? platform::FramebufferAccess::writeOnly : platform::FramebufferAccess::replace);
  if (descriptor < 0) return SplashResult::framebufferUnavailable;
  SplashResult result = SplashResult::shown;
  if (device) {
    result = showOnFramebufferPages(descriptor, pixels);
  } else if (!framebuffer_.write(descriptor, 0, pixels.data(), pixels.size())) {
    result = SplashResult::framebufferWriteFailed;
  }
  framebuffer_.close(descriptor);
  return result;
}

// Writes the picture into the hidden page and pans to it, twice, so that both pages hold it.
SplashResult DisplayControl::showOnFramebufferPages(int descriptor, const std::vector<std::uint8_t>& pixels) {
  fb_var_screeninfo& record = framebufferRecord_;
  for (int page = 0; page < 2; ++page) {
    // A failed query is only logged; the loop goes on with the record it already holds.
    if (!framebuffer_.getVariableInfo(descriptor, record)) {
      std::fputs("could not query current framebuffer mode", stdout);
      std::fflush(stdout);
    }
    // Moves to the hidden page: with yres 720 and yres_virtual 1440, yoffset 0 becomes 720 (page
    // 1, written at byte 3,686,400), then 1440 wraps to 0 (page 0).
    record.yoffset += record.yres;
    if (record.yres_virtual != 0) record.yoffset %= record.yres_virtual;
    record.activate = FB_ACTIVATE_VBL;
    const off_t pageIndex = record.yres != 0 ? record.yoffset / record.yres : 0;
    if (!framebuffer_.write(descriptor, static_cast<off_t>(pixels.size()) * pageIndex, pixels.data(),
                            pixels.size())) {
      return SplashResult::framebufferWriteFailed;
    }
    framebuffer_.panDisplay(descriptor, record);
    framebuffer_.waitForVsync(descriptor);
  }
  return SplashResult::shown;
}

}  // namespace zund::tamsel
