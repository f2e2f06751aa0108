#pragma once

#include "base/PadNames.h"
#include "engine/app/input/InputDriverBase.h"

namespace zund::malvisto {

inline constexpr Result kResultInputSubsystemFailed = 0x80150000;
// SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS.
inline constexpr std::uint32_t kInputSdlSubsystems = 0x6200;

// The console's two controller ports always get ids 0 and 1.
inline constexpr const char* kControllerPortNames[] = {kPadNames[0], kPadNames[1]};
inline constexpr std::uint32_t kFirstOtherControllerId = 2;

// The process's input driver: SDL controller support and mappings, the keyboard, mouse and touch view,
// controllers following hot-plug events.
class InputDriver final : public InputDriverBase {
public:
    ~InputDriver() override;

    static InputDriver* GetSingleton();
    static void SetSingleton(InputDriver* driver);

    // A controller named as a console port gets that port's id, any other the smallest free id from 2.
    std::uint32_t ChooseDeviceId(const InputDevice& device) override;

    Result Initialize(dwen::EventListenerMap* listeners);
    // Shuts the devices down, removes the hot-plug listener and stops SDL's controller support.
    Result Shutdown();
};

// SDL_CONTROLLERDEVICEADDED registers a controller; SDL_CONTROLLERDEVICEREMOVED runs a full update at once,
// which removes the controller that reports detached.
void OnControllerDeviceEvent(SDL_Event* event, void* driver);

} // namespace zund::malvisto
