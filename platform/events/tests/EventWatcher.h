#pragma once
// What a program sees of a scripted run, as lines: the pad, key and quit events, with the state the pad
// reads at a button event. The watcher opens controllers as they are added, as the test programs do.
#include <SDL.h>
#include <cstdio>
#include <map>
#include <string>

namespace zund::platform::events_test {

class EventWatcher {
public:
    ~EventWatcher() { closeAll(); }

    // The line for one event; empty for events the programs leave alone (window, joystick...).
    std::string describe(const SDL_Event& event) {
        char line[200];
        switch (event.type) {
        case SDL_QUIT:
            return "quit";
        case SDL_CONTROLLERDEVICEADDED: {
            SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
            if (controller == nullptr) return "added, not opened";
            SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
            lastAddedId = SDL_JoystickInstanceID(joystick);
            controllers[lastAddedId] = controller;
            std::snprintf(line, sizeof line, "added \"%s\"", SDL_JoystickName(joystick));
            return line;
        }
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto found = controllers.find(event.cdevice.which); found != controllers.end()) {
                SDL_GameControllerClose(found->second);
                controllers.erase(found);
            }
            return "removed";
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const auto button = SDL_GameControllerButton(event.cbutton.button);
            auto found = controllers.find(event.cbutton.which);
            const int state =
                found == controllers.end() ? -1 : SDL_GameControllerGetButton(found->second, button);
            std::snprintf(line, sizeof line, "button %s %s (%d)",
                          event.type == SDL_CONTROLLERBUTTONDOWN ? "down" : "up",
                          SDL_GameControllerGetStringForButton(button), state);
            return line;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            std::snprintf(line, sizeof line, "key %s 0x%08x", event.type == SDL_KEYDOWN ? "down" : "up",
                          unsigned(event.key.keysym.sym));
            return line;
        default:
            return {};
        }
    }

    void closeAll() {
        for (auto& [id, controller] : controllers) SDL_GameControllerClose(controller);
        controllers.clear();
    }

    std::map<SDL_JoystickID, SDL_GameController*> controllers;
    SDL_JoystickID lastAddedId = -1;
};

} // namespace zund::platform::events_test
