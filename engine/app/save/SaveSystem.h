#pragma once

#include "base/Result.h"
#include "base/concurrency/Event.h"
#include "base/concurrency/Thread.h"
#include "engine/app/save/SaveSlot.h"
#include "engine/scene/Containers.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace dwen {

inline constexpr zund::Result kResultSaveHashMismatch = 0x8000000D;

// The menu's save slots: scripts post read, write and remove requests; the "Save thread" performs them
// on storage and the main thread delivers each result in a later frame (step). A save named N under the
// root R is the directory R+N with "data" and "hash" (the CRC-64 as 16 upper-case digits); a write goes
// to R+N+".new" and is swapped in by renames through R+N+".old", so a cut leaves one whole save, which
// the next access repairs.
class SaveSystem {
public:
    SaveSystem() = default;
    // Stops the thread when it still runs and releases every slot.
    ~SaveSystem();
    SaveSystem(const SaveSystem&) = delete;
    SaveSystem& operator=(const SaveSystem&) = delete;

    // Keeps the root (a "/" is appended when missing), starts the thread and creates the root directory
    // (one level, errors ignored).
    zund::Result start(std::string_view saveRoot);
    // Lets the thread perform every request still pending, joins it and delivers what it finished.
    void stop();

    // Smallest free id with a zero-filled buffer of bufferSize bytes; -1 for a refused name or when the
    // buffer cannot be allocated.
    std::int32_t createSlot(std::string_view name, std::uint32_t bufferSize);
    // Only a slot with no request pending or in progress is released.
    void releaseSlot(std::int32_t id);
    SaveSlot* findSlot(std::int32_t id);

    // 0x80000004 for an unknown slot (nothing posted). A request replaces one still pending on the slot.
    zund::Result postRequest(std::int32_t id, SaveAction action, std::int32_t userValue);
    // Stages the data and posts the write in one hold of the slot lock. Data longer than the buffer are
    // not copied and the write completes with 0x80000004.
    zund::Result postWrite(std::int32_t id, const void* data, std::size_t size, std::int32_t userValue);

    // Repairs a cut commit of the save, then: its directory exists and its data file opens.
    bool exists(std::string_view name) const;
    // Main thread, once per frame: delivers finished requests (not while paused).
    void step();

    void pause();
    void unpause();
    bool isPaused() const { return paused_.load(); }
    // Paused, or no posted request waits to be performed.
    bool isIdle() const { return paused_.load() || pendingCount_.load() == 0; }
    // True for a slot without a request pending or in progress; false for an unknown slot.
    bool isComplete(std::int32_t id);

    const String& saveRoot() const { return saveRoot_; }
    // The callback new requests get; onActionDone unless a test replaces it.
    SaveCompletion completion = onActionDone;

    // Calls the requester's "onSaveActionDone" (self, slot id, result, data, length), found by its
    // script-object id; look-up and call run in one protected call, and an error of either is dropped.
    static void onActionDone(std::int32_t slotId, SaveAction action, zund::Result result, std::int32_t userValue,
                             const char* data, std::uint32_t length);

    // Names that stay one directory under the root: no "/", no zero byte, not "", "." or "..".
    static bool isValidSlotName(std::string_view name);

    // Storage steps, used by the thread (and by tests that stop a writer part-way).
    static zund::Result openFiles(SaveFileSet& files, std::string_view root, std::string_view name,
                                  SaveAction mode);
    // When the directory is missing and directory + ".old" exists, renames the latter back.
    static zund::Result restoreOld(const String& directory);
    static zund::Result closeAndCommit(SaveFileSet& files);
    // Performs one action: a write stores data; a read fills data (resized to what was read, at most
    // its size on entry).
    static zund::Result perform(std::string_view root, std::string_view name, SaveAction action,
                                Vector<std::uint8_t>& data);
    static bool existsOnStorage(std::string_view root, std::string_view name);

private:
    static int threadMain(void* argument);
    // One pass over the slots with a pending request; true when there was one.
    bool performPass();
    void performSlot(SaveSlot& slot);
    void releaseAllSlots();

    Map<std::int32_t, SaveSlot*> slots_;
    std::atomic<bool> paused_{false};
    zund::concurrency::Thread thread_;
    std::mutex systemLock_;
    zund::concurrency::Event threadFinished_;
    zund::concurrency::Event wake_;
    std::atomic<std::int32_t> pendingCount_{0};
    std::atomic<std::uint32_t> running_{0};
    bool started_ = false;
    String saveRoot_;
};

// The program's save system; null when the configuration has none.
extern SaveSystem* s_saveSystem;

// Save.generateFileName: with a save system, the name's CRC-64 as 16 upper-case digits; else the name.
String hashFileNameIfEnabled(std::string_view name);

} // namespace dwen
