// The boot key combination: START and BACK held on the first pad, then A, B and a push up within five
// seconds open the production test menu.
#include <SDL.h>
#include <cstring>

#include "base/PadNames.h"
#include "mcp/StateMachine.h"

namespace zund::tamsel {
namespace {

// A pad counts as the first pad only when the name it reports equals this entry.
constexpr const char* kFirstPadName = kPadNames[0];
constexpr auto kPadSearchTime = std::chrono::milliseconds(250);
constexpr auto kComboWindow = std::chrono::seconds(5);
constexpr auto kComboSamplePeriod = std::chrono::milliseconds(1);
// SDL reports stick axes from -32768 to 32767, with negative Y meaning up, so this needs about
// half the travel upward.
constexpr Sint16 kStickUpThreshold = -16384;

bool isFirstPad(const char* name) {
    return name != nullptr && std::strcmp(name, kFirstPadName) == 0;
}

bool pressed(SDL_GameController* pad, int button) {
    return SDL_GameControllerGetButton(pad, SDL_GameControllerButton(button)) == 1;
}

} // namespace

// Looks at already enumerated joysticks first, then watches hot-plug events for 250 ms; the caller
// must close the returned controller.
SDL_GameController* openFirstPad() {
    const auto searchEnd = std::chrono::steady_clock::now() + kPadSearchTime;
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (isFirstPad(SDL_JoystickNameForIndex(index))) return SDL_GameControllerOpen(index);
    }
    while (std::chrono::steady_clock::now() < searchEnd) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_CONTROLLERDEVICEADDED) {
                // The added device is opened to read its name before it is matched.
                SDL_GameController* added = SDL_GameControllerOpen(event.cdevice.which);
                if (added != nullptr && isFirstPad(SDL_JoystickName(SDL_GameControllerGetJoystick(added))))
                    return SDL_GameControllerOpen(event.cdevice.which);
            } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
                // Removed devices are closed by instance ID.
                SDL_GameControllerClose(SDL_GameControllerFromInstanceID(event.cdevice.which));
            }
        }
        // The short sleep keeps the search loop from spinning while no events are queued.
        SDL_Delay(1);
    }
    return nullptr;
}

int32_t StateMachine::bootKeyCheck() {
    SDL_GameController* pad = openFirstPad();
    // Having no pad gives the same 2 as a pad without START and BACK held; only both held gives 3.
    if (pad == nullptr) return 2;
    // The buttons are sampled once, so the controller state must be refreshed first.
    SDL_GameControllerUpdate();
    const bool held = pressed(pad, SDL_CONTROLLER_BUTTON_START) && pressed(pad, SDL_CONTROLLER_BUTTON_BACK);
    SDL_GameControllerClose(pad);
    return held ? 3 : 2;
}

int32_t StateMachine::testMenuCombo() {
    mcp_.errorImage = mcp_.settings.errorUnknown;
    SDL_GameController* pad = openFirstPad();
    if (pad == nullptr) return 0;
    platform_.serialMarker.write("TAMSEL startup screen\n");

    // The deadline is in the same units as now(), since the loop compares the two.
    const int64_t deadline = now() + scaled(kComboWindow).count();
    // 4 means the window ran out without the combination; 0 was returned earlier when no pad was
    // found.
    int32_t outcome = 4;
    while (now() < deadline) {
        SDL_GameControllerUpdate();
        // Button 12 as the pads are mapped, with either stick pushed up as the alternative.
        const bool direction =
            pressed(pad, 12) ||
            SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY) < kStickUpThreshold ||
            SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY) < kStickUpThreshold;
        // The direction, A and B must all be held in the same sample; samples are about 1 ms
        // apart.
        if (direction && pressed(pad, SDL_CONTROLLER_BUTTON_A) && pressed(pad, SDL_CONTROLLER_BUTTON_B)) {
            outcome = 3;
            break;
        }
        platform_.clock.sleepFor(kComboSamplePeriod);
    }
    SDL_GameControllerClose(pad);
    return outcome;
}

} // namespace zund::tamsel
