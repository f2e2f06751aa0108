/*
 * Opens game controllers and runs the raw lag probe's frame loop. `controllers_` holds one open
 * handle per joystick instance id; `open`, the removal case in `frame` and `closeControllers` all
 * edit it. The expected order is `startSdl`, then `openPresentPads`, then `run`. Each frame
 * darkens both LEDs, drains every pending event, presents the frame, lights LED 1 once the
 * presenter has handed it over, and then calls the presenter's `finish`.
 */
#include "diagnostics/lagprobe/RawLagProbe.h"

#include "platform/events/EventSource.h"

namespace zund::diag {

RawLagProbe::RawLagProbe(platform::EventSource& events, BoardLeds& leds) : events_(events), leds_(leds) {}

RawLagProbe::~RawLagProbe() { closeControllers(); }

void RawLagProbe::startSdl() {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    events_.afterSdlInit();
}

void RawLagProbe::openPresentPads() {
    // The count is read again on each pass, and joysticks that SDL does not map as game
    // controllers are skipped.
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (SDL_IsGameController(index) == SDL_TRUE) open(index);
    }
}

// A pad open at start is announced once more by SDL: the newer handle replaces the entry, and the older
// one is closed so that SDL's count of users stays one per entry.
void RawLagProbe::open(int32_t deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    // `operator[]` inserts a null entry for an id not seen before, so a non-null entry means this
    // pad was already open.
    SDL_GameController*& entry = controllers_[id];
    if (entry != nullptr) SDL_GameControllerClose(entry);
    entry = controller;
}

void RawLagProbe::closeControllers() {
    for (const auto& [id, controller] : controllers_) SDL_GameControllerClose(controller);
    controllers_.clear();
}

bool RawLagProbe::frame(LagFramePresenter& presenter) {
    // Darkening here, before the events are read, keeps a press's LEDs lit for exactly one frame.
    leds_.SwitchLED(0, false);
    leds_.SwitchLED(1, false);
    bool pressed = false;
    SDL_Event event;
    while (events_.poll(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT:
            closeControllers();
            return false;
        case SDL_CONTROLLERBUTTONDOWN:
            // In SDL's numbering A, B, X and Y come first, so any later button (BACK, START, the
            // d-pad and others) ends the loop.
            if (event.cbutton.button > SDL_CONTROLLER_BUTTON_Y) {
                closeControllers();
                return false;
            }
            leds_.SwitchLED(0, true);
            leds_.SwitchLED(1, false);
            // Several presses in one frame still give only one white frame.
            pressed = true;
            break;
        case SDL_CONTROLLERDEVICEADDED:
            open(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            // For a removal, `which` is the instance id, so it matches the map's keys directly;
            // for an addition it is a device index.
            const auto found = controllers_.find(event.cdevice.which);
            if (found != controllers_.end()) {
                SDL_GameControllerClose(found->second);
                controllers_.erase(found);
            }
            break;
        }
        default:
            break;
        }
    }
    presenter.present(pressed);
    // LED 1 lights between the present and `finish`, so it marks the hand-over to the display
    // rather than the GPU's completion.
    if (pressed) leds_.SwitchLED(1, true);
    presenter.finish();
    return true;
}

int RawLagProbe::run(LagFramePresenter& presenter) {
    // The body is empty because all the work, including closing the pads, happens inside `frame`.
    while (frame(presenter)) {
    }
    return 0;
}

} // namespace zund::diag
