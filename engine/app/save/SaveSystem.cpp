/*
 * Runs save requests on a background thread and hands their results back on the main thread.
 * postRequest and postWrite record one pending action per slot, count it in pendingCount_ and
 * signal wake_. The thread wakes on that signal or a timeout and collects the slots with pending
 * work. performSlot copies inputs out under the slot lock, runs perform without it and queues the
 * outcome in the slot's finished list. step, on the main thread, moves those outcomes out and
 * calls their completions; stop lets the thread drain every pending request, then delivers.
 */
#include "engine/app/save/SaveSystem.h"

#include "base/Allocator.h"
#include "base/io/Directory.h"
#include "engine/app/save/Crc64.h"

#include <cstring>
#include <new>

namespace dwen {

// When non-null, hashFileNameIfEnabled hashes names instead of passing them through.
SaveSystem* s_saveSystem = nullptr;

namespace {

// 200 ms in nanoseconds: the thread rechecks running_ and the slots at least this often even with
// no signal.
constexpr std::uint64_t kSaveWakeTimeoutNs = 200'000'000;

// Undoes createSlot in reverse: the buffer is freed, the destructor runs, then the memory goes
// back. The caller must already have removed the slot from slots_.
void destroySlot(SaveSlot* slot) {
    zund::Allocator::Free(zund::g_globalAllocator, slot->buffer);
    slot->~SaveSlot();
    GlobalStdAllocator<SaveSlot>().deallocate(slot, 1);
}

// Pairs a slot id with its outcome, so callbacks can run after the locks are released.
struct Delivery {
    std::int32_t id;
    SaveOutcome outcome;
};

} // namespace

// Stopping first lets the thread finish and deliver before the slots it reads are freed.
SaveSystem::~SaveSystem() {
    stop();
    releaseAllSlots();
}

// A trailing slash is added so that appending a name forms a path: "saves" becomes "saves/", and
// an empty root becomes "/".
zund::Result SaveSystem::start(std::string_view saveRoot) {
    saveRoot_ = String(saveRoot);
    if (saveRoot_.empty() || saveRoot_.back() != '/') {
        saveRoot_.push_back('/');
    }
    threadFinished_.Init(zund::concurrency::Event::kManualReset);
    wake_.Init(zund::concurrency::Event::kAutoReset);
    thread_.Init();
    const zund::concurrency::ThreadCreateParams params{"Save thread", 65536, 28, 0};
    const zund::Result result = thread_.Create(threadMain, this, &params);
    if (zund::IsFailure(result)) {
        return result;
    }
    // Set before Start, so the thread's first loop sees running_ set and waits instead of draining
    // and exiting.
    pendingCount_.store(0);
    running_.store(1, std::memory_order_seq_cst);
    started_ = true;
    thread_.Start();
    zund::io::CreateDirectory(saveRoot_.c_str());
    return zund::kResultSuccess;
}

// The thread signals threadFinished_ only after a pass that finds no work. The final step then
// delivers those outcomes; running_ is 0, so the pause check in step does not block it.
void SaveSystem::stop() {
    if (!started_) {
        return;
    }
    running_.store(0, std::memory_order_seq_cst);
    wake_.Signal();
    threadFinished_.Wait(UINT64_MAX);
    thread_.Join();
    started_ = false;
    step();
}

void SaveSystem::releaseAllSlots() {
    std::lock_guard<std::mutex> hold(systemLock_);
    for (auto& [id, slot] : slots_) {
        destroySlot(slot);
    }
    slots_.clear();
}

// Returns -1 for an invalid name or a failed allocation. Otherwise it returns the lowest unused
// id: with ids 0, 1 and 3 visited in order, the scan stops at 3 and picks 2.
std::int32_t SaveSystem::createSlot(std::string_view name, std::uint32_t bufferSize) {
    if (!isValidSlotName(name)) {
        return -1;
    }
    // A zero-size slot still gets a block, so a buffer of null always means "not allocated".
    auto* buffer = static_cast<std::uint8_t*>(
        zund::Allocator::Allocate(zund::g_globalAllocator, bufferSize == 0 ? 1 : bufferSize, 0, 0));
    if (buffer == nullptr) {
        return -1;
    }
    std::memset(buffer, 0, bufferSize == 0 ? 1 : bufferSize);
    auto* slot = ::new (GlobalStdAllocator<SaveSlot>().allocate(1)) SaveSlot();
    slot->buffer = buffer;
    slot->capacity = bufferSize;
    slot->length = bufferSize;
    slot->name = String(name);

    std::lock_guard<std::mutex> hold(systemLock_);
    std::int32_t id = 0;
    for (const auto& entry : slots_) {
        if (entry.first != id) {
            break;
        }
        ++id;
    }
    slots_.emplace(id, slot);
    return id;
}

// A slot with a pending or active request is silently kept, and isComplete tells when release can
// succeed. Outcomes step has not yet delivered are freed with the slot.
void SaveSystem::releaseSlot(std::int32_t id) {
    std::lock_guard<std::mutex> hold(systemLock_);
    const auto found = slots_.find(id);
    if (found == slots_.end()) {
        return;
    }
    SaveSlot* slot = found->second;
    {
        std::lock_guard<std::mutex> slotHold(slot->lock);
        if (slot->pendingAction != SaveAction::None || slot->activeAction != SaveAction::None) {
            return;
        }
    }
    slots_.erase(found);
    destroySlot(slot);
}

// The pointer is returned after the lock is released, so it stays usable only while the slot is
// not released.
SaveSlot* SaveSystem::findSlot(std::int32_t id) {
    std::lock_guard<std::mutex> hold(systemLock_);
    const auto found = slots_.find(id);
    return found != slots_.end() ? found->second : nullptr;
}

// A request posted over a pending one replaces it: the last action, user value and completion win,
// and the replaced requester gets no completion.
zund::Result SaveSystem::postRequest(std::int32_t id, SaveAction action, std::int32_t userValue) {
    SaveSlot* slot = findSlot(id);
    if (slot == nullptr) {
        return zund::kResultInvalidArgument;
    }
    bool replaced;
    {
        std::lock_guard<std::mutex> hold(slot->lock);
        replaced = slot->pendingAction != SaveAction::None;
        slot->pendingAction = action;
        slot->userValue = userValue;
        slot->completion = completion;
    }
    // A replaced request was counted already and is performed once.
    if (!replaced) {
        pendingCount_.fetch_add(1);
    }
    wake_.Signal();
    return zund::kResultSuccess;
}

zund::Result SaveSystem::postWrite(std::int32_t id, const void* data, std::size_t size, std::int32_t userValue) {
    SaveSlot* slot = findSlot(id);
    if (slot == nullptr) {
        return zund::kResultInvalidArgument;
    }
    bool replaced;
    {
        std::lock_guard<std::mutex> hold(slot->lock);
        // An oversized write keeps the old buffer and length but is still queued; performSlot then
        // completes it with kResultInvalidArgument. For example, 120 bytes into a 100-byte slot is
        // refused.
        slot->oversizedWrite = size > slot->capacity;
        if (!slot->oversizedWrite) {
            if (size != 0) {
                std::memcpy(slot->buffer, data, size);
            }
            slot->length = static_cast<std::uint32_t>(size);
        }
        replaced = slot->pendingAction != SaveAction::None;
        slot->pendingAction = SaveAction::Write;
        slot->userValue = userValue;
        slot->completion = completion;
    }
    if (!replaced) {
        pendingCount_.fetch_add(1);
    }
    wake_.Signal();
    return zund::kResultSuccess;
}

bool SaveSystem::exists(std::string_view name) const {
    return existsOnStorage(saveRoot_, name);
}

// An unknown id reads as not complete.
bool SaveSystem::isComplete(std::int32_t id) {
    SaveSlot* slot = findSlot(id);
    if (slot == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> hold(slot->lock);
    return slot->pendingAction == SaveAction::None && slot->activeAction == SaveAction::None;
}

// While paused and running, the thread skips its passes and step delivers nothing.
void SaveSystem::pause() {
    wake_.Reset();
    paused_.store(true);
}

void SaveSystem::unpause() {
    paused_.store(false);
    wake_.Signal();
}

void SaveSystem::performSlot(SaveSlot& slot) {
    SaveOutcome outcome;
    String name;
    Vector<std::uint8_t> data;
    bool refused = false;
    {
        std::lock_guard<std::mutex> hold(slot.lock);
        const SaveAction action = slot.pendingAction;
        slot.pendingAction = SaveAction::None;
        slot.activeAction = action;
        outcome.action = action;
        outcome.userValue = slot.userValue;
        outcome.completion = slot.completion;
        name = slot.name;
        // A write copies only the staged length. A read gets a buffer of that length, so after a
        // 10-byte write a read takes at most 10 bytes.
        if (action == SaveAction::Write) {
            refused = slot.oversizedWrite;
            data.assign(slot.buffer, slot.buffer + slot.length);
        } else if (action == SaveAction::Read) {
            data.resize(slot.length);
        }
    }
    outcome.result = refused ? zund::kResultInvalidArgument : perform(saveRoot_, name, outcome.action, data);

    std::lock_guard<std::mutex> hold(slot.lock);
    if (outcome.action == SaveAction::Read) {
        outcome.data.assign(data.begin(), data.end());
        // A write staged while the read ran keeps its bytes; the read's data go out with its completion.
        if (!data.empty() && slot.pendingAction != SaveAction::Write) {
            // Only the bytes read are copied back; the rest of the buffer and slot.length stay as
            // they were.
            std::memcpy(slot.buffer, data.data(), data.size());
        }
    }
    slot.activeAction = SaveAction::None;
    slot.finished.push_back(std::move(outcome));
    // Decremented only after the outcome is queued, so a zero count means every request has
    // reached the finished list.
    pendingCount_.fetch_sub(1);
}

// The slots are picked under both locks, but each is performed without systemLock_, so creating,
// finding and releasing slots are not held up by file work.
bool SaveSystem::performPass() {
    Vector<SaveSlot*> work;
    {
        std::lock_guard<std::mutex> hold(systemLock_);
        for (const auto& [id, slot] : slots_) {
            std::lock_guard<std::mutex> slotHold(slot->lock);
            if (slot->pendingAction != SaveAction::None) {
                work.push_back(slot);
            }
        }
    }
    // A slot with a pending request cannot be released, so the pointers stay valid without the lock.
    for (SaveSlot* slot : work) {
        performSlot(*slot);
    }
    return !work.empty();
}

// While running, the thread waits for a signal or the timeout before each pass. After stop it no
// longer waits and repeats passes until one finds nothing.
int SaveSystem::threadMain(void* argument) {
    auto* system = static_cast<SaveSystem*>(argument);
    for (;;) {
        if (system->running_.load(std::memory_order_seq_cst) != 0) {
            system->wake_.Wait(kSaveWakeTimeoutNs);
        }
        const bool running = system->running_.load(std::memory_order_seq_cst) != 0;
        // A pause skips passes only while running, so stop still drains work posted during a
        // pause.
        if (running && system->paused_.load()) {
            continue;
        }
        const bool found = system->performPass();
        // After stop every pending request is performed; the pass that finds none ends the thread.
        if (!running && !found) {
            break;
        }
    }
    system->threadFinished_.Signal();
    return 0;
}

// try_to_lock keeps the main thread from blocking while the save thread or another caller holds
// systemLock_; delivery simply waits for the next step.
void SaveSystem::step() {
    std::unique_lock<std::mutex> hold(systemLock_, std::try_to_lock);
    if (!hold.owns_lock()) {
        return;
    }
    if (paused_.load() && running_.load(std::memory_order_seq_cst) != 0) {
        return;
    }
    Vector<Delivery> deliveries;
    for (const auto& [id, slot] : slots_) {
        std::lock_guard<std::mutex> slotHold(slot->lock);
        for (SaveOutcome& outcome : slot->finished) {
            deliveries.push_back({id, std::move(outcome)});
        }
        slot->finished.clear();
    }
    // Callbacks run without the lock: a script may post, create or release slots from its handler.
    hold.unlock();
    for (const Delivery& delivery : deliveries) {
        const SaveOutcome& outcome = delivery.outcome;
        if (outcome.completion != nullptr) {
            // A read's bytes are passed as a pointer into the outcome, valid only for the duration
            // of the callback.
            outcome.completion(delivery.id, outcome.action, outcome.result, outcome.userValue, outcome.data.data(),
                               static_cast<std::uint32_t>(outcome.data.size()));
        }
    }
}

// Without a save system the name is returned unchanged. Otherwise the result is always the 16 hex
// digits of the name's CRC-64, whatever the name's length.
String hashFileNameIfEnabled(std::string_view name) {
    if (s_saveSystem == nullptr) {
        return String(name);
    }
    char text[17];
    formatCrc64(crc64(name.data(), name.size()), text);
    return String(text);
}

} // namespace dwen
