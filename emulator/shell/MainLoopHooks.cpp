#include "emulator/shell/MainLoopHooks.h"

#include <SDL.h>

#include "emulator/shell/MainLoop.h"
#include "emulator/shell/state/SaveFile.h"
#include "emulator/video/flash/TarzicDriver.h"

namespace mainloophooks {

namespace {
constexpr int32_t kRecordStartFailed = 3;
constexpr int32_t kReplayStartFailed = 4;
} // namespace

int32_t loadStateFile(const std::string& path) {
    return savefile::loadStateFile(path);
}

int32_t startRollback(uint32_t mode) {
    if (mode == 1) return kRecordStartFailed;
    if (mode == 2) return kReplayStartFailed;
    return 0;
}

int32_t updateRollback() {
    return 0;
}

void pollInput() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE)) requestQuit();
    }
}

void endFrameInputs() {}
void buildFlashFilters(SdlDisplay& display) {
    flash::buildFlashFilters(display);
}
void destroyFlashFilters(SdlDisplay& display) {
    flash::destroyFlashFilters(display);
}
void saveOnQuit() {
    savefile::saveOnQuit();
}

} // namespace mainloophooks
