/*
 * Header-only fixtures for the display tests. TemporaryFolder owns a directory for its lifetime.
 * screenRecord builds a geometry with two pages to pan between. makePicture and compressBlock
 * produce raw pixels and their LZ4 block, which writeFile and readFile move to and from disk.
 * requestNames prints driver request lists for equality checks, and expectModeGeometry spells out
 * the complete geometry each display mode must write.
 */
#pragma once
// Helpers shared by the display tests: temporary folders, framebuffer records and LZ4 picture fixtures.

#include <gtest/gtest.h>
#include <lz4.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <linux/fb.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/display/DisplayDriver.h"

namespace zund::tamsel::testing {

// Creates a unique directory under the system temp directory and removes it, with all contents, on
// destruction.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mcp_display_XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place. If it fails, path_ stays empty and the destructor
    // removes nothing.
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TemporaryFolder() {
    // The error_code overload keeps the destructor from throwing.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // file("") yields the folder itself with a trailing slash, which the splash tests use as a
  // directory path.
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The framebuffer device the display code opens (faked by the tests' platform layer).
inline constexpr const char* framebufferPath = "/dev/fb0";

// yres_virtual is twice the visible height, giving two pages. yoffset picks the page shown, for
// example 480 for the second page of 720 x 480.
inline fb_var_screeninfo screenRecord(std::uint32_t width, std::uint32_t height, std::uint32_t yoffset = 0) {
  fb_var_screeninfo record{};
  record.xres = width;
  record.yres = height;
  record.xres_virtual = width;
  record.yres_virtual = height * 2;
  record.yoffset = yoffset;
  record.bits_per_pixel = 32;
  return record;
}

// A picture with structure, so that its LZ4 block holds both literals and matches.
inline std::vector<std::uint8_t> makePicture(std::uint32_t width, std::uint32_t height) {
  // Four bytes per pixel, so 1280 x 720 gives 3686400 bytes.
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* pixel = &pixels[(std::size_t{y} * width + x) * 4];
      // The first two bytes change only every 16 columns and every 8 rows, which gives repeats.
      // The third byte varies from pixel to pixel.
      pixel[0] = static_cast<std::uint8_t>(x / 16);
      pixel[1] = static_cast<std::uint8_t>(y / 8);
      pixel[2] = static_cast<std::uint8_t>((x * 7 + y * 3) & 0x3F);
      pixel[3] = 255;
    }
  }
  return pixels;
}

inline std::vector<std::uint8_t> compressBlock(const std::vector<std::uint8_t>& data) {
  // LZ4_compressBound gives the worst-case block size. The vector is then shrunk to the real size,
  // or to empty if compression fails.
  std::vector<std::uint8_t> block(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(data.size()))));
  int size = LZ4_compress_default(reinterpret_cast<const char*>(data.data()), reinterpret_cast<char*>(block.data()),
                                  static_cast<int>(data.size()), static_cast<int>(block.size()));
  block.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  return block;
}

inline void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The file is truncated, so writing an empty vector leaves an empty file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty vector.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string requestNames(const std::vector<platform::DisplayRequest>& requests) {
  std::string text;
  char number[16];
  for (auto request : requests) {
    // Numbers are printed in upper-case hex with single spaces between them: {0xC1, 0xC0} prints
    // as "0xC1 0xC0", and an empty list as an empty string.
    std::snprintf(number, sizeof number, "%s0x%lX", text.empty() ? "" : " ", static_cast<unsigned long>(request));
    text += number;
  }
  return text;
}

// The geometry of a display mode, spelt out field by field.
inline void expectModeGeometry(const fb_var_screeninfo& record, int displayMode) {
  struct Expected {
    std::uint32_t xres, yres, xvirtual, yvirtual, pixclock, left, right, upper, lower, hsync, vsync;
  };
  // Any mode number other than 1 is checked against the 1280 x 720 values.
  const Expected expected = displayMode == 1 ? Expected{720, 480, 720, 960, 37037, 60, 16, 30, 9, 62, 6}
                                             : Expected{1280, 720, 1280, 1440, 13468, 220, 110, 20, 5, 40, 5};
  SCOPED_TRACE("display mode " + std::to_string(displayMode));
  EXPECT_EQ(record.xres, expected.xres);
  EXPECT_EQ(record.yres, expected.yres);
  EXPECT_EQ(record.xres_virtual, expected.xvirtual);
  EXPECT_EQ(record.yres_virtual, expected.yvirtual);
  EXPECT_EQ(record.xoffset, 0u);
  EXPECT_EQ(record.yoffset, 0u);
  EXPECT_EQ(record.bits_per_pixel, 32u);
  EXPECT_EQ(record.grayscale, 0u);
  EXPECT_EQ(record.red.offset, 16u);
  EXPECT_EQ(record.green.offset, 8u);
  EXPECT_EQ(record.blue.offset, 0u);
  EXPECT_EQ(record.transp.offset, 24u);
  for (const fb_bitfield& field : {record.red, record.green, record.blue, record.transp}) {
    EXPECT_EQ(field.length, 8u);
    EXPECT_EQ(field.msb_right, 0u);
  }
  EXPECT_EQ(record.nonstd, 0u);
  EXPECT_EQ(record.activate, 0u);
  EXPECT_EQ(record.height, 94u);
  EXPECT_EQ(record.width, 150u);
  EXPECT_EQ(record.accel_flags, 0u);
  EXPECT_EQ(record.pixclock, expected.pixclock);
  EXPECT_EQ(record.left_margin, expected.left);
  EXPECT_EQ(record.right_margin, expected.right);
  EXPECT_EQ(record.upper_margin, expected.upper);
  EXPECT_EQ(record.lower_margin, expected.lower);
  EXPECT_EQ(record.hsync_len, expected.hsync);
  EXPECT_EQ(record.vsync_len, expected.vsync);
  EXPECT_EQ(record.sync, 3u);
  EXPECT_EQ(record.vmode, 0u);
  EXPECT_EQ(record.rotate, 0u);
  EXPECT_EQ(record.colorspace, 0u);
}

}  // namespace zund::tamsel::testing
