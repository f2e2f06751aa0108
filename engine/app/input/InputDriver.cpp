/*
 * The SDL input driver. Initialize sets up the base driver and SDL's input subsystems, loads
 * controller mappings, subscribes to controller add and remove events, and registers a keyboard, a
 * mouse and a touch view. Controllers are made only when SDL reports one added, and a removal
 * triggers a driver update in which the gone controller reports itself detached. The driver is
 * reached through a static singleton, which its destructor clears. Shutdown shuts the devices down
 * before unsubscribing and quitting SDL, then resets the game device references.
 */
#include "engine/app/input/InputDriver.h"

#include "base/Check.h"
#include "base/Format.h"
#include "base/Log.h"
#include "engine/app/input/DeviceReference.h"
#include "engine/app/input/InputDeviceSDLController.h"
#include "engine/app/input/InputDeviceSDLKeyboard.h"
#include "engine/app/input/InputDeviceSDLMouse.h"
#include "engine/app/input/InputDeviceSDLTouchView.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace zund::malvisto {

namespace {

InputDriver* s_singleton = nullptr;

// SDL mapping strings added first, so the mapping files loaded after them can update the same
// controllers.
constexpr const char* kBuiltInMappings[] = {
    "030000004c0500006802000011010000,PLAYSTATION(R)3 Controller,a:b14,b:b13,back:b0,dpdown:b6,dpleft:b7,"
    "dpright:b5,dpup:b4,guide:b16,leftshoulder:b10,leftstick:b1,lefttrigger:b8,leftx:a0,lefty:a1,rightshoulder:b11,"
    "rightstick:b2,righttrigger:b9,rightx:a2,righty:a3,start:b3,x:b15,y:b12,",
    "060000004d6f7276616e65204f727500,Morvane Oru U Pro Controller,a:b0,b:b1,x:b3,y:b4,leftshoulder:b6,"
    "rightshoulder:b7,lefttrigger:b8,righttrigger:b9,back:b10,start:b11,guide:b12,leftstick:b13,rightstick:b14,"
    "dpup:b15,dpdown:b16,dpleft:b17,dpright:b18,leftx:a0,lefty:a1,rightx:a2,righty:a3",
    "03000000790000001100000010010000,DragonRise TRQ Controller,a:b1,b:b0,back:b8,start:b9,leftx:a0,lefty:a1",
};
constexpr const char* kSystemMappingFile = "/etc/sdl2/gamecontrollerdb.txt";
constexpr std::uint32_t kUserMappingPathCapacity = 2048;

// A missing or malformed file adds nothing and is skipped.
void LoadMappingFile(const char* path) {
    SDL_RWops* file = SDL_RWFromFile(path, "rb");
    if (file == nullptr) {
        return;
    }
    const int added = SDL_GameControllerAddMappingsFromRW(file, 1);
    if (added > 0) {
        Log("loaded %d mappings from %s", added, path);
        Log("\n");
    }
}

// Registers a device the driver made; on failure the device is freed unless registration kept it.
Result RegisterOwnDevice(InputDriver& driver, InputDevice* device, const char* source, int line, const char* text) {
    if (device == nullptr) {
        LogCheckFailure(kResultOutOfMemory, source, line, text);
        return kResultOutOfMemory;
    }
    const std::uint32_t before = driver.DeviceCount(device->type);
    const Result result = driver.RegisterNewDevice(device, nullptr);
    if (IsFailure(result)) {
        LogCheckFailure(result, source, line, text);
        if (driver.DeviceCount(device->type) == before) {
            DestroyDevice(device);
        }
    }
    return result;
}

} // namespace

// Clears the singleton only when it is this driver.
InputDriver::~InputDriver() {
    if (s_singleton == this) {
        s_singleton = nullptr;
    }
}

InputDriver* InputDriver::GetSingleton() {
    return s_singleton;
}

void InputDriver::SetSingleton(InputDriver* driver) {
    s_singleton = driver;
}

// A controller whose joystick name matches one of the two port names gets id 0 or 1. Any other
// controller gets the first unused id from kFirstOtherControllerId, and other device types use the
// base rule.
std::uint32_t InputDriver::ChooseDeviceId(const InputDevice& device) {
    if (device.type != DEVICE_TYPE_GAMECONTROLLER) {
        return InputDriverBase::ChooseDeviceId(device);
    }
    const char* name = static_cast<const InputDeviceSDLController&>(device).JoystickName();
    if (name != nullptr) {
        for (std::uint32_t port = 0; port < 2; ++port) {
            if (std::strcmp(name, kControllerPortNames[port]) == 0) {
                return port;
            }
        }
    }
    return FindUnusedDeviceId(DEVICE_TYPE_GAMECONTROLLER, kFirstOtherControllerId);
}

Result InputDriver::Initialize(dwen::EventListenerMap* listeners) {
    const Result base = InputDriverBase::Initialize(DEVICE_TYPE_COUNT);
    if (IsFailure(base)) {
        LogCheckFailure(base, "zund_input_driver_sdl", 78, "InputDriverBase::Initialize(DEVICE_TYPE_COUNT)");
        return base;
    }
    if (SDL_InitSubSystem(kInputSdlSubsystems) != 0) {
        Log("SDL_InitSubSystem() failed : '%s'", SDL_GetError());
        Log("\n");
        return kResultInputSubsystemFailed;
    }
    for (const char* mapping : kBuiltInMappings) {
        const int added = SDL_GameControllerAddMapping(mapping);
        // Logs added for 1, updated for 0 and failed otherwise, following SDL's return values.
        Log("%s hinting sdl game controller", added == 1 ? "added" : added == 0 ? "updated" : "failed");
        Log("\n");
    }
    // Order matters: the system file loads first, then the user's file can update earlier
    // mappings.
    LoadMappingFile(kSystemMappingFile);
    if (const char* home = std::getenv("HOME")) {
        char path[kUserMappingPathCapacity];
        if (FormatString(path, sizeof path, "%s/.config/sdl2/gamecontrollerdb.txt", home) > 0) {
            LoadMappingFile(path);
        }
    }

    // Set before the devices below are made, because the mouse and touch view subscribe through it
    // in their Initialize.
    eventListeners = listeners;
    if (eventListeners != nullptr) {
        eventListeners->insert(SDL_CONTROLLERDEVICEADDED, OnControllerDeviceEvent, this);
        eventListeners->insert(SDL_CONTROLLERDEVICEREMOVED, OnControllerDeviceEvent, this);
    }
    // Every controller copies this value when it is made, so it must be set before the first add
    // event.
    g_controllerDeadZoneThreshold = 0.0f;

    Result result = RegisterOwnDevice(*this, CreateDevice<InputDeviceSDLKeyboard>(this), "zund_input_driver_sdl", 156,
                                      "RegisterNewDevice(pKeyboard)");
    // Each failure returns at once; devices already registered stay with the driver.
    if (IsFailure(result)) {
        return result;
    }
    result = RegisterOwnDevice(*this, CreateDevice<InputDeviceSDLMouse>(this), "zund_input_driver_sdl", 159,
                               "RegisterNewDevice(pMouse)");
    if (IsFailure(result)) {
        return result;
    }
    result = RegisterOwnDevice(*this, CreateDevice<InputDeviceSDLTouchView>(this, &g_touchViewRect),
                               "zund_input_driver_sdl", 164, "RegisterNewDevice(pTouchView)");
    if (IsFailure(result)) {
        return result;
    }
    return 0;
}

Result InputDriver::Shutdown() {
    // Devices go first, then the listeners and SDL; the result reported is the one from the device
    // shutdown.
    const Result result = ShutdownDevices();
    if (eventListeners != nullptr) {
        eventListeners->eraseListener(OnControllerDeviceEvent, this);
    }
    SDL_QuitSubSystem(kInputSdlSubsystems);
    // The game devices are gone with the driver; their references name nothing until made again.
    for (DeviceReference* reference : {&GAME_DEVICE, &GAME_DEVICE_1, &GAME_DEVICE_2, &GAME_DEVICE_3, &GAME_DEVICE_4}) {
        *reference = DeviceReference{};
    }
    return result;
}

void OnControllerDeviceEvent(SDL_Event* event, void* user) {
    auto& driver = *static_cast<InputDriver*>(user);
    if (event->type == SDL_CONTROLLERDEVICEADDED) {
        // For an add event, which is the joystick index the controller opens in Initialize.
        auto* controller = CreateDevice<InputDeviceSDLController>(&driver, event->cdevice.which,
                                                                  g_controllerDeadZoneThreshold);
        if (controller == nullptr) {
            return;
        }
        const std::uint32_t before = driver.DeviceCount(DEVICE_TYPE_GAMECONTROLLER);
        // The result is ignored; an unchanged controller count is what frees the device.
        driver.RegisterNewDevice(controller, nullptr);
        if (driver.DeviceCount(DEVICE_TYPE_GAMECONTROLLER) == before) {
            DestroyDevice(controller); // memory ran out: not registered
        }
    } else if (event->type == SDL_CONTROLLERDEVICEREMOVED) {
        // An update lets the removed controller report itself detached, so the driver drops it.
        driver.Update();
    }
}

} // namespace zund::malvisto
