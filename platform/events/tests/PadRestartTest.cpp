/*
 * Checks that scripted pads survive SDL being shut down and started again within one run. The
 * source is told before SDL_Quit and after the new SDL_Init. The next polls must add both pads
 * again under instance ids not seen before, and pad 2's A button must still read as held.
 */
#include <gtest/gtest.h>

#include "platform/events/tests/ScriptedRun.h"

namespace zund::platform::events_test {
namespace {

using PadRestart = ScriptedRun;

// A program that restarts SDL sees its pads come back as controller-added events, under new instance
// ids, with the buttons still held.
TEST_F(PadRestart, PadsReturnAfterSdlRestart) {
    start("@0 plug 1\n@0 plug 2\n+20 press 2 a\n@100 quit");
    EXPECT_EQ(pollFrames(4), (std::vector<std::string>{"frame 0: added \"Morvane Tamselcon - controller1\"",
                                                       "frame 0: added \"Morvane Tamselcon - controller2\"",
                                                       "frame 2: button down a (1)"}));
    // Copied because closeAll clears the watcher's map; its keys are the instance ids from before
    // the restart.
    const auto idsBefore = watcher.controllers;
    ASSERT_EQ(idsBefore.size(), 2u);

    // Same order as the fixture's stopSdl: close the controllers, tell the source, quit SDL. The
    // source is told again only after SDL_Init succeeds.
    watcher.closeAll();
    source->beforeSdlQuit();
    SDL_Quit();
    ASSERT_EQ(SDL_Init(kSdlParts), 0) << SDL_GetError();
    source->afterSdlInit();

    // Frame numbers start again at 0 because each pollFrames call counts its own frames.
    EXPECT_EQ(pollFrames(10), (std::vector<std::string>{"frame 0: added \"Morvane Tamselcon - controller1\"",
                                                        "frame 0: added \"Morvane Tamselcon - controller2\"",
                                                        "frame 2: quit"}));
    ASSERT_EQ(watcher.controllers.size(), 2u);
    for (const auto& [id, controller] : watcher.controllers) {
        EXPECT_EQ(idsBefore.count(id), 0u) << "instance id " << id << " was used before the restart";
        const std::string name = SDL_JoystickName(SDL_GameControllerGetJoystick(controller));
        const bool second = name == "Morvane Tamselcon - controller2";
        // Pad 2 had A pressed at 20 ms and never released, so it must read 1 after the restart;
        // pad 1 must read 0.
        EXPECT_EQ(SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_A), second ? 1 : 0);
    }
}

} // namespace
} // namespace zund::platform::events_test
