/*
 * Runs load programs until told to stop: after opening a window it starts a thread that waits for
 * events, then starts three loads, each in its own process group, and waits for that thread to
 * end. The thread ends on a quit, on Escape, on A from a pad with a slot, or on a failed wait.
 * Only A sets kill_, so only then are the started groups stopped before the window closes. The
 * event thread writes stop_ and kill_, and main reads kill_ after the join.
 */
#include "factory/high-loading-test/LoadLauncher.h"

#include <SDL.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "factory/common/ChildProcess.h"
#include "platform/events/EventSource.h"
#include "platform/paths/DevicePath.h"

namespace zund::factory {
namespace {

// The loads in the order they start and stop.
struct Load {
    const char* program;
    std::vector<std::string> arguments;
};
const Load kLoads[] = {
    {"/opt/test/bin/hallvex-ftm-audio-test", {}},
    // Four CPU workers and four memory workers of 50 MB each.
    {"/opt/test/bin/hallvex-ftm-stress-test", {"--cpu", "4", "-m", "4", "--vm-bytes", "50M"}},
    {"/opt/test/bin/gfxprobe", {}},
};
// How long killProcessGroup may take for each group before that group is reported as not ended.
constexpr auto kReapLimit = std::chrono::seconds(5);
// The status of a set-up failure (a result of -1).
constexpr int kSetUpFailedStatus = 255;

} // namespace

LoadLauncher::LoadLauncher(platform::EventSource& events) : events_(events), window_(events) {}

int LoadLauncher::main() {
    const WindowRequest request{" Hallvex Test", 0, 0, stdout, "error: failed SDL_Init - %s\n"};
    // A window that cannot be opened ends with 255 before any load starts.
    if (!window_.open(request)) {
        std::printf("SDL init failed!\n");
        window_.close();
        return kSetUpFailedStatus;
    }
    std::thread eventThread;
    try {
        eventThread = std::thread([this] { waitForEvents(); });
    } catch (const std::system_error&) {
        std::printf("Init button error.\n");
        window_.close();
        return kSetUpFailedStatus;
    }
    startLoads();
    // This returns only once waitForEvents does.
    eventThread.join();
    if (kill_) stopLoads();
    window_.close();
    std::printf("Exit EMC Test\n\n");
    return 0;
}

void LoadLauncher::waitForEvents() {
    while (!stop_) {
        SDL_Event event;
        // A failed wait ends the thread without setting kill_, which leaves the loads running.
        if (events_.wait(&event) == 0) return;
        switch (event.type) {
        case SDL_QUIT:
            stop_ = true;
            break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_ESCAPE) stop_ = true;
            break;
        case SDL_CONTROLLERDEVICEADDED:
            slots_.add(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            slots_.remove(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            // A pressed on a device with no slot is ignored.
            if (event.cbutton.button == SDL_CONTROLLER_BUTTON_A && slots_.slotOf(event.cbutton.which) >= 0) {
                std::printf("button-a down...\n");
                std::fflush(stdout);
                kill_ = true;
                stop_ = true;
            }
            break;
        default:
            break;
        }
    }
}

// Each load in a process group of its own, so that stopping it reaches whatever it started and nothing
// else. A load that cannot be started leaves the others running.
void LoadLauncher::startLoads() {
    for (const Load& load : kLoads) {
        char path[128];
        // A load whose device path cannot be formed is skipped.
        if (!platform::devicePath(path, load.program)) continue;
        const pid_t group = startChild(
            {path, load.arguments, ProgramLookup::path, ProcessGroup::own, {}, ErrorOutput::inherited});
        // A negative group means the start failed, and errno gives the reason.
        if (group < 0) {
            std::fprintf(stderr, "error: failed starting %s - %s\n", path, std::strerror(errno));
            continue;
        }
        loads_.push_back(group);
    }
}

void LoadLauncher::stopLoads() {
    for (const pid_t group : loads_) {
        std::printf("bash pid = %d \n", group);
        // Each group gets up to kReapLimit; one still running after that is reported, and the
        // remaining groups are still stopped.
        if (!killProcessGroup(group, kReapLimit)) {
            std::fprintf(stderr, "error: process %d did not end\n", group);
        }
    }
}

} // namespace zund::factory
