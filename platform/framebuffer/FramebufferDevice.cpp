/*
 * Implements the framebuffer interface in two ways. The device form passes each call straight to
 * open(2), ioctl(2), pwrite(2), mmap(2) and close(2). The fake answers geometry, pan and vsync
 * requests from an in-memory fb_var_screeninfo and records each request for a test to read back.
 * Both forms share openFile, which picks open flags from FramebufferAccess, and writeAll, which
 * does full positional writes. Every setter and getter of the fake takes one mutex, so a test
 * thread can configure or inspect it while another thread drives it. The before-put hook and the
 * vsync pacing sleep run with that lock released.
 */
#include "platform/framebuffer/FramebufferDevice.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace zund::platform {

namespace {

// The replace mode creates a missing file and truncates an existing one to zero length, so earlier
// contents are lost; its mode 0644 is still subject to the umask. Every branch sets O_CLOEXEC, so
// the descriptor is not inherited by a program started with exec.
int openFile(const std::string& path, FramebufferAccess access) {
  switch (access) {
    case FramebufferAccess::readWrite: return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    case FramebufferAccess::writeOnly: return ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    // Replace breaks out to the create-and-truncate open below, and so does any value outside the
    // enum.
    case FramebufferAccess::replace: break;
  }
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// Calls pwrite until every byte is written, because one call may write fewer bytes than asked. The
// offset advances with the data, so the file's own position is never used or moved. As an example,
// 4096 bytes at offset 0 with a first write of 1000 leaves 3096 bytes to write at offset 1000.
bool writeAll(int descriptor, off_t offset, const void* data, std::size_t size) {
  auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    ssize_t written = ::pwrite(descriptor, bytes, size, offset);
    if (written < 0 && errno == EINTR) continue;
    // A zero-byte write counts as failure, so a writer that makes no progress cannot loop forever.
    // Bytes written before a failure stay in the file.
    if (written <= 0) return false;
    bytes += written;
    offset += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

int DeviceFramebufferDevice::open(const std::string& path, FramebufferAccess access) {
  return openFile(path, access);
}

bool DeviceFramebufferDevice::getVariableInfo(int descriptor, fb_var_screeninfo& info) {
  return ::ioctl(descriptor, FBIOGET_VSCREENINFO, &info) == 0;
}

bool DeviceFramebufferDevice::putVariableInfo(int descriptor, const fb_var_screeninfo& info) {
  fb_var_screeninfo copy = info;  // the driver may adjust the record it is given
  return ::ioctl(descriptor, FBIOPUT_VSCREENINFO, &copy) == 0;
}

// The record is copied for the same reason as in putVariableInfo: the request takes a writable
// record.
bool DeviceFramebufferDevice::panDisplay(int descriptor, const fb_var_screeninfo& info) {
  fb_var_screeninfo copy = info;
  return ::ioctl(descriptor, FBIOPAN_DISPLAY, &copy) == 0;
}

bool DeviceFramebufferDevice::waitForVsync(int descriptor) {
  // The request takes a pointer to an output index, and 0 is passed here.
  std::uint32_t screen = 0;
  return ::ioctl(descriptor, FBIO_WAITFORVSYNC, &screen) == 0;
}

bool DeviceFramebufferDevice::write(int descriptor, off_t offset, const void* data, std::size_t size) {
  return writeAll(descriptor, offset, data, size);
}

void DeviceFramebufferDevice::close(int descriptor) { ::close(descriptor); }

void* DeviceFramebufferDevice::map(int descriptor, std::size_t size) {
  // Offset 0 maps from the start of the framebuffer memory, and MAP_SHARED makes stores reach the
  // device rather than a private copy. MAP_FAILED becomes null to match the interface's failure
  // value.
  void* address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
  return address == MAP_FAILED ? nullptr : address;
}

void DeviceFramebufferDevice::unmap(void* address, std::size_t size) {
  // A null address, which map returns on failure, is ignored, so callers can unmap without
  // checking first.
  if (address != nullptr) ::munmap(address, size);
}

void FakeFramebufferDevice::setBackingFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  backingFile_ = path;
}

void FakeFramebufferDevice::setVariableInfo(const fb_var_screeninfo& info) {
  std::lock_guard lock(mutex_);
  info_ = info;
}

void FakeFramebufferDevice::setOpenFails(bool fails) {
  std::lock_guard lock(mutex_);
  openFails_ = fails;
}

void FakeFramebufferDevice::setGetFails(bool fails) {
  std::lock_guard lock(mutex_);
  getFails_ = fails;
}

void FakeFramebufferDevice::setPutFails(bool fails) {
  std::lock_guard lock(mutex_);
  putFails_ = fails;
}

void FakeFramebufferDevice::setPanFails(bool fails) {
  std::lock_guard lock(mutex_);
  panFails_ = fails;
}

void FakeFramebufferDevice::setVsyncFails(bool fails) {
  std::lock_guard lock(mutex_);
  vsyncFails_ = fails;
}

void FakeFramebufferDevice::setBeforePut(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  beforePut_ = std::move(hook);
}

int FakeFramebufferDevice::open(const std::string& path, FramebufferAccess access) {
  std::lock_guard lock(mutex_);
  // A forced failure sets errno to ENOENT, as a missing path would, and leaves both open counters
  // unchanged.
  if (openFails_) {
    errno = ENOENT;
    return -1;
  }
  // The backing file stands for device memory: it is opened without truncation. Without one, writes to
  // a device path are discarded and any other path is a real file.
  int descriptor = -1;
  if (!backingFile_.empty()) {
    // The access mode is ignored here: every open gets read-write access to the same file, so
    // pixels from earlier opens remain.
    descriptor = ::open(backingFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  } else if (path.rfind("/dev/fb", 0) == 0) {
    descriptor = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  } else {
    descriptor = openFile(path, access);
  }
  // Only successful opens are counted. openDescriptors_ drops again in close, so a nonzero value
  // after the code under test finishes shows a descriptor that was never closed.
  if (descriptor >= 0) {
    ++openCount_;
    ++openDescriptors_;
  }
  return descriptor;
}

// The descriptor is ignored, and the count rises even when the call is made to fail.
bool FakeFramebufferDevice::getVariableInfo(int, fb_var_screeninfo& info) {
  std::lock_guard lock(mutex_);
  ++getCount_;
  if (getFails_) return false;
  info = info_;
  return true;
}

bool FakeFramebufferDevice::putVariableInfo(int, const fb_var_screeninfo& info) {
  // The hook is copied out under the lock and run with the lock released, so the hook can call the
  // fake's own setters (which take this same mutex). For instance, it can change putFails_ or the
  // stored geometry just before the put takes effect.
  std::function<void()> hook;
  {
    std::lock_guard lock(mutex_);
    hook = beforePut_;
  }
  if (hook) hook();
  std::lock_guard lock(mutex_);
  // A failed put leaves both the stored record and the puts_ history untouched.
  if (putFails_) return false;
  // An accepted put replaces the whole record, so getVariableInfo then returns exactly what was
  // put.
  info_ = info;
  puts_.push_back(info);
  return true;
}

bool FakeFramebufferDevice::panDisplay(int, const fb_var_screeninfo& info) {
  std::lock_guard lock(mutex_);
  if (panFails_) return false;
  // A pan takes only the two offsets into the stored geometry, while pans_ keeps the whole record
  // as it was given.
  info_.xoffset = info.xoffset;
  info_.yoffset = info.yoffset;
  pans_.push_back(info);
  return true;
}

bool FakeFramebufferDevice::waitForVsync(int) {
  // Pacing is read under the lock but the sleep happens after the lock is released, so other
  // threads can keep using the fake during the 16.7 ms wait.
  bool paced = false;
  {
    std::lock_guard lock(mutex_);
    ++vsyncCount_;
    if (vsyncFails_) return false;
    paced = vsyncPacing_;
  }
  if (paced) std::this_thread::sleep_for(std::chrono::microseconds(16667));
  return true;
}

void FakeFramebufferDevice::setMapFails(bool fails) {
  std::lock_guard lock(mutex_);
  mapFails_ = fails;
}

void FakeFramebufferDevice::setVsyncPacing(bool paced) {
  std::lock_guard lock(mutex_);
  vsyncPacing_ = paced;
}

void* FakeFramebufferDevice::map(int, std::size_t size) {
  std::lock_guard lock(mutex_);
  if (mapFails_) {
    errno = ENOMEM;
    return nullptr;
  }
  // The descriptor is ignored and each call creates a fresh memfd, so two maps never share pages,
  // and bytes sent through write() never appear in a mapping.
  const int memory = ::memfd_create("fake-framebuffer", MFD_CLOEXEC);
  if (memory < 0) return nullptr;
  void* address = nullptr;
  // The memfd is sized before mapping, because it starts empty. With a size of 0 the mmap call
  // fails and null is returned.
  if (::ftruncate(memory, off_t(size)) == 0)
    address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
  ::close(memory);  // the mapping keeps the memory
  // The address stays null when ftruncate failed, hence both checks; mapCount_ counts only
  // mappings actually handed out.
  if (address == MAP_FAILED || address == nullptr) return nullptr;
  ++mapCount_;
  return address;
}

void FakeFramebufferDevice::unmap(void* address, std::size_t size) {
  if (address != nullptr) ::munmap(address, size);
}

int FakeFramebufferDevice::mapCount() const {
  std::lock_guard lock(mutex_);
  return mapCount_;
}

// The offset is recorded before the write and whether or not the write succeeds, so writeOffsets
// lists each attempt in call order.
bool FakeFramebufferDevice::write(int descriptor, off_t offset, const void* data, std::size_t size) {
  {
    std::lock_guard lock(mutex_);
    writeOffsets_.push_back(offset);
  }
  return writeAll(descriptor, offset, data, size);
}

// The descriptor is closed before the lock is taken, and openDescriptors_ drops by one on each
// call, whichever descriptor is passed.
void FakeFramebufferDevice::close(int descriptor) {
  ::close(descriptor);
  std::lock_guard lock(mutex_);
  --openDescriptors_;
}

fb_var_screeninfo FakeFramebufferDevice::variableInfo() const {
  std::lock_guard lock(mutex_);
  return info_;
}

// Getters return copies taken under the lock, so a test can look at them while another thread
// keeps calling the fake.
std::vector<fb_var_screeninfo> FakeFramebufferDevice::puts() const {
  std::lock_guard lock(mutex_);
  return puts_;
}

std::vector<fb_var_screeninfo> FakeFramebufferDevice::pans() const {
  std::lock_guard lock(mutex_);
  return pans_;
}

int FakeFramebufferDevice::getCount() const {
  std::lock_guard lock(mutex_);
  return getCount_;
}

int FakeFramebufferDevice::vsyncCount() const {
  std::lock_guard lock(mutex_);
  return vsyncCount_;
}

int FakeFramebufferDevice::openCount() const {
  std::lock_guard lock(mutex_);
  return openCount_;
}

int FakeFramebufferDevice::openDescriptors() const {
  std::lock_guard lock(mutex_);
  return openDescriptors_;
}

std::vector<off_t> FakeFramebufferDevice::writeOffsets() const {
  std::lock_guard lock(mutex_);
  return writeOffsets_;
}

}  // namespace zund::platform
