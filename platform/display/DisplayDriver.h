#pragma once
// The console's display driver, reached by ioctl requests on its device file. The device form talks to
// the kernel; the fake form keeps the driver's state in memory for tests. tamsel-mcp and the test menu's
// display-mode switch both drive it.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/display/HdmiModes.h"

namespace zund::platform {

// Argument word of a driver request. The driver reads an array of machine words: word 0 is the screen
// number, words 1 and 2 the request's values or a pointer to the layer record (32 bits on the console,
// pointer-sized so that the record's address fits on 64-bit hosts too).
using DisplayWord = unsigned long;

// Request numbers of the display driver.
enum DisplayRequest : unsigned long {
  displayOutputOn = 0xC0,
  displayOutputOff = 0xC1,
  displaySetHdmiMode = 0xC2,
  displayGetHdmiMode = 0xC3,
  displaySupportsHdmiMode = 0xC4,
  displaySetLayer = 0x42,
  displayGetLayer = 0x43,
  displaySetDimming = 0x111,
  displayGetDimming = 0x112,
};

// The layer record read and written with requests 0x43 and 0x42; only three of its words are used here.
constexpr std::size_t layerRecordSize = 112;
constexpr std::size_t layerModeWord = 0;    // byte 0: 0 direct, 4 scaled
constexpr std::size_t layerSourceWidthWord = 5;   // byte 20
constexpr std::size_t layerSourceHeightWord = 6;  // byte 24
using LayerRecord = std::array<std::uint32_t, layerRecordSize / 4>;

class DisplayDriver {
 public:
  virtual ~DisplayDriver() = default;
  // Opens the device read-write; the descriptor, or -1.
  virtual int open(const std::string& path) = 0;
  // Sends a request with its argument words (at least three); the ioctl result (negative on failure).
  virtual long request(int descriptor, DisplayRequest request, DisplayWord* words) = 0;
  virtual void close(int descriptor) = 0;
};

// The real driver: open(2), ioctl(2), close(2).
class DeviceDisplayDriver final : public DisplayDriver {
 public:
  int open(const std::string& path) override;
  long request(int descriptor, DisplayRequest request, DisplayWord* words) override;
  void close(int descriptor) override;
};

// One request as the fake driver saw it.
struct DisplayDriverCall {
  DisplayRequest request;
  DisplayWord value;  // word 1 (the mode, layer number or dimming state)
  bool succeeded;
};

// A display driver in memory. Thread-safe: the watch thread and the main thread use it at once.
class FakeDisplayDriver final : public DisplayDriver {
 public:
  static constexpr int fakeDescriptor = 70;

  int open(const std::string& path) override;
  long request(int descriptor, DisplayRequest request, DisplayWord* words) override;
  void close(int descriptor) override;

  // Configuration (before or while the code under test runs).
  void setOpenFails(bool fails);
  void setFailing(DisplayRequest request, bool fails);
  void setHdmiMode(long mode);  // the answer of 0xC3; negative makes 0xC3 fail
  void setDisplayAccepts(long hdmiMode, long answer);  // 0xC4's answer for a mode (default 1)
  void setDimming(long state);  // the answer of 0x112
  void setLayerRecord(const LayerRecord& record);
  // Runs before a request is answered, outside the fake's lock.
  void setBeforeRequest(std::function<void(DisplayRequest)> hook);

  // Observation.
  std::vector<DisplayDriverCall> calls() const;
  std::vector<DisplayRequest> requests() const;  // request numbers of calls(), in order
  void clearCalls();
  // Waits until a call of the given request has been recorded; false on time-out.
  bool waitForRequest(DisplayRequest request, int timeoutMilliseconds) const;
  long hdmiMode() const;
  long dimming() const;
  bool outputOn() const;
  bool isOpen() const;
  int closeCount() const;
  std::string openedPath() const;
  LayerRecord layerRecord() const;

 private:
  long answer(DisplayRequest request, DisplayWord* words);

  mutable std::mutex mutex_;
  mutable std::condition_variable called_;
  std::function<void(DisplayRequest)> beforeRequest_;
  std::vector<DisplayDriverCall> calls_;
  std::set<unsigned long> failing_;
  std::map<long, long> accepts_;
  bool openFails_ = false;
  bool open_ = false;
  int closeCount_ = 0;
  std::string openedPath_;
  long hdmiMode_ = 5;
  long dimming_ = 0;
  bool outputOn_ = true;
  LayerRecord layer_{};
};

}  // namespace zund::platform

// tamsel-mcp names them from its own platform namespace.
namespace zund::tamsel::platform {
using zund::platform::DeviceDisplayDriver;
using zund::platform::DisplayDriver;
using zund::platform::DisplayDriverCall;
using zund::platform::DisplayRequest;
using enum zund::platform::DisplayRequest;
using zund::platform::DisplayWord;
using zund::platform::FakeDisplayDriver;
using zund::platform::LayerRecord;
using zund::platform::layerModeWord;
using zund::platform::layerRecordSize;
using zund::platform::layerSourceHeightWord;
using zund::platform::layerSourceWidthWord;
}  // namespace zund::tamsel::platform
