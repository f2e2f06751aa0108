#pragma once

#include "base/Result.h"
#include "engine/app/input/DeviceReference.h"
#include "engine/app/input/InputDeviceVirtual.h"

#include <cstdint>

namespace dwen::input {

// Makes a game device (29 summing rows, no sources) and registers it with the driver; the reference gets
// its slot.
zund::Result registerGameDevice(zund::malvisto::DeviceReference& reference);
// A game device fed by the controller with this id.
zund::Result registerControllerGameDevice(zund::malvisto::DeviceReference& reference, std::uint32_t controllerId);
zund::Result mapControllerToGameDevice(zund::malvisto::InputDeviceVirtual& gameDevice,
                                       const zund::malvisto::DeviceReference& controller);
zund::Result mapKeyboardToGameDevice(zund::malvisto::InputDeviceVirtual& gameDevice);

// GAME_DEVICE over the first controller and the keyboard, then GAME_DEVICE_1..4 over controller ids 0-3;
// stops at the first failure. The framework's start-up calls it.
zund::Result registerStandardGameDevices();

// Current minus previous value of the element in the slot the reference resolves to.
float getStateDelta(const zund::malvisto::DeviceReference& reference, std::uint32_t element);

} // namespace dwen::input
