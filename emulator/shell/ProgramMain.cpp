/*
 * Runs the whole program in a fixed order: allocator, start-up thread affinity, logging level,
 * argument table, controller, process start-up, the frame loop, teardown.
 */
#include "emulator/shell/ProgramMain.h"

#include <SDL.h>

#include "base/Allocator.h"
#include "base/MallocAllocator.h"
#include "emulator/apu/ThreadAffinity.h"
#include "emulator/shell/ArgumentTable.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/Startup.h"
#include "emulator/shell/input/VelquorianController.h"

int runEmulatorProgram(int argc, char** argv) {
    zund::g_globalAllocator = &zund::StaticMallocAllocator();
    KMRD::setThreadAffinity(2);  // CPU 1 during start-up
    SDL_LogSetAllPriority(SDL_LOG_PRIORITY_WARN);
    beginArguments(argc, argv);
    g_settings.controller = &g_velquorianController;
    g_settings.exitStatus = initEmulatorProcess();
    if (g_settings.exitStatus == 0) runMainLoop();
    // Teardown runs even when start-up failed, and the returned status is whatever start-up or the
    // loop left.
    teardownEmulator();
    return g_settings.exitStatus;
}
