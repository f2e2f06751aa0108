/*
 * Runs the battery-save writer: the emulation thread produces copies and one writer thread
 * consumes them, and both share the WriterState `s` under its mutex. notifySramWriter runs once
 * per frame. It counts idle frames and frames since the last backup, copies cartridge RAM into
 * sramSnapshotBuffer, and signals the auto-reset event once a change has stayed idle long enough.
 * The thread's serviceWake checks the same conditions again, copies the snapshot into
 * sramWriteBuffer and writes it with the mutex released, so the emulation thread can take a new
 * snapshot during the write. startSramBackup creates the thread, and stopSramBackup joins it after
 * a last wake.
 */
#include "emulator/shell/BatteryRamWriter.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "base/concurrency/Event.h"
#include "base/concurrency/Thread.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/BatterySaveFile.h"
#include "emulator/shell/KMRDEmu.h"
#include "emulator/shell/RollbackOptions.h"
#include "emulator/shell/ShellUtilities.h"

namespace {

// The static_assert ensures that a cartridge RAM of the console's full capacity fits in either
// buffer.
constexpr size_t kSramBufferBytes = 0x70000;
constexpr int32_t kWriterPriorityLevel = 16;
static_assert(KMRD::System::kCartridgeRamCapacity <= kSramBufferBytes);

// The emulation thread fills the snapshot buffer under the mutex. The write buffer is used only by
// serviceWake, outside the mutex, which is why serviceWake copies one into the other before it
// unlocks.
alignas(64) uint8_t sramSnapshotBuffer[kSramBufferBytes];
alignas(64) uint8_t sramWriteBuffer[kSramBufferBytes];

// Everything below `mutex` (sramFileMutex) is guarded by it, as are the record's writer counters.
struct WriterState {
    std::mutex mutex;
    std::condition_variable idle;          // a write finished or a wake was handled
    KMRD::System* system = nullptr;
    uint16_t title = 0;
    SramBackupOptions options;
    uint8_t sramModified = 0;
    uint8_t sramSnapshotTaken = 0;
    uint16_t idleThreshold = kSramIdleThreshold;
    uint16_t minBackupInterval = 0;
    uint8_t sramWriteRequest = 0;
    bool stopping = false;                 // Unload: a pending change is written without idle frames
    bool lastWriteFailed = false;          // the retry waits kSramRetryInterval frames; logged once
    bool wakePending = false;
    bool writing = false;
    uint32_t attempts = 0;

    // Several signals sent before the thread wakes collapse into one wake. That is enough because
    // serviceWake reads the current counters rather than a queue.
    zund::concurrency::Event event;        // sramBackupEvent, auto-reset
    zund::concurrency::Thread* thread = nullptr;
    // This is set to 0 before the stop signal, so the loop's check after serviceWake ends the
    // thread.
    std::atomic<uint32_t> running{0};
};

WriterState s;

void copyRamLocked(const KMRD::System& sys) {
    if (sys.cartridgeRam != nullptr) std::memcpy(sramSnapshotBuffer, sys.cartridgeRam, sys.cartridgeRamSize);
}

// Marking the snapshot as current stops notifySramWriter from copying it again on every later idle
// frame.
void copyLocked() {
    copyRamLocked(*s.system);
    s.sramSnapshotTaken = 1;
}

// wakePending lets waitForSramWriterIdle tell a wake that was signalled but not yet serviced apart
// from an idle writer.
void signalLocked() {
    if (s.thread == nullptr) return;
    s.wakePending = true;
    s.event.Signal();
}

// One wake of the writer: takes the copy when a write is due and writes it outside the mutex.
void serviceWake() {
    std::unique_lock lock(s.mutex);
    s.wakePending = false;
    KMRD::System& sys = *s.system;
    // During a stop, both the idle wait and the retry delay are skipped, so a pending change goes
    // out at once.
    const bool idleEnough = sys.idleFrames >= s.idleThreshold || s.stopping;
    const bool retryDue = !s.lastWriteFailed || s.stopping || sys.framesSinceBackup >= kSramRetryInterval;
    // An explicit request is written whatever the counters say. Otherwise, with threshold 5,
    // interval 0 and a failed previous write, a change needs 5 idle frames and 60 frames since the
    // last attempt.
    const bool due = s.sramWriteRequest != 0 ||
                     (sys.sramChanged != 0 && idleEnough && sys.framesSinceBackup >= s.minBackupInterval && retryDue);
    if (!due || !s.options.path) {
        s.idle.notify_all();
        return;
    }
    // The counters are cleared before the write, so frames that pass during it count toward the
    // next write. Setting sramSnapshotTaken to 0 makes the next idle stretch take a fresh copy.
    s.sramSnapshotTaken = 0;
    sys.framesSinceBackup = 0;
    sys.sramChanged = 0;
    s.sramWriteRequest = 0;
    const uint32_t size = sys.cartridgeRamSize;
    // Copying the snapshot lets the write run unlocked while the emulation thread overwrites
    // sramSnapshotBuffer.
    std::memcpy(sramWriteBuffer, sramSnapshotBuffer, size);
    // Path, hash flag and title are copied out so that the unlocked write reads nothing from `s`.
    const std::string path = *s.options.path;
    const bool hashFile = s.options.hashFile, logFailure = !s.lastWriteFailed;
    const uint16_t title = s.title;
    s.writing = true;
    lock.unlock();

    const bool written = writeSramFileRotating(path, sramWriteBuffer, size, title, hashFile, logFailure);

    lock.lock();
    s.writing = false;
    ++s.attempts;
    if (!written) {
        // The change stays pending; the retry is quiet until a write succeeds again.
        sys.sramChanged = 1;
        if (logFailure) logMessage("Battery-save change kept; the write is retried\n");
    }
    s.lastWriteFailed = !written;
    s.idle.notify_all();
}

int sramBackupThreadMain(void*) {
    for (;;) {
        s.event.Wait(zund::concurrency::kWaitForever);
        serviceWake();
        if (s.running.load() == 0) {
            // The stop may have come during the write above: its pending change goes out now.
            serviceWake();
            return 0;
        }
    }
}

} // namespace

// Returns the idle threshold and minimum interval to their defaults and drops any pending change,
// request or failure mark. The thread, options and attempt count are left as they are.
void resetSramWriterState(KMRD::System& system) {
    std::lock_guard lock(s.mutex);
    system.sramChanged = 0;
    system.framesSinceBackup = 0;
    system.idleFrames = 0;
    s.sramModified = 0;
    s.sramSnapshotTaken = 0;
    s.minBackupInterval = 0;
    s.idleThreshold = kSramIdleThreshold;
    s.sramWriteRequest = 0;
    s.lastWriteFailed = false;
}

int32_t startSramBackup(KMRD::System& system, uint16_t title, const SramBackupOptions& options) {
    std::lock_guard lock(s.mutex);
    s.system = &system;
    s.title = title;
    s.options = options;
    s.stopping = false;
    s.attempts = 0;
    // Without a path, no file is restored and no thread is created, so the later calls that check
    // the path or the thread do nothing.
    if (!options.path) return 0;
    // Because the snapshot buffer is passed as the scratch buffer, it ends up holding what the
    // restore read.
    const int32_t status = restoreSramFiles(*options.path, system.cartridgeRam, sramSnapshotBuffer,
                                            system.cartridgeRamSize, title, options.exitOnBadFile);
    if (status != 0) return status;

    s.running.store(1);
    s.event.Init(zund::concurrency::Event::kAutoReset);
    s.thread = new zund::concurrency::Thread;
    if (s.thread != nullptr) {
        s.thread->Init();
        zund::concurrency::ThreadCreateParams params;
        params.name = "SRAM backup thread";
        params.priorityLevel = kWriterPriorityLevel;
        // If Create fails, the thread object is freed and running is reset. The game still starts,
        // since 0 is returned; only the file stops being updated.
        if (zund::IsSuccess(s.thread->Create(sramBackupThreadMain, nullptr, &params))) {
            s.thread->Start();
            return 0;
        }
        delete s.thread;
        s.thread = nullptr;
    }
    s.running.store(0);
    logMessage("Couldn't start the battery-save writer; %s is not updated in this run\n", options.path->c_str());
    return 0;
}

void stopSramBackup() {
    {
        std::lock_guard lock(s.mutex);
        if (s.thread == nullptr) return;
        s.stopping = true;
        // A copy is taken only when none is current, so a change whose idle frames had not all
        // passed is still written, from the RAM as it is now.
        if (s.system->sramChanged != 0 && s.sramSnapshotTaken == 0) copyLocked();
        s.running.store(0);
        signalLocked();
    }
    // The join happens outside the lock because serviceWake needs the mutex to finish.
    s.thread->Join();
    delete s.thread;
    std::lock_guard lock(s.mutex);
    s.thread = nullptr;
    s.stopping = false;
    s.system = nullptr;
}

void finishSramBackupFromLastCopy() {
    std::unique_lock lock(s.mutex);
    if (s.thread == nullptr || s.system == nullptr || !s.options.path) return;
    // This waits out a write that is running unlocked on the writer thread; that write notifies
    // `idle` when it completes. The write below then runs while the mutex is held.
    s.idle.wait(lock, [] { return !s.writing; });
    // Cleared first: a wake of the writer thread after this finds nothing due.
    if (s.system->sramChanged == 0 && s.sramWriteRequest == 0) return;
    s.system->sramChanged = 0;
    s.sramWriteRequest = 0;
    (void)writeSramFileRotating(*s.options.path, sramSnapshotBuffer, s.system->cartridgeRamSize, s.title,
                                s.options.hashFile, true);
}

void copySramAfterStateLoad(const KMRD::System& system) {
    std::lock_guard lock(s.mutex);
    if (s.thread != nullptr && s.options.path) copyRamLocked(system);
}

void followSramInReplay() {
    // Replay frames do not set sramChanged, so whenever such a frame wrote RAM the snapshot is
    // refreshed here directly.
    const KMRD::System* sys = KMRDEmuCore::s_system;
    if (sys != nullptr && sys->sramWritten != 0) copySramAfterStateLoad(*sys);
}

void copySramToBackup() {
    std::lock_guard lock(s.mutex);
    if (s.system != nullptr) copyLocked();
}

void requestSramWrite() {
    std::lock_guard lock(s.mutex);
    // A request made while a change is pending is dropped, because the pending change will be
    // written anyway.
    if (s.options.path && s.system != nullptr && s.system->sramChanged == 0) s.sramWriteRequest = 1;
}

void notifySramWriter() {
    KMRD::System* sys = KMRDEmuCore::s_system;
    if (sys == nullptr) return;
    std::lock_guard lock(s.mutex);
    // The writer follows whichever record is current, so later wakes read this record's counters.
    if (s.system != sys) s.system = sys;
    if (sys->sramWritten != 0) {
        s.sramModified = 1;
        // The recorder's mode now: a replay taken over records, and its writes are the player's.
        if (rollbackMode() != kRollbackReplay) {
            sys->sramChanged = 1;
            sys->idleFrames = 0;
            // The copy of this completed frame is what a quit past its deadline writes; the write after
            // the idle frames still takes a fresh one.
            if (s.options.path) copyLocked();
            s.sramSnapshotTaken = 0;
        }
    } else if (sys->idleFrames != 0xFFFF) {
        ++sys->idleFrames;
    }
    // A request copies the RAM and signals at once, and serviceWake writes it whatever the
    // counters say.
    if (s.sramWriteRequest != 0) {
        copyLocked();
        signalLocked();
    } else if (s.options.path && sys->sramChanged != 0 && sys->idleFrames >= s.idleThreshold) {
        // With threshold 5, frames 1 to 4 after the last RAM write are only counted. On the fifth,
        // the copy is taken once, and a signal then goes out on each later frame until serviceWake
        // clears sramChanged.
        if (s.sramSnapshotTaken == 0) copyLocked();
        const bool retryDue = !s.lastWriteFailed || sys->framesSinceBackup >= kSramRetryInterval;
        if (sys->framesSinceBackup >= s.minBackupInterval && retryDue) signalLocked();
    }
    // This counts every frame, with or without a RAM write; serviceWake resets it when a write
    // starts.
    sys->framesSinceBackup = uint16_t(sys->framesSinceBackup + 1);
}

uint8_t isSramModified() {
    std::lock_guard lock(s.mutex);
    return s.sramModified;
}

void clearSramModified() {
    std::lock_guard lock(s.mutex);
    s.sramModified = 0;
}

// Returns true at once when there is no thread. Otherwise it waits for serviceWake's notify with
// no wake still pending.
bool waitForSramWriterIdle(uint32_t timeoutMs) {
    std::unique_lock lock(s.mutex);
    return s.idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [] { return s.thread == nullptr || (!s.wakePending && !s.writing); });
}

uint32_t sramWriteAttempts() {
    std::lock_guard lock(s.mutex);
    return s.attempts;
}
