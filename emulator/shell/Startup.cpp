// initEmulatorProcess: start-up steps 1-10 of ravik-kmrd.
#include "emulator/shell/Startup.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sched.h>
#include <sys/resource.h>

#include <SDL.h>

#include "base/Framework.h"
#include "emulator/apu/AudioOutput.h"
#include "emulator/apu/ThreadAffinity.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/ArgumentTable.h"
#include "emulator/shell/BuildIdentifier.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/input/InputLog.h"
#include "emulator/shell/QuitDeadline.h"
#include "emulator/shell/RollbackOptions.h"
#include "emulator/shell/ShellUtilities.h"
#include "emulator/video/SdlDisplay.h"

// The one settings object the options write; resetStartupDefaults destroys and rebuilds it in
// place.
EmulatorSettings g_settings;

namespace {

// Video, game controllers and events; the audio unit opens audio itself.
constexpr Uint32 kSdlSubsystems = 0x6020;
constexpr uint32_t kStartupCpuMask = 2;  // CPU 1
constexpr uint32_t kRunningCpuMask = 8;  // CPU 3

// Filled by publishRollbackOptions and only then made visible through
// RollbackOptions::s_published.
RollbackOptions g_rollbackOptions;

} // namespace

const char* buildIdentifier() {
    return kBuildIdentifier;
}

bool versionRequested() {
    return optionFlag("--version", "Show version then exit");
}

int32_t readOptionsAndRom() {
    // Each step stops the chain at its first non-zero status; readRomImage dereferences romPath,
    // which resolveRomPath must have set when it returned 0.
    if (const int32_t status = declareOptions(); status != 0) return status;
    if (const int32_t status = resolveRomPath(); status != 0) return status;
    return readRomImage(*g_settings.romPath);
}

void publishRollbackOptions() {
    RollbackOptions& options = g_rollbackOptions;
    const EmulatorSettings& settings = g_settings;
    // A period of 0 in the settings means no request, so the current value (0xFFFFFFFF after
    // resetStartupDefaults) stays.
    if (settings.rollbackSnapshotPeriod != 0) options.snapshotPeriod = settings.rollbackSnapshotPeriod;
    options.requestedMode.store(settings.rollbackMode);
    if (settings.rollbackInputDirectory) options.inputDirectory = *settings.rollbackInputDirectory;
    if (settings.rollbackOutputDirectory) options.outputDirectory = *settings.rollbackOutputDirectory;
    // Appending is the default; the discard flag turns it off.
    options.append = !settings.rollbackDiscardData;
    // Stored last, so a thread that loads the published pointer finds every field already set.
    RollbackOptions::s_published.store(&options);
}

void setSchedulingPolicy(int32_t choice) {
    if (choice == 1 || choice == 2) {
        sched_param parameter{};
        // choice is passed as the policy number itself, and SCHED_RESET_ON_FORK makes children
        // start with the normal policy. Without the privilege the call fails and the policy stays
        // as it was.
        parameter.sched_priority = sched_get_priority_max(choice);
        (void)sched_setscheduler(0, choice | SCHED_RESET_ON_FORK, &parameter);
    } else if (choice == 3) {
        (void)setpriority(PRIO_PROCESS, 0, -20);
    }
}

int32_t initEmulatorProcess() {
    // --version prints and exits before the framework starts or any other option is read.
    if (versionRequested()) {
        std::puts(buildIdentifier());
        std::exit(0);
    }
    // A framework that does not start gives exit status -1.
    if (!zund::FrameworkStart(zund::kFrameworkTimeBase | zund::kFrameworkThreadStorage | zund::kFrameworkStartGuard))
        return -1;
    if (const int32_t status = readOptionsAndRom(); status != 0) return status;

    (void)SDL_Init(kSdlSubsystems);
    // The quit signals' handlers before they are unblocked, and the waiter before the main thread
    // moves to its CPU and priority: it must run while a frame spins.
    openQuitRequests();
    // The signals are unblocked only here, after openQuitRequests has set their handlers.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGQUIT);
    sigaddset(&signals, SIGINT);
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);

    // A missing window is only logged; start-up still goes on.
    if (!g_gamescreen.createWindowAndSemaphores(g_settings.schedulingChoice))
        logMessage("Couldn't create the window: %s\n", SDL_GetError());
    publishRollbackOptions();
    KMRD::setThreadAffinity(kRunningCpuMask);
    setSchedulingPolicy(g_settings.schedulingChoice);
    return 0;
}

// The ROM buffer is released while the settings still hold it. Destroying and rebuilding with
// placement new restores every default member initializer without needing an assignment operator.
void resetStartupDefaults() {
    releaseRomImage(g_settings.romImage);
    g_settings.~EmulatorSettings();
    new (&g_settings) EmulatorSettings();
    g_gamescreen.~gamescreen();
    new (&g_gamescreen) gamescreen();
    g_inputLog = InputLog();
    AudioOutput::s_output.volumePercent = 100;
    AudioOutput::s_noAudio = 0;
    KMRD::System::s_load.graphicsClockFactor = 1.0f;
    RollbackOptions::s_published.store(nullptr);
    g_rollbackOptions.requestedMode.store(0);
    // The same value publishRollbackOptions leaves in place when the settings' period is 0.
    g_rollbackOptions.snapshotPeriod = 0xFFFFFFFF;
    g_rollbackOptions.inputDirectory.clear();
    g_rollbackOptions.outputDirectory.clear();
    g_rollbackOptions.append = true;
}
