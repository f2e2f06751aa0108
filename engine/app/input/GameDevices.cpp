/*
 * Builds the engine's game devices: virtual devices whose 29 elements sum elements of a controller
 * and the keyboard. Each one is first made and registered with the driver's singleton, then found
 * again through its slot reference and given one source per table row. The two tables say which
 * source element feeds which game element. The driver must exist before any of these run, and each
 * function returns the first failure it meets.
 */
#include "engine/app/input/GameDevices.h"

#include "base/Check.h"
#include "engine/app/input/InputDriver.h"

namespace dwen::input {

using namespace zund::malvisto;

namespace {

// One source for a game device: the game element it adds to and the element of the source device
// it reads.
struct SourceRow {
    std::uint32_t gameElement;
    std::uint32_t sourceElement;
};

// The controller's pad order up, left, down, right becomes the game device's up, down, left, right.
constexpr SourceRow kControllerRows[] = {
    {0, 0},   {1, 1},   {6, 2},   {7, 3},   {2, 6},   {3, 7},   {4, 8},   {5, 9},   {8, 10},  {9, 11},
    {10, 12}, {11, 13}, {12, 4},  {13, 5},  {14, 14}, {15, 16}, {16, 15}, {17, 17}, {18, 18}, {19, 19},
    {20, 20}, {21, 21}, {22, 22}, {23, 23}, {24, 24}, {25, 25}, {26, 26}, {27, 27}, {28, 28},
};

// Keyboard elements feeding each game element: the arrow and numpad keys feed the stick axes,
// their halves and, for the arrows, the pad. Example: game element 0 reads 69, the keyboard's
// right-minus-left axis, and both 4 and 14 read 36, the up arrow.
constexpr SourceRow kKeyboardRows[] = {
    {0, 69},  {1, 70},  {6, 71},  {7, 72},  {2, 38},  {3, 39},  {4, 36},  {5, 37},  {8, 42},  {9, 43},
    {10, 40}, {11, 41}, {12, 7},  {13, 8},  {14, 36}, {15, 37}, {16, 38}, {17, 39}, {18, 48}, {19, 49},
    {20, 33}, {21, 34}, {22, 1},  {23, 2},  {24, 3},  {25, 4},  {26, 5},  {27, 6},  {28, 51},
};

// Adds the rows in table order and stops at the first failure, leaving the rows already added in
// place.
template <std::size_t N>
zund::Result addRows(InputDeviceVirtual& gameDevice, const SourceRow (&rows)[N], const DeviceReference& source) {
    for (const SourceRow& row : rows) {
        const zund::Result result = gameDevice.AddSource(row.gameElement, row.sourceElement, source);
        if (zund::IsFailure(result)) {
            return result;
        }
    }
    return 0;
}

// Null when there is no driver or the slot holds a device that is not a game device.
InputDeviceVirtual* gameDeviceAt(const DeviceReference& reference) {
    InputDriver* driver = InputDriver::GetSingleton();
    return driver != nullptr ? dynamic_cast<InputDeviceVirtual*>(driver->GetDevice(reference.Resolve())) : nullptr;
}

} // namespace

zund::Result registerGameDevice(DeviceReference& reference) {
    constexpr const char* kSource = "dwen_framework_input";
    constexpr int kLine = 268;
    constexpr const char* kText = "InputDriver::GetSingleton()->RegisterNewDevice(pGameDevice, &gameDeviceId)";
    InputDriver* driver = InputDriver::GetSingleton();
    if (driver == nullptr) {
        zund::LogCheckFailure(zund::kResultGenericFailure, kSource, kLine, kText);
        return zund::kResultGenericFailure;
    }
    auto* gameDevice = CreateDevice<InputDeviceVirtual>(driver);
    if (gameDevice == nullptr) {
        zund::LogCheckFailure(zund::kResultOutOfMemory, kSource, kLine, kText);
        return zund::kResultOutOfMemory;
    }
    // On failure the device is freed only when the driver's slot for the returned id does not hold
    // it, so a device the driver kept is not freed twice.
    std::int32_t gameDeviceId = -1;
    const zund::Result result = driver->RegisterNewDevice(gameDevice, &gameDeviceId);
    if (zund::IsFailure(result)) {
        zund::LogCheckFailure(result, kSource, kLine, kText);
        if (driver->GetDevice(gameDeviceId) != gameDevice) {
            DestroyDevice(gameDevice);
        }
        return result;
    }
    // The reference names the slot directly, with no type lookup.
    reference = DeviceReference{DeviceReference::kSlot, static_cast<std::uint32_t>(gameDeviceId), 0};
    return 0;
}

zund::Result registerControllerGameDevice(DeviceReference& reference, std::uint32_t controllerId) {
    ZUND_CHECK(registerGameDevice(reference));
    InputDeviceVirtual* gameDevice = gameDeviceAt(reference);
    if (gameDevice == nullptr) {
        return zund::kResultGenericFailure;
    }
    return mapControllerToGameDevice(*gameDevice,
                                     DeviceReference{DeviceReference::kTypeId, DEVICE_TYPE_GAMECONTROLLER, controllerId});
}

zund::Result mapControllerToGameDevice(InputDeviceVirtual& gameDevice, const DeviceReference& controller) {
    return addRows(gameDevice, kControllerRows, controller);
}

zund::Result mapKeyboardToGameDevice(InputDeviceVirtual& gameDevice) {
    return addRows(gameDevice, kKeyboardRows, KEYBOARD_DEVICE);
}

zund::Result registerStandardGameDevices() {
    ZUND_CHECK(registerGameDevice(GAME_DEVICE));
    InputDeviceVirtual* combined = gameDeviceAt(GAME_DEVICE);
    if (combined == nullptr) {
        return zund::kResultGenericFailure;
    }
    ZUND_CHECK(mapControllerToGameDevice(*combined, GAMECONTROLLER_DEVICE));
    ZUND_CHECK(mapKeyboardToGameDevice(*combined));
    DeviceReference* perController[] = {&GAME_DEVICE_1, &GAME_DEVICE_2, &GAME_DEVICE_3, &GAME_DEVICE_4};
    for (std::uint32_t id = 0; id < 4; ++id) {
        ZUND_CHECK(registerControllerGameDevice(*perController[id], id));
    }
    return 0;
}

float getStateDelta(const DeviceReference& reference, std::uint32_t element) {
    InputDriver* driver = InputDriver::GetSingleton();
    if (driver == nullptr) {
        return 0.0f;
    }
    const std::int32_t slot = reference.Resolve(*driver);
    // Example: a button pressed this frame gives 1 - 0 = 1, one held gives 0 and one released
    // gives -1.
    return driver->GetValue(slot, element) - driver->GetPreviousValue(slot, element);
}

} // namespace dwen::input
