/*
 * Implements two display drivers: the device one forwards open, request and close straight to the
 * system calls, and the fake one answers each request from state held in memory. The fake takes
 * one mutex in every member, records every request with its word 1 and whether it succeeded, and
 * wakes threads blocked in waitForRequest. Tests configure the fake's answers and failures through
 * its setters, then read back calls and state; the hook set by setBeforeRequest runs at the start
 * of each request.
 */
#include "platform/display/DisplayDriver.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace zund::platform {

int DeviceDisplayDriver::open(const std::string& path) {
  // O_CLOEXEC keeps the descriptor from leaking into child processes.
  return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
}

long DeviceDisplayDriver::request(int descriptor, DisplayRequest request, DisplayWord* words) {
  // The request number is the ioctl command and the word array its argument.
  return ::ioctl(descriptor, static_cast<unsigned long>(request), words);
}

void DeviceDisplayDriver::close(int descriptor) { ::close(descriptor); }

int FakeDisplayDriver::open(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Mimics a missing device node.
  if (openFails_) {
    errno = ENOENT;
    return -1;
  }
  open_ = true;
  openedPath_ = path;
  // Any path opens and yields the same fixed descriptor.
  return fakeDescriptor;
}

long FakeDisplayDriver::request(int descriptor, DisplayRequest request, DisplayWord* words) {
  std::function<void(DisplayRequest)> hook;
  {
    std::lock_guard lock(mutex_);
    hook = beforeRequest_;
  }
  if (hook) hook(request);

  std::lock_guard lock(mutex_);
  long result = -1;
  // A wrong descriptor, a closed device or a request marked failing answers -1 with EIO, and the
  // call is still recorded.
  if (descriptor != fakeDescriptor || !open_ || failing_.count(request) != 0) {
    errno = EIO;
  } else {
    result = answer(request, words);
  }
  // Reads word 1 even for failed calls, so callers must always pass the words.
  calls_.push_back({request, words[1], result >= 0});
  called_.notify_all();
  return result;
}

long FakeDisplayDriver::answer(DisplayRequest request, DisplayWord* words) {
  switch (request) {
    case displayOutputOn:
      outputOn_ = true;
      return 0;
    case displayOutputOff:
      outputOn_ = false;
      return 0;
    case displaySetHdmiMode:
      hdmiMode_ = static_cast<long>(words[1]);
      return 0;
    case displayGetHdmiMode:
      // A negative configured mode is returned as the result, so the request fails with EIO.
      if (hdmiMode_ < 0) errno = EIO;
      return hdmiMode_;
    case displaySupportsHdmiMode: {
      auto found = accepts_.find(static_cast<long>(words[1]));
      // Modes never configured answer 1.
      return found == accepts_.end() ? 1 : found->second;
    }
    case displayGetLayer:
      // Word 2 holds the address of a layerRecordSize-byte buffer.
      std::memcpy(reinterpret_cast<void*>(words[2]), layer_.data(), layerRecordSize);
      return 0;
    case displaySetLayer:
      std::memcpy(layer_.data(), reinterpret_cast<const void*>(words[2]), layerRecordSize);
      return 0;
    case displayGetDimming:
      return dimming_;
    case displaySetDimming:
      dimming_ = static_cast<long>(words[1]);
      return 0;
  }
  // Request numbers outside the switch fail with EINVAL.
  errno = EINVAL;
  return -1;
}

void FakeDisplayDriver::close(int descriptor) {
  std::lock_guard lock(mutex_);
  if (descriptor == fakeDescriptor) open_ = false;
  // Every close is counted, even one with a wrong descriptor.
  ++closeCount_;
}

void FakeDisplayDriver::setOpenFails(bool fails) {
  std::lock_guard lock(mutex_);
  openFails_ = fails;
}

void FakeDisplayDriver::setFailing(DisplayRequest request, bool fails) {
  std::lock_guard lock(mutex_);
  if (fails) {
    failing_.insert(request);
  } else {
    failing_.erase(request);
  }
}

void FakeDisplayDriver::setHdmiMode(long mode) {
  std::lock_guard lock(mutex_);
  hdmiMode_ = mode;
}

void FakeDisplayDriver::setDisplayAccepts(long hdmiMode, long answer) {
  std::lock_guard lock(mutex_);
  accepts_[hdmiMode] = answer;
}

void FakeDisplayDriver::setDimming(long state) {
  std::lock_guard lock(mutex_);
  dimming_ = state;
}

void FakeDisplayDriver::setLayerRecord(const LayerRecord& record) {
  std::lock_guard lock(mutex_);
  layer_ = record;
}

void FakeDisplayDriver::setBeforeRequest(std::function<void(DisplayRequest)> hook) {
  std::lock_guard lock(mutex_);
  beforeRequest_ = std::move(hook);
}

std::vector<DisplayDriverCall> FakeDisplayDriver::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<DisplayRequest> FakeDisplayDriver::requests() const {
  std::lock_guard lock(mutex_);
  std::vector<DisplayRequest> numbers;
  for (const auto& call : calls_) numbers.push_back(call.request);
  return numbers;
}

void FakeDisplayDriver::clearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

bool FakeDisplayDriver::waitForRequest(DisplayRequest request, int timeoutMilliseconds) const {
  std::unique_lock lock(mutex_);
  // The predicate scans the calls already recorded since the last clearCalls, so a request made
  // before the wait began returns true at once.
  return called_.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds), [&] {
    for (const auto& call : calls_) {
      if (call.request == request) return true;
    }
    return false;
  });
}

long FakeDisplayDriver::hdmiMode() const {
  std::lock_guard lock(mutex_);
  return hdmiMode_;
}

long FakeDisplayDriver::dimming() const {
  std::lock_guard lock(mutex_);
  return dimming_;
}

bool FakeDisplayDriver::outputOn() const {
  std::lock_guard lock(mutex_);
  return outputOn_;
}

bool FakeDisplayDriver::isOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

int FakeDisplayDriver::closeCount() const {
  std::lock_guard lock(mutex_);
  return closeCount_;
}

std::string FakeDisplayDriver::openedPath() const {
  std::lock_guard lock(mutex_);
  return openedPath_;
}

LayerRecord FakeDisplayDriver::layerRecord() const {
  std::lock_guard lock(mutex_);
  return layer_;
}

}  // namespace zund::platform
