#include "emulator/shell/QuitDeadline.h"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "emulator/cpu/FrameWatch.h"
#include "emulator/shell/BatteryRamWriter.h"
#include "emulator/shell/ShellUtilities.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGQUIT};
// While a quit is pending and no frame runs, the waiter looks this often for one that starts.
constexpr std::chrono::milliseconds kFrameLook{10};

struct QuitWaiter {
    int signals = -1;  // counts quit signals; the handler only writes it
    int wake = -1;     // a quit asked for by the input poll
    std::mutex mutex;  // `open` against SDL's teardown
    bool open = false;
    std::atomic<int64_t> requestedAt{0};  // steady clock of the first quit request; 0 while none
};

QuitWaiter waiter;

void onQuitSignal(int) {
    const int saved = errno;
    (void)eventfd_write(waiter.signals, 1);
    errno = saved;
}

int64_t nowTicks() { return Clock::now().time_since_epoch().count(); }

void arm() {
    int64_t none = 0;
    waiter.requestedAt.compare_exchange_strong(none, nowTicks());
}

void pushQuitEvent() {
    std::lock_guard lock(waiter.mutex);
    if (!waiter.open) return;
    SDL_Event event{};
    event.type = SDL_QUIT;
    (void)SDL_PushEvent(&event);
}

// The frame has not ended: the main thread is not waited for, and nothing it holds is touched but the
// battery-save writer's copy of the last completed frame.
[[noreturn]] void expire() {
    finishSramBackupFromLastCopy();
    logMessage("Quit: the frame did not end within %lld ms of the quit request; the battery save is written, "
               "the quit save and the screenshot are skipped\n",
               static_cast<long long>(zund::kQuitDeadline.count()));
    std::fflush(nullptr);
    _exit(zund::kQuitDeadlineExitStatus);
}

// Each frame running while a quit is pending gets zund::kQuitDeadline from the moment the waiter first
// sees it (at the request for the frame then running).
void waiterMain() {
    uint32_t watched = 0;
    Clock::time_point deadline{};
    for (;;) {
        int timeout = -1;
        if (waiter.requestedAt.load() != 0) {
            const uint32_t serial = KMRD::g_frameWatch.load(std::memory_order_acquire);
            const Clock::time_point now = Clock::now();
            if (!(serial & 1)) {
                timeout = int(kFrameLook.count());
            } else {
                if (serial != watched) {
                    watched = serial;
                    deadline = now + zund::kQuitDeadline;
                }
                if (now >= deadline) expire();
                timeout = int(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
            }
        }
        pollfd descriptors[2] = {{waiter.signals, POLLIN, 0}, {waiter.wake, POLLIN, 0}};
        if (poll(descriptors, 2, timeout) <= 0) continue;
        eventfd_t count;
        if (descriptors[0].revents & POLLIN && eventfd_read(waiter.signals, &count) == 0) {
            arm();
            pushQuitEvent();
        }
        if (descriptors[1].revents & POLLIN) (void)eventfd_read(waiter.wake, &count);
    }
}

}  // namespace

void openQuitRequests() {
    static std::once_flag started;
    std::call_once(started, [] {
        waiter.signals = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        waiter.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (waiter.signals < 0 || waiter.wake < 0) {
            logMessage("Quit: no waiter (%s); quit requests reach the program between frames only\n", std::strerror(errno));
            return;
        }
        std::thread(waiterMain).detach();
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : kQuitSignals) sigaction(signal, &action, nullptr);
    });
    std::lock_guard lock(waiter.mutex);
    waiter.open = true;
    waiter.requestedAt.store(0);
}

void closeQuitRequests() {
    std::lock_guard lock(waiter.mutex);
    waiter.open = false;
    waiter.requestedAt.store(0);
}

void armQuitDeadline() {
    arm();
    if (waiter.wake >= 0) (void)eventfd_write(waiter.wake, 1);
}
