// Checked mutexes: each is a real lock (the work queue's thread and the test's thread share them), and
// every take is checked against the locks the thread already holds.
#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <set>

#include "platform/kernel/KernelStandIn.h"
#include "platform/kernel/StandInParts.h"
#include "platform/kernel/include/linux/mutex.h"

namespace platform::kernel {
namespace {

// Created on the first lock or unlock of a struct mutex address and keyed by that address.
struct MutexRecord {
    std::string name;
    bool held = false;
};

std::map<const struct mutex*, std::unique_ptr<MutexRecord>> mutexRecords;
// Filled from every thread and cleared only when a load begins (beginLoad), so lockOrder still
// answers after the unload.
std::set<std::pair<std::string, std::string>> takenAfter; // (held, then taken)
std::condition_variable mutexReleased;
// Per thread, in the order taken; read without the state lock since only its own thread touches
// it.
thread_local std::vector<const struct mutex*> heldByThread;

std::string mutexName(const struct mutex* lock) {
    return lock->name != nullptr ? lock->name : "(unnamed mutex)";
}

MutexRecord& recordOf(const struct mutex* lock) {
    auto& record = mutexRecords[lock];
    if (!record) {
        record = std::make_unique<MutexRecord>();
        record->name = mutexName(lock);
    }
    return *record;
}

void mutexLeaks(std::vector<std::string>& report) {
    std::lock_guard lock(internal::stateLock());
    for (const auto& [address, record] : mutexRecords) {
        if (record->held) report.push_back("mutex " + record->name + " held");
    }
}

// The module's mutexes lie in its static data, unmapped after the unload.
void forgetMutexes() {
    std::lock_guard lock(internal::stateLock());
    mutexRecords.clear();
    // Clears only the calling thread's list.
    heldByThread.clear();
}

void forgetLockOrder() {
    std::lock_guard lock(internal::stateLock());
    takenAfter.clear();
}

} // namespace

namespace internal {

std::string heldMutexes() {
    std::string names;
    for (const struct mutex* lock : heldByThread) {
        if (!names.empty()) names += ", ";
        names += mutexName(lock);
    }
    return " [" + names + "]";
}

// endLoad forgets the mutexes and beginLoad forgets the lock order; nothing set by the test is
// kept.
const Part mutexPart = {mutexLeaks, forgetMutexes, forgetLockOrder, [] {}};

} // namespace internal

std::set<std::pair<std::string, std::string>> lockOrder() {
    std::lock_guard lock(internal::stateLock());
    return takenAfter;
}

} // namespace platform::kernel

extern "C" void mutex_lock(struct mutex* lock) {
    using namespace platform::kernel;
    internal::mightSleep("mutex_lock");
    const std::string name = mutexName(lock);
    // Checked before the state lock is taken, so the same thread taking its own mutex is reported
    // and does not block.
    if (std::find(heldByThread.begin(), heldByThread.end(), lock) != heldByThread.end()) {
        // Taking it would deadlock; the fault is the finding, the thread goes on.
        internal::fault("mutex_lock: " + name + " taken by the thread that holds it");
        return;
    }
    std::unique_lock state(internal::stateLock());
    for (const struct mutex* held : heldByThread) {
        const std::string heldName = mutexName(held);
        // For example, a thread that took B while holding A recorded (A, B). A thread holding B
        // that now takes A finds (A, B), faults, and records (B, A).
        if (takenAfter.count({name, heldName}) != 0) {
            internal::fault("mutex_lock: " + heldName + " then " + name + ", elsewhere " + name + " then " +
                            heldName);
        }
        takenAfter.insert({heldName, name});
    }
    MutexRecord& record = recordOf(lock);
    // The wait releases the state lock while another thread holds this mutex; mutex_unlock wakes
    // it.
    mutexReleased.wait(state, [&record] { return !record.held; });
    record.held = true;
    heldByThread.push_back(lock);
}

extern "C" void mutex_unlock(struct mutex* lock) {
    using namespace platform::kernel;
    const auto held = std::find(heldByThread.begin(), heldByThread.end(), lock);
    if (held == heldByThread.end()) {
        internal::fault("mutex_unlock: " + mutexName(lock) + " not held by this thread");
        return;
    }
    // Removed wherever it sits, so unlocks need not mirror the order of the locks.
    heldByThread.erase(held);
    {
        std::lock_guard state(internal::stateLock());
        recordOf(lock).held = false;
    }
    // All waiters share one condition variable across mutexes, so all are woken and each rechecks
    // its own record.
    mutexReleased.notify_all();
}
