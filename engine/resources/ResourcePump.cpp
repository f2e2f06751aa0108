// The loading pump: one bounded step per call (unload first, then one entry of the load queue,
// round-robin), the worker part on the loading pool, and the default file load.
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceFailures.h"
#include "engine/resources/ResourcePaths.h"

#include <atomic>
#include <new>

namespace dwen {

// Reads the whole file into a temporary buffer and passes it to loadFromMemory, then frees that
// buffer whatever the load returned. Anything the resource keeps from the bytes must therefore be
// copied during loadFromMemory. A read failure is returned before loadFromMemory is ever called.
zund::Result Resource::loadFromFile(const char* path) {
    std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    const zund::Result result = readFileToBuffer(path, &bytes, &size);
    if (zund::IsFailure(result)) {
        return result;
    }
    const zund::Result loaded = loadFromMemory(bytes, size);
    zund::Allocator::Free(zund::GlobalOrDefaultAllocator(), bytes);
    return loaded;
}

// Runs either on a loading-pool worker or inline from update. The cancel flag is read once, before
// any loading starts. A job cancelled by then reports kResultLoadCancelled without touching the
// resource. The result is stored before done is signalled, so update reads job->result only after
// its Wait succeeds.
void ResourceManager::runLoadJob(ResourceLoadJob* job) {
    const std::uint32_t cancelled = job->cancel.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    zund::Result result = kResultLoadCancelled;
    if (cancelled == 0) {
        result = job->read.isPath ? job->resource->loadFromFile(job->read.path)
                                  : job->resource->loadFromMemory(job->read.data, job->read.size);
    }
    job->result = result;
    job->done.Signal();
}

namespace {

// Adapts the pool's job signature to runLoadJob; the second argument is unused.
void runLoadJobOnWorker(void* data, std::uint32_t) {
    ResourceManager::runLoadJob(static_cast<ResourceLoadJob*>(data));
}

} // namespace

// Records a read result only for an entry still in pendingReads_. Erasing the entry under the lock
// means a second completion for it, or one for an entry no longer pending, is dropped. On failure,
// data and size keep their defaults, so the Loading step sees only the result code under the
// entry's id.
void ResourceManager::completeRead(zund::Result result, const void* bytes, std::uint32_t size, ResourceEntry* entry) {
    pthread_mutex_lock(&pendingReadsMutex_);
    const bool pending = pendingReads_.erase(entry) != 0;
    pthread_mutex_unlock(&pendingReadsMutex_);
    if (!pending) {
        return;
    }
    ResourceReadResult read;
    read.result = result;
    if (zund::IsSuccess(result)) {
        read.data = bytes;
        read.size = size;
    }
    pthread_mutex_lock(&readResultsMutex_);
    readResults_[entry->id] = read;
    pthread_mutex_unlock(&readResultsMutex_);
}

// At the end of the queue the cursor stays put; update wraps it back to the beginning on its next
// call.
void ResourceManager::advanceCursor() {
    if (cursor_ != loadQueue_.end()) {
        ++cursor_;
    }
}

// erase returns the following element, so the cursor stays valid and needs no separate advance.
void ResourceManager::removeAtCursor() {
    cursor_ = loadQueue_.erase(cursor_);
}

// Undoes a load: drops any stored read result, records the code, and turns Loading back into
// Created. It then unloads and clears only a pending Load op, leaving other ops alone. The entry
// is removed from the queue, and the code is returned so update can pass it on.
zund::Result ResourceManager::failLoadQuietly(ResourceEntry* entry, zund::Result code) {
    pthread_mutex_lock(&readResultsMutex_);
    readResults_.erase(entry->id);
    pthread_mutex_unlock(&readResultsMutex_);
    entry->lastLoadResult = code;
    if (entry->state == ResourceState::Loading) {
        entry->state = ResourceState::Created;
    }
    unloadEntry(entry);
    if (entry->pendingOp == ResourcePendingOp::Load) {
        entry->pendingOp = ResourcePendingOp::None;
    }
    removeAtCursor();
    return code;
}

// Reports the failure with its reason before undoing the load.
zund::Result ResourceManager::failLoad(ResourceEntry* entry, zund::Result code, const char* reason) {
    reportLoadFailure(*entry, code, reason);
    return failLoadQuietly(entry, code);
}

zund::Result ResourceManager::failLoad(ResourceEntry* entry, zund::Result code) {
    return failLoad(entry, code, describeLoadFailure(code));
}

// If a member of the blocking group failed, this entry takes that member's result and is not
// reported again. Otherwise the group is only incomplete, and the failure is reported with a
// description of that group.
zund::Result ResourceManager::failDependent(ResourceEntry* entry, const ResourceGroup& blocking) {
    if (const ResourceEntry* failed = blocking.failedEntry()) {
        return failLoadQuietly(entry, failed->lastLoadResult);
    }
    return failLoad(entry, kResultGroupIncomplete, describeIncompleteGroup(blocking).c_str());
}

// Fetching: inline bytes and files are handed to the worker as they are; no other scheme is fetched
// ("mem://" would copy from an address taken from a data file).
zund::Result ResourceManager::startFetch(ResourceEntry* entry) {
    // The read is stored under the entry id for the Loading step to pick up. For inline content it
    // points into the entry's own bytes without copying them.
    ResourceReadResult read;
    if (entry->content.contentType == ResourceContent::kInline) {
        read.data = entry->content.bytes.data();
        read.size = static_cast<std::uint32_t>(entry->content.bytes.size());
    } else {
        // parseUrl treats a path without a scheme as kind file, so only an explicit other scheme
        // is refused here.
        const Url url = parseUrl(entry->content.path.c_str());
        if (url.kind != Url::kFile) {
            // Marking the entry pending lets completeRead take its normal path and record the
            // failure. failLoad then erases that record and removes the entry, and the failure is
            // returned from update.
            pthread_mutex_lock(&pendingReadsMutex_);
            pendingReads_.insert(entry);
            pthread_mutex_unlock(&pendingReadsMutex_);
            completeRead(kResultUnsupportedUrl, nullptr, 0, entry);
            return failLoad(entry, kResultUnsupportedUrl);
        }
        read.isPath = true;
        // The text after "file://": as stored the prefix could never be opened.
        read.path = url.rest;
    }
    pthread_mutex_lock(&readResultsMutex_);
    readResults_[entry->id] = read;
    pthread_mutex_unlock(&readResultsMutex_);
    entry->state = ResourceState::Loading;
    // The cursor moves on, so other entries get a turn before this one's read result is checked.
    advanceCursor();
    return 0;
}

// Takes at most one step per call and returns the failure code of an entry failed in that step,
// otherwise 0. One unload runs first if any is queued; an entry whose pending op is no longer
// Unload is just dropped from that queue. Otherwise the entry at the cursor moves one state along
// Created, Loading, Loaded, Ready.
zund::Result ResourceManager::update() {
    // Any step but a wait for other groups is progress.
    const std::size_t idleBefore = idleSteps_;
    // Only a wait on other groups sets this again. For example, three queued entries all waiting
    // give 1, 2, 3 over three calls, and stalled() is then true.
    idleSteps_ = 0;
    if (!unloadQueue_.empty()) {
        ResourceEntry* entry = unloadQueue_.front();
        unloadQueue_.pop_front();
        if (entry->pendingOp == ResourcePendingOp::Unload) {
            unloadEntry(entry);
        }
        return 0;
    }
    if (loadQueue_.empty()) {
        return 0;
    }
    // Wraps around, so the queue is served round-robin.
    if (cursor_ == loadQueue_.end()) {
        cursor_ = loadQueue_.begin();
    }
    ResourceEntry* entry = *cursor_;
    // The request for this entry was withdrawn or changed, so it leaves the load queue.
    if (entry->pendingOp != ResourcePendingOp::Load) {
        removeAtCursor();
        return 0;
    }
    bool jobFinished = false;
    switch (entry->state) {
    case ResourceState::Created:
        return startFetch(entry);
    case ResourceState::Loading: {
        ResourceReadResult read;
        bool found = false;
        pthread_mutex_lock(&readResultsMutex_);
        const auto it = readResults_.find(entry->id);
        if (it != readResults_.end()) {
            read = it->second;
            found = true;
        }
        pthread_mutex_unlock(&readResultsMutex_);
        // The read has not completed yet; the next entry is tried instead.
        if (!found) {
            advanceCursor();
            return 0;
        }
        if (zund::IsFailure(read.result)) {
            return failLoad(entry, read.result);
        }
        // One job per load; later steps only poll the job made here.
        if (entry->job == nullptr) {
            void* block = zund::Allocator::Allocate(zund::GlobalOrDefaultAllocator(), sizeof(ResourceLoadJob),
                                                    alignof(ResourceLoadJob), 0);
            if (block == nullptr) {
                return failLoad(entry, zund::kResultOutOfMemory);
            }
            ResourceLoadJob* job = new (block) ResourceLoadJob();
            job->read = read;
            job->resource = entry->resource;
            entry->job = job;
            if (workers_.WorkerCount() != 0) {
                const zund::concurrency::ThreadPool::Job work{nullptr, runLoadJobOnWorker, job, nullptr};
                workers_.Submit(&work);
            } else {
                // Without workers (tools, tests) the job runs here rather than never.
                runLoadJob(job);
            }
        }
        // Polls without blocking; while the job runs, the cursor moves on to other entries.
        if (!entry->job->done.Wait(zund::concurrency::kWaitPoll)) {
            advanceCursor();
            return 0;
        }
        const zund::Result result = entry->job->result;
        // The result is copied out first, because the job is freed here.
        zund::DestroyAndFree(entry->job, zund::GlobalOrDefaultAllocator());
        entry->job = nullptr;
        if (zund::IsFailure(result)) {
            return failLoad(entry, result);
        }
        entry->state = ResourceState::Loaded;
        // Marks this step as progress, so a group wait right after it does not count as idle.
        jobFinished = true;
        pthread_mutex_lock(&readResultsMutex_);
        readResults_.erase(entry->id);
        pthread_mutex_unlock(&readResultsMutex_);
        entry->lastLoadResult = result;
        // A freshly loaded entry checks its groups in the same step rather than waiting a full
        // round.
        [[fallthrough]];
    }
    case ResourceState::Loaded: {
        const ResourceGroup* blocking = nullptr;
        // finishLoad runs only once checkGroups reports Ready; a Busy wait counts as an idle step
        // unless the job finished in this same step.
        switch (checkGroups(entry->group, true, &blocking)) {
        case GroupWait::Busy:
            idleSteps_ = jobFinished ? 0 : idleBefore + 1;
            advanceCursor();
            return 0;
        case GroupWait::Failed:
            return failDependent(entry, *blocking);
        case GroupWait::Ready:
            break;
        }
        const zund::Result result = entry->resource->finishLoad();
        if (zund::IsFailure(result)) {
            return failLoad(entry, result, describeFinishFailure(result));
        }
        entry->state = ResourceState::Ready;
        entry->pendingOp = ResourcePendingOp::None;
        dropRequestRecord(entry->id);
        removeAtCursor();
        return 0;
    }
    // An entry already Ready needs no work and leaves the queue.
    case ResourceState::Ready:
        removeAtCursor();
        return 0;
    default:
        advanceCursor();
        return 0;
    }
}

// Steps until no work is left. After each step, failStalledLoads fails entries that have waited a
// whole round on groups that never complete; without it, such a wait would loop forever.
void ResourceManager::synchronize() {
    while (hasWork()) {
        update();
        failStalledLoads();
    }
}

// True only when nothing is left to unload, loads are queued, and a run of consecutive idle steps
// is as long as the queue, i.e. a full round made no progress.
bool ResourceManager::stalled() const {
    return unloadQueue_.empty() && !loadQueue_.empty() && idleSteps_ >= loadQueue_.size();
}

// Fails every queued Loaded entry with kResultGroupIncomplete, returns the first failure code, and
// resets the idle count. Entries in other states, or no longer loading, are dropped from the
// queue.
zund::Result ResourceManager::failStalledLoads() {
    if (!stalled()) {
        return 0;
    }
    zund::Result first = 0;
    // failLoad and removeAtCursor both erase at the cursor, so the loop advances only by removal
    // and ends with an empty queue.
    cursor_ = loadQueue_.begin();
    while (cursor_ != loadQueue_.end()) {
        ResourceEntry* entry = *cursor_;
        // A failure before may have destroyed this entry's group with it.
        if (entry->pendingOp != ResourcePendingOp::Load || entry->state != ResourceState::Loaded) {
            removeAtCursor();
            continue;
        }
        const ResourceGroup* blocking = nullptr;
        // Called only to name the blocking group in the report; its wait result is not used.
        checkGroups(entry->group, true, &blocking);
        const zund::Result result =
            blocking != nullptr ? failLoad(entry, kResultGroupIncomplete, describeIncompleteGroup(*blocking).c_str())
                                : failLoad(entry, kResultGroupIncomplete);
        if (first == 0) {
            first = result;
        }
    }
    idleSteps_ = 0;
    return first;
}

// Steps until the queue empties or the cursor reaches the end, which covers about one round of the
// queue. Returns the first failure seen.
zund::Result ResourceManager::loadPass() {
    zund::Result first = 0;
    while (!loadQueue_.empty()) {
        const zund::Result result = update();
        if (first == 0 && zund::IsFailure(result)) {
            first = result;
        }
        if (cursor_ == loadQueue_.end()) {
            break;
        }
    }
    return first;
}

} // namespace dwen
