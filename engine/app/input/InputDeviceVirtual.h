#pragma once

#include "engine/app/input/DeviceReference.h"
#include "engine/app/input/InputDevice.h"

#include <vector>

namespace zund::malvisto {

// Game device elements (the GAMEPAD_ names are aliases of some of them).
enum GameDeviceElement : std::uint32_t {
    AXIS_X = 0,
    AXIS_Y = 1,
    AXIS_LEFT_X_LEFT = 2,
    AXIS_LEFT_X_RIGHT = 3,
    AXIS_LEFT_Y_UP = 4,
    AXIS_LEFT_Y_DOWN = 5,
    RAXIS_X = 6,
    RAXIS_Y = 7,
    AXIS_RIGHT_X_LEFT = 8,
    AXIS_RIGHT_X_RIGHT = 9,
    AXIS_RIGHT_Y_UP = 10,
    AXIS_RIGHT_Y_DOWN = 11,
    AXIS_LEFT_TRIGGER = 12,
    AXIS_RIGHT_TRIGGER = 13,
    DPAD_UP = 14,
    DPAD_DOWN = 15,
    DPAD_LEFT = 16,
    DPAD_RIGHT = 17,
    BUTTON_A = 18,
    BUTTON_B = 19,
    BUTTON_X = 20,
    BUTTON_Y = 21,
    BUTTON_LEFT_TRIGGER = 22,
    BUTTON_RIGHT_TRIGGER = 23,
    BUTTON_LEFT_STICK = 24,
    BUTTON_RIGHT_STICK = 25,
    BUTTON_START = 26,
    BUTTON_SELECT = 27,
    BUTTON_GUIDE = 28,
};
inline constexpr std::uint32_t kGameDeviceElementCount = 29;

struct ValueTransform {
    enum Kind : std::uint32_t { kIdentity = 0, kFlags = 1, kFunction = 2 };
    static constexpr std::uint32_t kFlagBoolean = 1u << 0;
    static constexpr std::uint32_t kFlagNegate = 1u << 1;

    std::uint32_t kind = kIdentity;
    std::uint32_t flags = 0;
    float (*function)(std::uint32_t userData, float value) = nullptr;
    std::uint32_t userData = 0;

    float Apply(float value) const;
};

struct VirtualElementSource {
    DeviceReference device;
    std::uint32_t element;
    ValueTransform transform;
};

struct VirtualElementRow {
    enum Mode : std::uint32_t { kSum = 0, kCallback = 1 };

    std::uint32_t mode = kSum;
    std::vector<VirtualElementSource> sources;
    float (*callback)(std::int32_t slot, std::uint32_t element, std::uint32_t userData) = nullptr;
    std::uint32_t userData = 0;
    ValueTransform outputTransform;
};

// A game device: each element computed every frame from elements of other devices.
class InputDeviceVirtual final : public InputDevice {
public:
    explicit InputDeviceVirtual(InputDriverBase* driver)
        : InputDevice(driver, DEVICE_TYPE_VIRTUAL, kGameDeviceElementCount) {}

    Result Initialize() override { return 0; }
    Result Shutdown() override { return 0; }
    Result Update(float* values) override;

    // 0x80000004 for a row beyond the device; 0x80000007 when the source list cannot grow.
    Result AddSource(std::uint32_t row, std::uint32_t element, const DeviceReference& device,
                     const ValueTransform& transform = {});

    VirtualElementRow rows[kGameDeviceElementCount];
    // The device's own slot once registered, else -1.
    std::int32_t slot = -1;
};

} // namespace zund::malvisto
