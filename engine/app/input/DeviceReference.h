#pragma once

#include <cstdint>

namespace zund::malvisto {

class InputDriverBase;

// How callers name a device: kind 0 none, 1 a slot (a = slot), 2 type and ordinal (a = type, b = position
// in the type's list), 3 type and device id (a = type, b = id).
struct DeviceReference {
    enum Kind : std::uint32_t { kNone = 0, kSlot = 1, kTypeOrdinal = 2, kTypeId = 3 };

    std::uint32_t kind = kNone;
    std::uint32_t a = 0;
    std::uint32_t b = 0;

    // The slot, or -1. Kind 1 is returned unchecked; kinds 0 and unknown kinds give -1.
    std::int32_t Resolve() const;
    std::int32_t Resolve(const InputDriverBase& driver) const;
};

// The standard references scripts see (each global its own record, except PAD_DEVICE, which is
// GAME_DEVICE). The game devices' ones are filled by the framework's start-up.
extern DeviceReference GAME_DEVICE;
extern DeviceReference& PAD_DEVICE;
extern DeviceReference GAME_DEVICE_1;
extern DeviceReference GAME_DEVICE_2;
extern DeviceReference GAME_DEVICE_3;
extern DeviceReference GAME_DEVICE_4;
extern const DeviceReference GAMECONTROLLER_DEVICE;
extern const DeviceReference JOYSTICK_DEVICE;
extern const DeviceReference JOYSTICK_DEVICE_1;
extern const DeviceReference JOYSTICK_DEVICE_2;
extern const DeviceReference JOYSTICK_DEVICE_3;
extern const DeviceReference JOYSTICK_DEVICE_4;
extern const DeviceReference KEYBOARD_DEVICE;
extern const DeviceReference MOUSE_DEVICE;
extern const DeviceReference GRAVITY_DEVICE;
extern const DeviceReference TOUCH_DEVICE;
extern const DeviceReference TOUCH_VIEW_DEVICE;

} // namespace zund::malvisto
