#pragma once
// Splash and error pictures: an LZ4 block (no frame header) that decompresses to exactly one screen of
// 4-byte pixels in the framebuffer's byte order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zund::tamsel {

enum class SplashResult {
  shown,
  pictureUnreadable,    // the picture file cannot be opened or read
  pictureCorrupt,       // not a valid LZ4 block, or one larger than the screen
  pictureWrongSize,     // a valid block of fewer bytes than the screen
  screenUnknown,        // the framebuffer record holds no usable size
  framebufferUnavailable,  // the framebuffer path cannot be opened
  framebufferWriteFailed,
};

const char* describe(SplashResult result);

enum class PictureRead { ok, unreadable, tooLarge };

// Reads a whole regular file of at most maxSize bytes; bytes stays empty unless the result is ok.
PictureRead readPictureFile(const std::string& path, std::size_t maxSize, std::vector<std::uint8_t>& bytes);

// Largest file that can hold an LZ4 block of screenBytes decompressed bytes.
std::size_t maxPictureFileSize(std::size_t screenBytes);

// Decompresses an LZ4 block into exactly screenBytes bytes; any other outcome leaves pixels empty.
SplashResult decodeSplashPicture(const std::vector<std::uint8_t>& block, std::size_t screenBytes,
                                 std::vector<std::uint8_t>& pixels);

}  // namespace zund::tamsel
