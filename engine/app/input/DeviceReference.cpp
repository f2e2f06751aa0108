/*
 * Defines the standard device references and turns a reference into a slot index. Resolve without
 * arguments uses the input driver singleton when one exists. The driver overload maps
 * type-and-ordinal and type-and-id references through the driver's lookups.
 */
#include "engine/app/input/DeviceReference.h"

#include "engine/app/input/InputDevice.h"
#include "engine/app/input/InputDriver.h"

namespace zund::malvisto {

DeviceReference GAME_DEVICE;
// A reference, not a copy: assigning through PAD_DEVICE changes GAME_DEVICE.
DeviceReference& PAD_DEVICE = GAME_DEVICE;
// Default-constructed with kind kNone, so these resolve to -1 until filled.
DeviceReference GAME_DEVICE_1;
DeviceReference GAME_DEVICE_2;
DeviceReference GAME_DEVICE_3;
DeviceReference GAME_DEVICE_4;
const DeviceReference GAMECONTROLLER_DEVICE{DeviceReference::kTypeOrdinal, DEVICE_TYPE_GAMECONTROLLER, 0};
const DeviceReference JOYSTICK_DEVICE{DeviceReference::kTypeOrdinal, DEVICE_TYPE_GAMECONTROLLER, 0};
// These four use type and id, with ids 0 to 3, unlike the ordinal-based references around them.
const DeviceReference JOYSTICK_DEVICE_1{DeviceReference::kTypeId, DEVICE_TYPE_GAMECONTROLLER, 0};
const DeviceReference JOYSTICK_DEVICE_2{DeviceReference::kTypeId, DEVICE_TYPE_GAMECONTROLLER, 1};
const DeviceReference JOYSTICK_DEVICE_3{DeviceReference::kTypeId, DEVICE_TYPE_GAMECONTROLLER, 2};
const DeviceReference JOYSTICK_DEVICE_4{DeviceReference::kTypeId, DEVICE_TYPE_GAMECONTROLLER, 3};
const DeviceReference KEYBOARD_DEVICE{DeviceReference::kTypeOrdinal, DEVICE_TYPE_KEYBOARD, 0};
const DeviceReference MOUSE_DEVICE{DeviceReference::kTypeOrdinal, DEVICE_TYPE_MOUSE, 0};
const DeviceReference GRAVITY_DEVICE{DeviceReference::kTypeOrdinal, DEVICE_TYPE_MOUSE, 0};
const DeviceReference TOUCH_DEVICE{DeviceReference::kTypeOrdinal, DEVICE_TYPE_TOUCH_VIEW, 0};
const DeviceReference TOUCH_VIEW_DEVICE{DeviceReference::kTypeOrdinal, DEVICE_TYPE_TOUCH_VIEW, 0};

std::int32_t DeviceReference::Resolve() const {
    const InputDriver* driver = InputDriver::GetSingleton();
    if (driver == nullptr) {
        // With no driver only a slot reference can be answered; every other kind gives -1.
        return kind == kSlot ? static_cast<std::int32_t>(a) : -1;
    }
    return Resolve(*driver);
}

std::int32_t DeviceReference::Resolve(const InputDriverBase& driver) const {
    switch (kind) {
    case kSlot:
        return static_cast<std::int32_t>(a);
    case kTypeOrdinal:
        return driver.SlotAtOrdinal(a, b);
    case kTypeId:
        return driver.SlotOfId(a, b);
    default:
        return -1;
    }
}

} // namespace zund::malvisto
