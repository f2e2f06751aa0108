#pragma once

#include "base/Result.h"
#include "base/io/File.h"
#include "engine/scene/Containers.h"

#include <cstdint>
#include <mutex>

namespace dwen {

enum class SaveAction : std::int32_t { None = 0, Read = 1, Write = 2, Remove = 3 };

// Called on the main thread for a delivered request: (slot id, action, result, user value, data, length).
// The data are the bytes a read delivered; empty for the other actions.
using SaveCompletion = void (*)(std::int32_t slotId, SaveAction action, zund::Result result,
                                std::int32_t userValue, const char* data, std::uint32_t length);

// A performed request waiting for delivery, with the requester it was taken with.
struct SaveOutcome {
    SaveAction action = SaveAction::None;
    zund::Result result = 0;
    std::int32_t userValue = 0;
    SaveCompletion completion = nullptr;
    // The bytes a read delivered; empty for the other actions.
    Vector<char> data;
};

// One named save slot and its request. The buffer, the length and every request field are touched only
// under the slot lock; the save thread copies what it needs out and back, so it never sees a buffer that
// a script is rewriting, and a read that ends while a write is staged leaves the staged bytes alone.
struct SaveSlot {
    std::uint8_t* buffer = nullptr;
    // Size given at creation; data longer than this are refused.
    std::uint32_t capacity = 0;
    // The creation size, then the length of the last data staged for a write; a read reads at most this.
    std::uint32_t length = 0;
    String name;
    std::mutex lock;
    SaveAction pendingAction = SaveAction::None;
    // Taken by the save thread and being performed; a request posted meanwhile waits as pending.
    SaveAction activeAction = SaveAction::None;
    SaveCompletion completion = nullptr;
    std::int32_t userValue = 0;
    // The staged write's data did not fit the buffer: it completes with 0x80000004 and writes nothing.
    bool oversizedWrite = false;
    // Performed requests in the order they finished; each is delivered once, a read's data with it.
    Vector<SaveOutcome> finished;
};

// The files of one request on the save thread.
struct SaveFileSet {
    bool writeMode = false;
    String root;
    String name;
    String newName;
    String oldName;
    zund::io::File data;
    zund::io::File hash;
    SaveAction mode = SaveAction::None;
};

} // namespace dwen
