/*
 * Routes each free display operation to one DisplayControl: the one a test installed, else a
 * control on the device driver and framebuffer that is built on first use. The choice is made anew
 * on every call, so installing or clearing a control affects all later calls.
 */
#include "mcp/display/Display.h"

#include <atomic>

namespace zund::tamsel {

namespace {

std::atomic<DisplayControl*> installedControl{nullptr};

// The driver and framebuffer are built before the control, so as function-local statics they are
// destroyed after it, and the control's destructor can still stop the watch thread and close the
// device through them.
DisplayControl& deviceControl() {
  static platform::DeviceDisplayDriver driver;
  static platform::DeviceFramebufferDevice framebuffer;
  static DisplayControl control(driver, framebuffer);
  return control;
}

}  // namespace

DisplayControl& displayControl() {
  DisplayControl* installed = installedControl.load();
  return installed != nullptr ? *installed : deviceControl();
}

void installDisplayControlForTesting(DisplayControl* control) { installedControl = control; }

bool prepareDisplay(const std::string& dispDevPath, const std::string& framebufferPath,
                    DisplayMode splashResolution) {
  return displayControl().prepareDisplay(dispDevPath, framebufferPath, splashResolution);
}

void stopDisplayWatchThread() { displayControl().stopDisplayWatchThread(); }

void setDisplayResolution(const std::string& framebufferPath, std::int32_t displayMode) {
  displayControl().setDisplayResolution(framebufferPath, displayMode);
}

bool queryFramebufferMode(const std::string& framebufferPath) {
  return displayControl().queryFramebufferMode(framebufferPath);
}

SplashResult showSplashImage(const std::string& picturePath, const std::string& framebufferPath) {
  return displayControl().showSplashImage(picturePath, framebufferPath);
}

void setDimmed(Dimming dimming) { displayControl().setDimmed(dimming); }

}  // namespace zund::tamsel
