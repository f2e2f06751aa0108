// Jiffies, delayed work and short sleeps. Time moves only when the test advances it; work that falls due
// runs on the work queue's own thread, as in the kernel, while the test's thread waits for it.
#include <condition_variable>
#include <map>
#include <thread>

#include "platform/kernel/KernelStandIn.h"
#include "platform/kernel/StandInParts.h"
#include "platform/kernel/include/linux/delay.h"
#include "platform/kernel/include/linux/workqueue.h"

namespace platform::kernel {
namespace {

// One per delayed_work address, made by kernel_standin_init_delayed_work and dropped at endLoad.
struct WorkRecord {
    bool pending = false;
    bool running = false;
    unsigned long due = 0;
    unsigned long long queued = 0; // orders works due at the same jiffy
};

std::map<const struct delayed_work*, WorkRecord> works;
unsigned long currentJiffies = 0;
// Grows with each schedule; only resetTime sets it back.
unsigned long long queuedCount = 0;

std::thread workThread;
std::condition_variable workHanded;
std::condition_variable workDone;
// The hand-over slot: advanceJiffies sets it, and the work thread clears it once the function has
// returned.
struct delayed_work* handedWork = nullptr;
bool workThreadStopping = false;

// Holds the state lock except while a work function runs, so that function may schedule or cancel
// work. A stop request is checked first and wins over a handed work.
void runWorkQueue() {
    std::unique_lock lock(internal::stateLock());
    for (;;) {
        workHanded.wait(lock, [] { return handedWork != nullptr || workThreadStopping; });
        if (workThreadStopping) return;
        struct delayed_work* work = handedWork;
        lock.unlock();
        work->work.func(&work->work);
        lock.lock();
        // running is cleared only after the function returns, which is what
        // cancel_delayed_work_sync waits for.
        works[work].running = false;
        handedWork = nullptr;
        workDone.notify_all();
    }
}

// The earliest pending work due by `until`.
struct delayed_work* nextDueWork(unsigned long until) {
    // Earliest due wins, then earliest queued. For example, with A due 5 queued 2, B due 5 queued
    // 1 and C due 3, until 4 gives C; with until 5 it gives C, then B, then A.
    const struct delayed_work* next = nullptr;
    const WorkRecord* nextRecord = nullptr;
    for (const auto& [work, record] : works) {
        if (!record.pending || record.due > until) continue;
        if (nextRecord == nullptr || record.due < nextRecord->due ||
            (record.due == nextRecord->due && record.queued < nextRecord->queued)) {
            next = work;
            nextRecord = &record;
        }
    }
    return const_cast<struct delayed_work*>(next);
}

void workLeaks(std::vector<std::string>& report) {
    std::lock_guard lock(internal::stateLock());
    for (const auto& [work, record] : works) {
        if (record.pending)
            report.push_back("delayed work pending, due at jiffy " + std::to_string(record.due));
    }
}

void forgetWorks() {
    std::lock_guard lock(internal::stateLock());
    works.clear();
}

void resetTime() {
    std::lock_guard lock(internal::stateLock());
    currentJiffies = 0;
    queuedCount = 0;
}

} // namespace

namespace internal {

// Jiffies and the queue counter survive loads; only resetSettings sets them to 0.
const Part workPart = {workLeaks, forgetWorks, [] {}, resetTime};

void startWorkQueue() {
    std::lock_guard lock(stateLock());
    workThreadStopping = false;
    // A thread left joinable from an earlier start must be joined by stopWorkQueue first, or the
    // assignment ends the program.
    workThread = std::thread(runWorkQueue);
}

void stopWorkQueue() {
    {
        std::lock_guard lock(stateLock());
        // Set under the lock so the waiting thread's predicate sees it.
        workThreadStopping = true;
    }
    workHanded.notify_all();
    if (workThread.joinable()) workThread.join();
}

} // namespace internal

unsigned long jiffies() {
    std::lock_guard lock(internal::stateLock());
    return currentJiffies;
}

// Each due work runs alone, in due order, with the clock at its due time, so work it schedules
// counts from there. For example, from 0, advancing 10 with work due 4 that reschedules with delay
// 3 runs it again at 7, and the clock then ends at 10.
void advanceJiffies(unsigned long count) {
    std::unique_lock lock(internal::stateLock());
    const unsigned long until = currentJiffies + count;
    while (struct delayed_work* work = nextDueWork(until)) {
        WorkRecord& record = works[work];
        if (record.due > currentJiffies) currentJiffies = record.due;
        record.pending = false;
        record.running = true;
        // With no thread, the work is left no longer pending and the remaining due works are not
        // run.
        if (!workThread.joinable()) {
            internal::fault("delayed work due while no module is loaded");
            break;
        }
        handedWork = work;
        workHanded.notify_all();
        // Blocks the test's thread, releasing the lock, until the work thread clears handedWork.
        workDone.wait(lock, [] { return handedWork == nullptr; });
    }
    currentJiffies = until;
}

} // namespace platform::kernel

extern "C" void kernel_standin_init_delayed_work(struct delayed_work* dwork, work_func_t func) {
    using namespace platform::kernel;
    std::lock_guard lock(internal::stateLock());
    WorkRecord& record = works[dwork];
    // Re-initialising a pending or running work is a fault, but the function is still replaced.
    if (record.pending || record.running) internal::fault("INIT_DELAYED_WORK of a pending or running work");
    dwork->work.func = func;
}

extern "C" int schedule_delayed_work(struct delayed_work* dwork, unsigned long delay) {
    using namespace platform::kernel;
    std::lock_guard lock(internal::stateLock());
    const auto found = works.find(dwork);
    if (found == works.end() || dwork->work.func == nullptr) {
        internal::fault("schedule_delayed_work of a work never initialised");
        return 0;
    }
    WorkRecord& record = found->second;
    // An already pending work keeps its due time, and 0 is returned.
    if (record.pending) return 0;
    record.pending = true;
    record.due = currentJiffies + delay;
    record.queued = ++queuedCount;
    return 1;
}

extern "C" int cancel_delayed_work_sync(struct delayed_work* dwork) {
    using namespace platform::kernel;
    std::unique_lock lock(internal::stateLock());
    const auto found = works.find(dwork);
    if (found == works.end()) {
        internal::fault("cancel_delayed_work_sync of a work never initialised");
        return 0;
    }
    if (found->second.running) {
        // Called from the work thread itself; waiting there could never end, so this is only a
        // fault.
        if (std::this_thread::get_id() == workThread.get_id()) {
            internal::fault("cancel_delayed_work_sync from the work itself (it would wait for ever)");
        } else {
            // Waits until the work thread clears running.
            workDone.wait(lock, [dwork] { return !works[dwork].running; });
        }
    }
    WorkRecord& record = works[dwork];
    const bool wasPending = record.pending;
    record.pending = false;
    // 1 only when a pending work was cancelled; a work that had already run gives 0.
    return wasPending ? 1 : 0;
}

extern "C" void usleep_range(unsigned long min, unsigned long max) {
    using namespace platform::kernel;
    internal::sleepingCall("usleep_range", std::to_string(min) + " " + std::to_string(max));
    // No time passes; the call is only journalled and checked.
    if (min > max) internal::fault("usleep_range with min above max");
}
