/*
 * Hooks that pass the main loop's per-frame and start-up steps on to the save-file, rollback,
 * input-poll and flash-filter code, each using the global controller and settings. They hold no
 * state of their own.
 */
#include "emulator/shell/MainLoopHooks.h"

#include <SDL.h>

#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/ShellUtilities.h"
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

// Returns 0 when no recorder exists, so a run without rollback never fails here.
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

int32_t startInputs() {
    // The player count is passed on only when the emulator object is a KMRDEmu; another emulator
    // object skips this step.
    if (auto* emu = dynamic_cast<KMRDEmu*>(g_settings.emu)) g_velquorianController.SetPlayerCount(emu->container.playerCount);
    if (!g_settings.replayPath) return 0;
    // Loaded now rather than at the first poll: a log that cannot play ends the run before any frame, as a
    // state file that cannot load does (and, like it, not with -re).
    std::string reason;
    if (loadInputsFile(g_velquorianController, *g_settings.replayPath, &reason)) return 0;
    // With playAllInTurn, a log that fails to load is kept in pendingReplayPath and the run goes
    // on; otherwise the reason is logged and kLoadFailed ends the run.
    if (g_settings.playAllInTurn) {
        g_velquorianController.pendingReplayPath = *g_settings.replayPath;
        return 0;
    }
    logMessage("Replay %s: %s\n", g_settings.replayPath->c_str(), reason.c_str());
    return savefile::kLoadFailed;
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
