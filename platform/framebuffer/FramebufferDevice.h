#pragma once
// The Linux framebuffer as tamsel-mcp and the emulator use it: geometry requests, page panning, vertical
// sync, plain writes and a shared mapping. The device form sends the real requests; the fake form keeps
// the geometry in memory, writes pixels into a backing file and maps anonymous shared memory.

#include <cstddef>
#include <functional>
#include <linux/fb.h>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zund::platform {

enum class FramebufferAccess {
  readWrite,   // an existing file or device
  writeOnly,   // an existing file or device
  replace,     // a regular file, created or truncated
};

class FramebufferDevice {
 public:
  virtual ~FramebufferDevice() = default;
  // -1 on failure.
  virtual int open(const std::string& path, FramebufferAccess access) = 0;
  virtual bool getVariableInfo(int descriptor, fb_var_screeninfo& info) = 0;   // FBIOGET_VSCREENINFO
  virtual bool putVariableInfo(int descriptor, const fb_var_screeninfo& info) = 0;  // FBIOPUT_VSCREENINFO
  virtual bool panDisplay(int descriptor, const fb_var_screeninfo& info) = 0;  // FBIOPAN_DISPLAY
  virtual bool waitForVsync(int descriptor) = 0;  // FBIO_WAITFORVSYNC
  // Writes all bytes at the offset; false on a short or failed write.
  virtual bool write(int descriptor, off_t offset, const void* data, std::size_t size) = 0;
  virtual void close(int descriptor) = 0;
  // A shared read-write mapping of size bytes (mmap(2)); null on failure.
  virtual void* map(int descriptor, std::size_t size) = 0;
  virtual void unmap(void* address, std::size_t size) = 0;
};

// The real device: open(2), ioctl(2), pwrite(2), close(2).
class DeviceFramebufferDevice final : public FramebufferDevice {
 public:
  int open(const std::string& path, FramebufferAccess access) override;
  bool getVariableInfo(int descriptor, fb_var_screeninfo& info) override;
  bool putVariableInfo(int descriptor, const fb_var_screeninfo& info) override;
  bool panDisplay(int descriptor, const fb_var_screeninfo& info) override;
  bool waitForVsync(int descriptor) override;
  bool write(int descriptor, off_t offset, const void* data, std::size_t size) override;
  void close(int descriptor) override;
  void* map(int descriptor, std::size_t size) override;
  void unmap(void* address, std::size_t size) override;
};

// A framebuffer in memory. The geometry requests act on an in-memory record. open() opens the backing
// file when one is set, /dev/null for a "/dev/fb" path without one, and the given path otherwise;
// writes go to that real file.
class FakeFramebufferDevice final : public FramebufferDevice {
 public:
  void setBackingFile(const std::string& path);
  void setVariableInfo(const fb_var_screeninfo& info);
  void setOpenFails(bool fails);
  void setGetFails(bool fails);
  void setPutFails(bool fails);
  void setPanFails(bool fails);
  void setVsyncFails(bool fails);
  // Runs at the start of putVariableInfo, outside the fake's lock.
  void setBeforePut(std::function<void()> hook);
  void setMapFails(bool fails);
  // Makes every vertical-sync wait last one 60 Hz frame (16.7 ms), as the device does.
  void setVsyncPacing(bool paced);

  int open(const std::string& path, FramebufferAccess access) override;
  bool getVariableInfo(int descriptor, fb_var_screeninfo& info) override;
  bool putVariableInfo(int descriptor, const fb_var_screeninfo& info) override;
  bool panDisplay(int descriptor, const fb_var_screeninfo& info) override;
  bool waitForVsync(int descriptor) override;
  bool write(int descriptor, off_t offset, const void* data, std::size_t size) override;
  void close(int descriptor) override;
  // A memfd of the asked size, mapped shared: the pages a test reads back.
  void* map(int descriptor, std::size_t size) override;
  void unmap(void* address, std::size_t size) override;

  fb_var_screeninfo variableInfo() const;
  std::vector<fb_var_screeninfo> puts() const;  // every accepted FBIOPUT_VSCREENINFO
  std::vector<fb_var_screeninfo> pans() const;  // every accepted FBIOPAN_DISPLAY
  int getCount() const;
  int vsyncCount() const;  // every FBIO_WAITFORVSYNC, failed ones too
  int openCount() const;
  int openDescriptors() const;
  std::vector<off_t> writeOffsets() const;
  int mapCount() const;

 private:
  mutable std::mutex mutex_;
  std::function<void()> beforePut_;
  std::string backingFile_;
  fb_var_screeninfo info_{};
  bool openFails_ = false;
  bool getFails_ = false;
  bool putFails_ = false;
  bool panFails_ = false;
  bool vsyncFails_ = false;
  bool mapFails_ = false;
  bool vsyncPacing_ = false;
  int mapCount_ = 0;
  std::vector<fb_var_screeninfo> puts_;
  std::vector<fb_var_screeninfo> pans_;
  std::vector<off_t> writeOffsets_;
  int getCount_ = 0;
  int vsyncCount_ = 0;
  int openCount_ = 0;
  int openDescriptors_ = 0;
};

}  // namespace zund::platform

// tamsel-mcp names them from its own platform namespace.
namespace zund::tamsel::platform {
using zund::platform::DeviceFramebufferDevice;
using zund::platform::FakeFramebufferDevice;
using zund::platform::FramebufferAccess;
using zund::platform::FramebufferDevice;
}  // namespace zund::tamsel::platform
