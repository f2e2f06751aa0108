#pragma once
// The input-device names under which the gamepad driver registers the console's wired pads, in port
// order. Every program finds a pad's port by this name, whatever order SDL enumerates the devices in.

namespace zund {

inline constexpr int kPadPorts = 4;
inline constexpr const char* kPadNames[kPadPorts] = {
    "Morvane Tamselcon - controller1", "Morvane Tamselcon - controller2", "Morvane Tamselcon - controller3",
    "Morvane Tamselcon - controller4"};

} // namespace zund
