#pragma once
// Display control of tamsel-mcp: framebuffer geometry of the two display modes, the watch thread that
// keeps the HDMI output mode in line with the requested one, splash and error pictures, and dimming.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <linux/fb.h>
#include <mutex>
#include <string>
#include <thread>

#include "mcp/display/DisplayModes.h"
#include "mcp/display/SplashPicture.h"
#include "platform/display/DisplayDriver.h"
#include "platform/framebuffer/FramebufferDevice.h"

namespace zund::tamsel {

enum class Dimming { off, on };

constexpr std::int32_t noRequestedMode = -1;       // requestedMode: nothing asked yet
constexpr std::int32_t stopWatchRequest = -2;      // requestedMode: the watch thread is to end
constexpr std::int32_t framebufferModeUnknown = 2;  // fbResolution before the first query

// Only the main thread calls the public operations; the watch thread runs displayWatchThread.
class DisplayControl {
 public:
  explicit DisplayControl(platform::DisplayDriver& driver, platform::FramebufferDevice& framebuffer,
                          std::chrono::milliseconds watchPeriod = std::chrono::seconds(1));
  ~DisplayControl();  // stops the watch thread and closes the display device
  DisplayControl(const DisplayControl&) = delete;
  DisplayControl& operator=(const DisplayControl&) = delete;

  // Prepares the screen at system start: with a "/dev/fb" framebuffer, opens the display device, starts
  // the watch thread and brings the framebuffer to 1280 x 720; otherwise takes the screen as
  // 1280 x 720 without a display device. Then sets splashResolution. False only when the display
  // device cannot be opened.
  bool prepareDisplay(const std::string& dispDevPath, const std::string& framebufferPath,
                      DisplayMode splashResolution);
  bool openDisplayDevice(const std::string& dispDevPath);
  void startDisplayWatchThread();
  // Sets requestedMode to -2 under the lock, wakes the thread and joins it; the thread closes the
  // display device. Without a running thread the device is closed here.
  void stopDisplayWatchThread();

  // Sets the framebuffer geometry of a display mode (0 or 1) and requests the matching HDMI mode.
  void setDisplayResolution(const std::string& framebufferPath, std::int32_t displayMode);
  // True for a 720 x 480 framebuffer; false for 1280 x 720 or one that cannot be opened. Any other
  // geometry, or one that cannot be read, is first set to display mode 0.
  bool queryFramebufferMode(const std::string& framebufferPath);
  // Sets HDMI mode 2 or 5 with the output switched off around it. The caller holds lock().
  bool setHdmiMode(const std::unique_lock<std::mutex>& held, std::int32_t currentMode, std::int32_t newMode);
  // Body of the watch thread.
  void displayWatchThread();
  // Puts an LZ4 picture of the current screen size on the framebuffer (both pages) or into a file.
  SplashResult showSplashImage(const std::string& picturePath, const std::string& framebufferPath);
  void setDimmed(Dimming dimming);

  std::unique_lock<std::mutex> lock();

  struct State {
    int dispFd;
    std::int32_t requestedMode;
    std::int32_t currentMode;
    std::int32_t outputOffDepth;
    std::int32_t fbResolution;
    bool watchThreadRunning;
  };
  State state();
  // The framebuffer record; main thread only.
  const fb_var_screeninfo& framebufferRecord() const { return framebufferRecord_; }

 private:
  enum class Query { ifUnknown, never };
  enum class Undo { nothing, lowerDepth };

  void applyDisplayResolution(const std::string& framebufferPath, std::int32_t displayMode, Query query);
  // Record and fbResolution take a display mode's geometry without a request to the framebuffer.
  void takeGeometryAsSet(std::int32_t displayMode);
  Undo switchOutputOff(const std::unique_lock<std::mutex>& held);
  void switchOutputBackOn(const std::unique_lock<std::mutex>& held, Undo undo);
  long sendRequest(platform::DisplayRequest request, platform::DisplayWord value = 0,
                   platform::DisplayWord second = 0);
  void closeDisplayDevice();
  SplashResult showOnFramebufferPages(int descriptor, const std::vector<std::uint8_t>& pixels);

  platform::DisplayDriver& driver_;
  platform::FramebufferDevice& framebuffer_;
  const std::chrono::milliseconds watchPeriod_;

  std::mutex mutex_;
  std::condition_variable wakeUp_;
  std::atomic<int> dispFd_{-1};  // read without the lock by setDimmed on the main thread
  std::int32_t requestedMode_ = noRequestedMode;
  std::int32_t currentMode_ = -1;
  std::int32_t outputOffDepth_ = 0;
  std::int32_t fbResolution_ = framebufferModeUnknown;  // main thread only
  fb_var_screeninfo framebufferRecord_{};                // main thread only
  std::thread watchThread_;
};

}  // namespace zund::tamsel
