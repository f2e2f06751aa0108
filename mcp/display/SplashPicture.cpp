/*
 * Reads and decodes LZ4 splash pictures and names each splash outcome. readPictureFile loads a
 * whole file under a size cap, maxPictureFileSize derives that cap from the screen size, and
 * decodeSplashPicture accepts only a block that expands to exactly one screen.
 */
#include "mcp/display/SplashPicture.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <lz4.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zund::tamsel {

const char* describe(SplashResult result) {
  switch (result) {
    case SplashResult::shown: return "shown";
    case SplashResult::pictureUnreadable: return "picture file cannot be read";
    case SplashResult::pictureCorrupt: return "picture is not an LZ4 block of the screen size";
    case SplashResult::pictureWrongSize: return "picture does not fill the screen";
    case SplashResult::screenUnknown: return "screen size unknown";
    case SplashResult::framebufferUnavailable: return "framebuffer cannot be opened";
    case SplashResult::framebufferWriteFailed: return "framebuffer write failed";
  }
  // Reached only for a value outside the enumerators.
  return "unknown";
}

std::size_t maxPictureFileSize(std::size_t screenBytes) {
  // LZ4 takes int sizes; above its input limit the cap is 0, so any non-empty file is refused as
  // too large.
  if (screenBytes > static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE)) return 0;
  return static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(screenBytes)));
}

PictureRead readPictureFile(const std::string& path, std::size_t maxSize, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return PictureRead::unreadable;
  PictureRead result = PictureRead::unreadable;
  struct stat status {};
  // Directories, devices and pipes count as unreadable; the size is checked before the buffer is
  // allocated.
  if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
    if (static_cast<std::size_t>(status.st_size) > maxSize) {
      result = PictureRead::tooLarge;
    } else {
      bytes.resize(static_cast<std::size_t>(status.st_size));
      std::size_t done = 0;
      result = PictureRead::ok;
      // A read may return fewer bytes than asked for; only st_size bytes are read, even if the
      // file grows meanwhile.
      while (done < bytes.size()) {
        ssize_t got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
          result = PictureRead::unreadable;  // failed, or the file shrank while being read
          break;
        }
        done += static_cast<std::size_t>(got);
      }
    }
  }
  ::close(descriptor);
  if (result != PictureRead::ok) bytes.clear();
  return result;
}

SplashResult decodeSplashPicture(const std::vector<std::uint8_t>& block, std::size_t screenBytes,
                                 std::vector<std::uint8_t>& pixels) {
  pixels.clear();
  // The int casts below need screenBytes within INT_MAX.
  if (screenBytes == 0 || screenBytes > static_cast<std::size_t>(INT_MAX)) return SplashResult::screenUnknown;
  // Repeats the file cap so that direct callers get the same bound.
  if (block.empty() || block.size() > maxPictureFileSize(screenBytes)) return SplashResult::pictureCorrupt;
  pixels.resize(screenBytes);
  // LZ4_decompress_safe never writes past the given capacity; a block that would is reported negative.
  int produced = LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()),
                                     reinterpret_cast<char*>(pixels.data()), static_cast<int>(block.size()),
                                     static_cast<int>(screenBytes));
  if (produced == static_cast<int>(screenBytes)) return SplashResult::shown;
  pixels.clear();
  // A block that expands to 720 x 480 x 4 = 1,382,400 bytes for a 1280 x 720 screen returns that
  // count, so wrong size; one that would overrun the screen returns a negative count and counts as
  // corrupt.
  return produced < 0 ? SplashResult::pictureCorrupt : SplashResult::pictureWrongSize;
}

}  // namespace zund::tamsel
