#include "mcp/display/DisplayControl.h"

#include <array>
#include <fcntl.h>

namespace zund::tamsel {

using platform::DisplayRequest;
using platform::DisplayWord;

namespace {

constexpr DisplayWord screenNumber = 0;
constexpr DisplayWord layerNumber = 0;
constexpr std::uint32_t layerModeDirect = 0;
constexpr std::uint32_t layerModeScaled = 4;
constexpr long displayUndecided = 2;

bool isFramebufferDevice(const std::string& path) { return path.rfind("/dev/fb", 0) == 0; }

bool recordHasModeGeometry(const fb_var_screeninfo& record, std::int32_t displayMode) {
  const DisplayTiming& timing = displayTiming(displayMode);
  return record.xres == timing.width && record.yres == timing.height;
}

}  // namespace

DisplayControl::DisplayControl(platform::DisplayDriver& driver, platform::FramebufferDevice& framebuffer,
                               std::chrono::milliseconds watchPeriod)
    : driver_(driver), framebuffer_(framebuffer), watchPeriod_(watchPeriod) {}

DisplayControl::~DisplayControl() { stopDisplayWatchThread(); }

std::unique_lock<std::mutex> DisplayControl::lock() { return std::unique_lock(mutex_); }

DisplayControl::State DisplayControl::state() {
  std::lock_guard guard(mutex_);
  return {dispFd_.load(), requestedMode_, currentMode_, outputOffDepth_, fbResolution_, watchThread_.joinable()};
}

bool DisplayControl::prepareDisplay(const std::string& dispDevPath, const std::string& framebufferPath,
                                    DisplayMode splashResolution) {
  if (isFramebufferDevice(framebufferPath)) {
    if (!openDisplayDevice(dispDevPath)) return false;
    startDisplayWatchThread();
    setDisplayResolution(framebufferPath, displayMode1280x720);
  } else {
    // A plain file stands in for the screen: it is 1280 x 720 and has no display driver.
    takeGeometryAsSet(displayMode1280x720);
  }
  setDisplayResolution(framebufferPath, splashResolution);
  return true;
}

bool DisplayControl::openDisplayDevice(const std::string& dispDevPath) {
  std::lock_guard guard(mutex_);
  if (dispFd_ >= 0) return true;
  int descriptor = driver_.open(dispDevPath);
  if (descriptor < 0) return false;
  dispFd_ = descriptor;
  return true;
}

void DisplayControl::startDisplayWatchThread() {
  if (watchThread_.joinable()) return;
  watchThread_ = std::thread([this] { displayWatchThread(); });
}

void DisplayControl::stopDisplayWatchThread() {
  if (!watchThread_.joinable()) {
    std::lock_guard guard(mutex_);
    closeDisplayDevice();
    return;
  }
  {
    std::lock_guard guard(mutex_);
    requestedMode_ = stopWatchRequest;
  }
  wakeUp_.notify_all();
  watchThread_.join();
}

void DisplayControl::closeDisplayDevice() {
  int descriptor = dispFd_.exchange(-1);
  if (descriptor >= 0) driver_.close(descriptor);
}

long DisplayControl::sendRequest(DisplayRequest request, DisplayWord value, DisplayWord second) {
  std::array<DisplayWord, 4> words{screenNumber, value, second, 0};
  return driver_.request(dispFd_, request, words.data());
}

DisplayControl::Undo DisplayControl::switchOutputOff(const std::unique_lock<std::mutex>&) {
  if (outputOffDepth_++ > 0) return Undo::lowerDepth;
  if (sendRequest(platform::displayOutputOff) < 0) {
    --outputOffDepth_;
    return Undo::nothing;
  }
  return Undo::lowerDepth;
}

void DisplayControl::switchOutputBackOn(const std::unique_lock<std::mutex>&, Undo undo) {
  if (undo == Undo::nothing) return;
  // The output comes back only when the last operation that switched it off has finished.
  if (--outputOffDepth_ > 0) return;
  if (sendRequest(platform::displayOutputOn) < 0) ++outputOffDepth_;
}

void DisplayControl::setDisplayResolution(const std::string& framebufferPath, std::int32_t displayMode) {
  // Any number but 1 means 1280 x 720; keeping it as given would rewrite the geometry on every call.
  if (displayMode != displayMode720x480) displayMode = displayMode1280x720;
  applyDisplayResolution(framebufferPath, displayMode, Query::ifUnknown);
}

void DisplayControl::applyDisplayResolution(const std::string& framebufferPath, std::int32_t displayMode,
                                            Query query) {
  if (query == Query::ifUnknown && fbResolution_ == framebufferModeUnknown) {
    bool is720x480 = queryFramebufferMode(framebufferPath);
    fbResolution_ = is720x480 ? displayMode720x480 : displayMode1280x720;
    // A geometry that could not be read or set still counts as display mode 0; the record says so too, so
    // that pictures are sized for the mode the rest of the code assumes.
    if (!recordHasModeGeometry(framebufferRecord_, fbResolution_)) {
      fillFramebufferGeometry(framebufferRecord_, fbResolution_);
    }
  }

  const DisplayTiming& timing = displayTiming(displayMode);
  bool changed = false;
  {
    std::lock_guard guard(mutex_);
    if (requestedMode_ != timing.hdmiMode) {
      requestedMode_ = timing.hdmiMode;
      changed = true;
    }
  }
  if (changed) wakeUp_.notify_all();

  if (fbResolution_ == displayMode) return;

  Undo undo = Undo::nothing;
  if (dispFd_ >= 0) {
    auto held = lock();
    undo = switchOutputOff(held);
  }

  // A framebuffer that cannot be opened is not switched: fbResolution keeps its value.
  if (int descriptor = framebuffer_.open(framebufferPath, platform::FramebufferAccess::readWrite);
      descriptor >= 0) {
    if (!isFramebufferDevice(framebufferPath)) {
      // A plain file has no geometry to write: it holds a picture of whatever size the mode gives.
      takeGeometryAsSet(displayMode);
    } else {
      // The record changes only with fbResolution: after a refused write both still describe the old
      // geometry.
      fb_var_screeninfo record = framebufferRecord_;
      fillFramebufferGeometry(record, displayMode);
      if (framebuffer_.putVariableInfo(descriptor, record)) {
        framebufferRecord_ = record;
        fbResolution_ = displayMode;
      }
    }
    framebuffer_.close(descriptor);
  }

  if (undo != Undo::nothing) {
    auto held = lock();
    switchOutputBackOn(held, undo);
  }
}

void DisplayControl::takeGeometryAsSet(std::int32_t displayMode) {
  fillFramebufferGeometry(framebufferRecord_, displayMode);
  fbResolution_ = displayMode;
}

bool DisplayControl::queryFramebufferMode(const std::string& framebufferPath) {
  int descriptor = framebuffer_.open(framebufferPath, platform::FramebufferAccess::readWrite);
  if (descriptor < 0) return false;
  bool queried = framebuffer_.getVariableInfo(descriptor, framebufferRecord_);
  framebuffer_.close(descriptor);

  // A geometry that cannot be read is treated as any other one: display mode 0 is set.
  const fb_var_screeninfo& record = framebufferRecord_;
  if (queried && record.xres == 1280 && record.yres == 720) return false;
  if (queried && record.xres == 720 && record.yres == 480) return true;
  applyDisplayResolution(framebufferPath, displayMode1280x720, Query::never);
  return false;
}

bool DisplayControl::setHdmiMode(const std::unique_lock<std::mutex>& held, std::int32_t currentMode,
                                 std::int32_t newMode) {
  std::optional<DisplayTiming> size = hdmiTiming(newMode);
  if (!size || dispFd_ < 0) return false;

  Undo undo = switchOutputOff(held);
  bool result = false;
  alignas(8) platform::LayerRecord layer{};
  auto layerAddress = reinterpret_cast<DisplayWord>(layer.data());
  if (sendRequest(platform::displayGetLayer, layerNumber, layerAddress) >= 0) {
    std::uint32_t& mode = layer[platform::layerModeWord];
    std::uint32_t& width = layer[platform::layerSourceWidthWord];
    std::uint32_t& height = layer[platform::layerSourceHeightWord];
    bool write = false;
    if (currentMode == newMode) {
      write = mode != layerModeDirect;
      mode = layerModeDirect;
    } else {
      // A different mode shows the picture scaled from a source window of the new size.
      write = !(mode == layerModeScaled && width == size->width && height == size->height);
      mode = layerModeScaled;
    }
    if (write) {
      width = size->width;
      height = size->height;
    }
    if (!write || sendRequest(platform::displaySetLayer, layerNumber, layerAddress) >= 0) {
      result = sendRequest(platform::displaySetHdmiMode, static_cast<DisplayWord>(newMode), layerAddress) >= 0;
    }
  }
  switchOutputBackOn(held, undo);
  return result;
}

void DisplayControl::displayWatchThread() {
  std::unique_lock held(mutex_);
  currentMode_ = -1;
  if (dispFd_ >= 0) {
    long mode = sendRequest(platform::displayGetHdmiMode);
    currentMode_ = mode < 0 ? -1 : static_cast<std::int32_t>(mode);
  }
  std::int32_t seenMode = currentMode_;
  for (;;) {
    // A change of the requested mode is picked up at the next tick, not at once.
    auto deadline = std::chrono::steady_clock::now() + watchPeriod_;
    while (seenMode == currentMode_ && std::chrono::steady_clock::now() < deadline) {
      wakeUp_.wait_until(held, deadline);
    }
    if (requestedMode_ == stopWatchRequest) {
      closeDisplayDevice();
      return;
    }
    if (requestedMode_ == noRequestedMode || dispFd_ < 0) {
      seenMode = currentMode_;
      continue;
    }
    long answer = sendRequest(platform::displaySupportsHdmiMode, static_cast<DisplayWord>(requestedMode_));
    if (answer < 0 || answer == displayUndecided) {
      seenMode = currentMode_;
      continue;
    }
    if (requestedMode_ != currentMode_) {
      if (answer == 1 && setHdmiMode(held, requestedMode_, requestedMode_)) currentMode_ = requestedMode_;
    } else if (answer == 0) {
      // The display does not take the mode it shows: fall back to 480p.
      if (setHdmiMode(held, currentMode_, hdmiMode720x480)) currentMode_ = hdmiMode720x480;
    }
    seenMode = currentMode_;
  }
}

void DisplayControl::setDimmed(Dimming dimming) {
  if (dispFd_ < 0) return;
  long state = sendRequest(platform::displayGetDimming);
  bool on = dimming == Dimming::on;
  if (state == 1 && on) return;
  if (state >= 0 && state != 1 && !on) return;
  sendRequest(platform::displaySetDimming, on ? 1 : 0);
}

}  // namespace zund::tamsel
