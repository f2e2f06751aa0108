#pragma once

#include "base/Allocator.h"
#include "base/Result.h"

#include <cstdint>
#include <new>

namespace zund::malvisto {

class InputDriverBase;

enum DeviceType : std::uint32_t {
    DEVICE_TYPE_VIRTUAL = 0,
    DEVICE_TYPE_MOUSE = 1,
    DEVICE_TYPE_GAMECONTROLLER = 2,
    DEVICE_TYPE_KEYBOARD = 3,
    DEVICE_TYPE_TOUCH_VIEW = 4,
};
inline constexpr std::uint32_t DEVICE_TYPE_COUNT = 5;

inline constexpr Result kResultDeviceRemoved = 0x6E0003;

// The engine's global allocator, else the default one: devices, rows and game-device sources live there.
Allocator* GetGlobalAllocator();

// One input source exposing a fixed number of float elements, filled once per frame by Update.
class InputDevice {
public:
    InputDevice(InputDriverBase* driver, std::uint32_t type, std::uint32_t elementCount)
        : driver(driver), type(type), elementCount(elementCount) {}
    virtual ~InputDevice() = default;
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    virtual Result Initialize() = 0;
    virtual Result Shutdown() = 0;
    // values: the device's current row, holding last frame's values on entry.
    virtual Result Update(float* values) = 0;

    InputDriverBase* driver;
    // False after an update means the device is gone; the driver then removes it.
    bool attached = false;
    std::uint32_t type;
    std::uint32_t elementCount;
};

// Makes a device from the global allocator; null when memory runs out.
template <class Device, class... Arguments> Device* CreateDevice(Arguments&&... arguments) {
    void* block = Allocator::Allocate(GetGlobalAllocator(), sizeof(Device), alignof(Device), 0);
    return block != nullptr ? new (block) Device(static_cast<Arguments&&>(arguments)...) : nullptr;
}

inline void DestroyDevice(InputDevice* device) {
    DestroyAndFree(device, GetGlobalAllocator());
}

} // namespace zund::malvisto
