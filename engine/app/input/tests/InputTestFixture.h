#pragma once

#include "engine/app/EventListenerMap.h"
#include "engine/app/input/InputDriver.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace input_test {

// A started input driver over SDL's offscreen video (for the key map) and events, as the program's
// singleton. Standard output of the driver's start is kept in startOutput.
struct InputDriver : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        ::testing::internal::CaptureStdout();
        const zund::Result started = driver.Initialize(&listeners);
        startOutput = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(started, 0u) << startOutput;
        zund::malvisto::InputDriver::SetSingleton(&driver);
    }
    void TearDown() override {
        for (SDL_Joystick* joystick : joysticks) {
            SDL_JoystickClose(joystick);
        }
        ::testing::internal::CaptureStdout();
        driver.Shutdown();
        ::testing::internal::GetCapturedStdout();
        zund::malvisto::InputDriver::SetSingleton(nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // A virtual game controller with the given name; returns its joystick, opened for setting values.
    SDL_Joystick* AttachController(const char* name, bool gameController = true) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = gameController ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << SDL_GetError();
        joysticks.push_back(joystick);
        return joystick;
    }
    void DetachController(SDL_Joystick* joystick) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
                break;
            }
        }
    }

    // Pumps events and updates the driver once, as a frame does.
    std::string Frame() {
        ::testing::internal::CaptureStdout();
        dwen::PumpSdlEvents(listeners);
        driver.Update();
        return ::testing::internal::GetCapturedStdout();
    }

    dwen::EventListenerMap listeners;
    zund::malvisto::InputDriver driver;
    std::string startOutput;
    std::vector<SDL_Joystick*> joysticks;
};

} // namespace input_test
