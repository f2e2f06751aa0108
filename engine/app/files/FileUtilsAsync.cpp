/*
 * Runs file and directory copies on one worker thread and hands their results back to the main
 * thread. queueCopy takes a callback slot and pushes a heap-allocated job. threadMain pops the
 * job, performs the blocking copy and appends a Completion. pollCompletions, on the main thread,
 * calls each job's completion function, which delivers to the slot's callback and frees the slot,
 * then destroys the job. startAsyncService must run before any queueing, and stopAsyncService
 * joins the thread before freeing whatever remains.
 */
#include "engine/app/files/FileUtils.h"

#include "base/concurrency/Event.h"
#include "base/concurrency/Thread.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <new>

namespace dwen {

// One queued copy, allocated in queueCopy and destroyed by destroyJob after delivery or at stop.
// completion runs on the main thread with the copy's outcome and the slot it holds; overwrite and
// sync matter only to FileCopy jobs.
struct FileUtilsJob {
    enum class Kind : std::uint32_t { FileCopy = 0, DirectoryCopy = 1 };

    Kind kind;
    void (*completion)(bool success, std::uint32_t slot);
    std::uint32_t slot;
    String source;
    String destination;
    CopyOverwrite overwrite;
    CopySync sync;
};

namespace {

// 200 ms in nanoseconds: the worker rechecks running at least this often even when no signal
// arrives.
constexpr std::uint64_t kWakeTimeoutNs = 200'000'000;

struct Completion {
    FileUtilsJob* job;
    bool success;
};

// Exists only while the service runs; jobs is guarded by queueLock and completions by
// completionLock, so the worker never holds the queue lock while it posts a result.
struct AsyncService {
    zund::concurrency::Thread thread;
    zund::concurrency::Event wake;
    std::atomic<bool> running{false};
    std::mutex queueLock;
    std::deque<FileUtilsJob*, GlobalStdAllocator<FileUtilsJob*>> jobs;
    std::mutex completionLock;
    std::deque<Completion, GlobalStdAllocator<Completion>> completions;
};

AsyncService* s_service = nullptr;

// Main thread only. A slot is taken from queueing until its completion has been delivered.
struct CallbackSlot {
    // Kept apart from callback because a copy queued with a null callback still occupies its slot.
    bool taken = false;
    FileCopyCallback* callback = nullptr;
};
CallbackSlot s_slots[FileUtils::kCallbackSlotCount];

void releaseSlot(std::uint32_t slot) {
    if (s_slots[slot].callback != nullptr) {
        s_slots[slot].callback->release();
    }
    s_slots[slot] = CallbackSlot{};
}

void deliverCompletion(bool success, std::uint32_t slot) {
    if (s_slots[slot].callback != nullptr) {
        s_slots[slot].callback->complete(success);
    }
    releaseSlot(slot);
}

// Pairs with the placement new in queueCopy: the destructor frees the two strings, then the raw
// block goes back to the allocator.
void destroyJob(FileUtilsJob* job) {
    job->~FileUtilsJob();
    GlobalStdAllocator<FileUtilsJob>().deallocate(job, 1);
}

bool queueCopy(FileUtilsJob::Kind kind, const char* source, const char* destination, CopyOverwrite overwrite,
               CopySync sync, FileCopyCallback* callback) {
    // Takes the lowest free slot; with slots 0 and 1 taken and slot 2 free, the scan stops at 2.
    std::uint32_t slot = 0;
    while (slot < FileUtils::kCallbackSlotCount && s_slots[slot].taken) {
        ++slot;
    }
    if (s_service == nullptr || slot == FileUtils::kCallbackSlotCount) {
        if (callback != nullptr) {
            callback->release();
        }
        return false;
    }
    s_slots[slot] = CallbackSlot{true, callback};
    void* block = GlobalStdAllocator<FileUtilsJob>().allocate(1);
    auto* job = ::new (block)
        FileUtilsJob{kind, deliverCompletion, slot, String(source), String(destination), overwrite, sync};
    FileUtils::pushJob(job);
    return true;
}

} // namespace

bool FileUtils::copyFileAsync(const char* source, const char* destination, CopyOverwrite overwrite, CopySync sync,
                              FileCopyCallback* callback) {
    return queueCopy(FileUtilsJob::Kind::FileCopy, source, destination, overwrite, sync, callback);
}

bool FileUtils::copyDirectoryAsync(const char* source, const char* destination, FileCopyCallback* callback) {
    return queueCopy(FileUtilsJob::Kind::DirectoryCopy, source, destination, CopyOverwrite::No, CopySync::Skip,
                     callback);
}

// Dereferences s_service unchecked, so it may only be called while the service runs.
void FileUtils::pushJob(FileUtilsJob* job) {
    {
        std::lock_guard<std::mutex> hold(s_service->queueLock);
        s_service->jobs.push_back(job);
    }
    s_service->wake.Signal();
}

void FileUtils::pollCompletions() {
    if (s_service == nullptr) {
        return;
    }
    // Taken out under the lock and delivered without it, so a callback may queue the next copy.
    std::deque<Completion, GlobalStdAllocator<Completion>> ready;
    {
        std::lock_guard<std::mutex> hold(s_service->completionLock);
        ready.swap(s_service->completions);
    }
    for (const Completion& completion : ready) {
        completion.job->completion(completion.success, completion.job->slot);
        destroyJob(completion.job);
    }
}

int FileUtils::threadMain(void* argument) {
    auto* service = static_cast<AsyncService*>(argument);
    while (service->running.load(std::memory_order_seq_cst)) {
        service->wake.Wait(kWakeTimeoutNs);
        // Drains every queued job per wake without looking at running; jobs still queued when the
        // worker sees running false are left for stopAsyncService to destroy.
        for (;;) {
            FileUtilsJob* job;
            {
                std::lock_guard<std::mutex> hold(service->queueLock);
                if (service->jobs.empty()) {
                    break;
                }
                job = service->jobs.front();
                service->jobs.pop_front();
            }
            // The copy runs with no lock held, so the main thread can queue more jobs meanwhile.
            const bool success = job->kind == FileUtilsJob::Kind::FileCopy
                                     ? copyFile(job->source.c_str(), job->destination.c_str(), job->overwrite,
                                                job->sync)
                                     : copyDirectory(job->source.c_str(), job->destination.c_str());
            std::lock_guard<std::mutex> hold(service->completionLock);
            service->completions.push_back(Completion{job, success});
        }
    }
    return 0;
}

zund::Result FileUtils::startAsyncService() {
    if (s_service != nullptr) {
        return 0;
    }
    void* block = GlobalStdAllocator<AsyncService>().allocate(1);
    auto* service = ::new (block) AsyncService();
    service->wake.Init(zund::concurrency::Event::kAutoReset);
    service->thread.Init();
    const zund::concurrency::ThreadCreateParams params{"File utils thread", 65536, 28, 0};
    const zund::Result result = service->thread.Create(threadMain, service, &params);
    if (zund::IsFailure(result)) {
        service->~AsyncService();
        GlobalStdAllocator<AsyncService>().deallocate(service, 1);
        return result;
    }
    // Set before Start so the worker's first check of running passes, and s_service is published
    // before the thread can run.
    service->running.store(true, std::memory_order_seq_cst);
    s_service = service;
    service->thread.Start();
    return 0;
}

void FileUtils::stopAsyncService() {
    AsyncService* service = s_service;
    if (service == nullptr) {
        return;
    }
    // Join comes before touching either deque, so no lock is needed afterwards; what is left is
    // freed without delivery and every slot's callback is released uncalled.
    service->running.store(false, std::memory_order_seq_cst);
    service->wake.Signal();
    service->thread.Join();
    for (FileUtilsJob* job : service->jobs) {
        destroyJob(job);
    }
    for (const Completion& completion : service->completions) {
        destroyJob(completion.job);
    }
    for (std::uint32_t slot = 0; slot < kCallbackSlotCount; ++slot) {
        releaseSlot(slot);
    }
    s_service = nullptr;
    service->~AsyncService();
    GlobalStdAllocator<AsyncService>().deallocate(service, 1);
}

bool FileUtils::isAsyncServiceRunning() {
    // Follows s_service, which is set only after a successful start and cleared in stop, rather
    // than the running flag.
    return s_service != nullptr;
}

} // namespace dwen
