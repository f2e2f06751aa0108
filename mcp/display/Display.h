#pragma once
// The display operations of tamsel-mcp on its one display control state. They act on the device forms
// of the framebuffer and the display driver unless a test has installed a control of its own.

#include <cstdint>
#include <string>

#include "mcp/display/DisplayControl.h"

namespace zund::tamsel {

// The process's display control: the one installed for testing, else one on the real devices.
DisplayControl& displayControl();

// Makes the operations below act on the given control (built on fake devices); nullptr restores the
// process's own. The caller keeps the control alive while it is installed.
void installDisplayControlForTesting(DisplayControl* control);

// Title-database step: see DisplayControl::prepareDisplay.
bool prepareDisplay(const std::string& dispDevPath, const std::string& framebufferPath,
                    DisplayMode splashResolution);
// Shutdown state: ends the watch thread and closes the display device.
void stopDisplayWatchThread();

void setDisplayResolution(const std::string& framebufferPath, std::int32_t displayMode);
bool queryFramebufferMode(const std::string& framebufferPath);
SplashResult showSplashImage(const std::string& picturePath, const std::string& framebufferPath);
void setDimmed(Dimming dimming);

}  // namespace zund::tamsel
