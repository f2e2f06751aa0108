#pragma once

#include "base/Result.h"
#include "base/concurrency/Event.h"
#include "engine/resources/Resource.h"
#include "engine/scene/Containers.h"
#include "engine/scene/Identifier.h"

#include <atomic>
#include <cstdint>

namespace dwen {

struct ResourceGroup;
struct ResourceLoadJob;

struct ResourceContent {
    static constexpr std::uint32_t kPath = 0;
    static constexpr std::uint32_t kInline = 1;

    std::uint32_t contentType = kPath;
    String path;
    Map<String, String> options;
    Vector<std::uint8_t> bytes;
};

enum class ResourceState : std::uint32_t { NoObject = 0, Created = 1, Loading = 2, Loaded = 3, Ready = 4 };
enum class ResourcePendingOp : std::uint32_t { None = 0, Load = 1, Unload = 2 };

// One per resource id. The entry owns its content and metadata; the object belongs to its factory's pool.
struct ResourceEntry {
    ResourceEntry() = default;
    ~ResourceEntry();
    ResourceEntry(const ResourceEntry&) = delete;
    ResourceEntry& operator=(const ResourceEntry&) = delete;

    Identifier id;
    ResourceKind kind = ResourceKind::Resource;
    ResourceContent content;
    ResourceGroup* group = nullptr;
    ResourceState state = ResourceState::NoObject;
    ResourcePendingOp pendingOp = ResourcePendingOp::None;
    zund::Result lastLoadResult = 0;
    Resource* resource = nullptr;
    ResourceLoadJob* job = nullptr;
    ResourceMetaData* metadata = nullptr;

    // The last load ended in failure: back in Created with nothing pending and the failure code kept. The
    // pump does not try again; the next request does.
    bool loadFailed() const {
        return state == ResourceState::Created && pendingOp == ResourcePendingOp::None && zund::IsFailure(lastLoadResult);
    }
};

// Counting is per group: every reference on any of its resources counts for all of them.
struct ResourceGroup {
    Identifier id;
    std::int32_t resourceCount = 0;
    std::int32_t minRefCount = 0;
    std::int32_t refCount = 0;
    // Entries whose objects exist.
    Vector<ResourceEntry*> entries;
    // Entries of the database naming this group: a count above it can never be met.
    std::int32_t databaseEntries = 0;

    // Exactly resourceCount entries with objects, all ready.
    bool isLoaded() const;
    // Never loaded without a new request: a member failed, or the count cannot be met by the database's
    // entries (too few of them, or more objects than the count).
    bool cannotLoad() const;
    const ResourceEntry* failedEntry() const;
};

// Where a worker takes an entry's data from.
struct ResourceReadResult {
    zund::Result result = 0;
    bool isPath = false;
    const char* path = nullptr;
    const void* data = nullptr;
    std::uint32_t size = 0;
};

// The worker part of one entry's load. The worker touches only the job and the resource object.
struct ResourceLoadJob {
    ResourceLoadJob() { done.Init(zund::concurrency::Event::kManualReset); }

    ResourceReadResult read;
    Resource* resource = nullptr;
    zund::Result result = 0;
    // Set by the main thread when the group is queued for unloading; read once, before loading starts.
    std::atomic<std::uint32_t> cancel{0};
    zund::concurrency::Event done;
};

inline constexpr zund::Result kResultLoadCancelled = 0x8065001d;
// A group a resource depends on can never be complete (its count, or nothing left to request).
inline constexpr zund::Result kResultGroupIncomplete = 0x80650020;

} // namespace dwen
