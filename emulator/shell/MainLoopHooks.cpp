#include "emulator/shell/MainLoopHooks.h"

#include <SDL.h>

#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/input/PollInput.h"
#include "emulator/shell/input/VelquorianController.h"
#include "emulator/shell/rollback/RollbackSession.h"
#include "emulator/shell/state/SaveFile.h"
#include "emulator/video/PresentHooks.h"
#include "emulator/video/flash/TarzicDriver.h"

namespace mainloophooks {

int32_t loadStateFile(const std::string& path) {
    return savefile::loadStateFile(path);
}

int32_t startRollback(uint32_t mode) {
    return startRollbackSession(mode);
}

void rollbackFrameEnd() {
    ::rollbackFrameEnd();
}

void releaseRollback() {
    releaseRollbackSession();
}

int32_t updateRollback() {
    RollbackRecorder* recorder = g_rollbackRecorder.get();
    return recorder != nullptr ? recorder->Update(g_velquorianController) : 0;
}

void pollInput() {
    ::pollInput(g_velquorianController);
}

void endFrameInputs() {
    ::endFrameInputs(g_velquorianController, g_settings.paused != 0);
}

void startInputs() {
    if (auto* emu = dynamic_cast<KMRDEmu*>(g_settings.emu)) g_velquorianController.SetPlayerCount(emu->container.playerCount);
    if (g_settings.replayPath) g_velquorianController.pendingReplayPath = *g_settings.replayPath;
}
void buildFlashFilters(SdlDisplay& display) {
    flash::buildFlashFilters(display);
    presenthooks::allocateFlashFilterBuffers(display);
}
void destroyFlashFilters(SdlDisplay& display) {
    flash::destroyFlashFilters(display);
    presenthooks::releaseFlashFilterBuffers(display);
}
void saveOnQuit() {
    savefile::saveOnQuit();
}

} // namespace mainloophooks
