#pragma once

#include "engine/app/FrameLoop.h"

#include <string>
#include <vector>

namespace dwen::testing {

struct MainRun {
    int status = -1;
    std::string output; // everything the run wrote to standard output
    std::string userData; // the temporary --userdata folder (removed after the run)
};

// Runs dwenplayer::Main in this process with the given arguments (the program path is added in front and
// a fresh temporary --userdata behind, unless withUserData is false), with the frame hook installed for
// the run. Standard output is captured.
MainRun RunMain(const std::vector<std::string>& arguments, dwenplayer::FrameHook hook = {},
                bool withUserData = true);

// Pushes an SDL_QUIT event, as a window system or SIGTERM would.
void PushQuit();

} // namespace dwen::testing
