#pragma once

#include "base/Result.h"
#include "base/concurrency/ThreadPool.h"
#include "engine/resources/ResourceEntry.h"
#include "engine/resources/ResourceHandle.h"
#include "engine/scene/Containers.h"
#include "engine/scene/Identifier.h"

#include <cstdint>
#include <list>
#include <pthread.h>
#include <set>

namespace dwen {

inline constexpr zund::Result kResultNoEntry = 0x80650008;
inline constexpr zund::Result kResultNotLoaded = 0x80650009;
inline constexpr zund::Result kResultUnknownResourceType = 0x8065000d;
inline constexpr zund::Result kResultDatabaseNotJson = 0x8064000c;
inline constexpr zund::Result kResultUnsupportedUrl = 0x80000005;
// A handle names a resource of a kind it cannot hold (the data files' wrong-type code).
inline constexpr zund::Result kResultWrongResourceKind = 0x8064000e;

class TextureResource;
class SpriteSheet;
class SpriteResource;

// The kinds a handle of T binds, for the handle classes that are resolved by kind. A handle to the base
// class binds any kind; a typed one only the kinds whose objects are a T.
template <class T> struct HandleKinds;
template <> struct HandleKinds<Resource> {
    static bool accepts(ResourceKind) { return true; }
};
template <> struct HandleKinds<TextureResource> {
    static bool accepts(ResourceKind kind) {
        return kind == ResourceKind::TextureResource || kind == ResourceKind::RenderTargetResource;
    }
};
template <> struct HandleKinds<SpriteSheet> {
    static bool accepts(ResourceKind kind) { return kind == ResourceKind::SpriteSheet; }
};
template <> struct HandleKinds<SpriteResource> {
    static bool accepts(ResourceKind kind) { return kind == ResourceKind::SpriteResource; }
};

template <class T> using List = std::list<T, GlobalStdAllocator<T>>;
template <class T> using Set = std::set<T, std::less<T>, GlobalStdAllocator<T>>;

// The resource database (entries, dependency lists, groups) and the loading pump with its workers.
// Everything runs on the main thread except the workers' runLoadJob.
class ResourceManager {
public:
    struct Dependency {
        Identifier id;
        std::int32_t refCount;
    };

    ResourceManager();
    // Waits for running jobs; the workers must have been stopped.
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // The loading workers (4, "Resource loading worker thread", level 17, 64 KiB stacks).
    zund::Result startLoadingWorkers();
    // Waits until every worker is idle, then shuts the pool down.
    void stopLoadingWorkers();

    // Database. A failed load leaves the manager empty.
    zund::Result loadDatabase(const char* path);
    zund::Result requestResource(Identifier id, ResourceHandle<Resource>* handle);
    zund::Result getEntry(Identifier id, ResourceEntry** entry);
    ResourceEntry* findEntryByPath(const char* path);
    void setGroup(Identifier groupId, std::int32_t resourceCount, std::int32_t minRefCount);
    ResourceEntry* addEntry(Identifier id, ResourceKind kind, ResourceContent content, Identifier groupId);
    // Drops the database and unloads and destroys every object it made (dependents first), also those a
    // failed database load detached.
    void clear();
    void unloadEntry(ResourceEntry* entry);
    bool isGroupBusy(const ResourceGroup* group, bool ownGroup);
    // What a resource of `group` waits for: nothing, a group still loading, or a group that cannot load
    // (a failed member, or a count that cannot be met); `blocking` (may be null) receives that group.
    enum class GroupWait { Ready, Busy, Failed };
    GroupWait checkGroups(const ResourceGroup* group, bool ownGroup, const ResourceGroup** blocking);
    ResourceGroup* findGroup(Identifier groupId);

    // Handles: 0x80650008 without an entry, 0x80650009 before the worker part is done, 0x8064000e for a
    // kind the handle does not take (the handle is left unbound).
    template <class T> zund::Result resolveHandle(ResourceHandle<T>* handle);
    zund::Result resolveResourceHandle(ResourceHandle<Resource>* handle) { return resolveHandle(handle); }

    // Script-created resources: a new entry in a group of its own, path kept as given, handle unbound.
    ResourceHandle<Resource> createRawResourceFromPath(const char* path, const Map<String, String>& options,
                                                       ResourceKind kind);
    ResourceHandle<Resource> createFontFromPath(const char* path, const Map<String, String>& options);
    ResourceHandle<Resource> createSoundFromPath(const char* path, const Map<String, String>& options);
    ResourceHandle<Resource> createRenderTargetFromPath(const char* path, const Map<String, String>& options);
    ResourceHandle<Resource> createImageFromPath(const char* path, const Map<String, String>& options);
    // With a metadata object of the image kind copied from `metadata` by the caller-supplied copier.
    ResourceHandle<Resource> createImageFromPathAdvanced(const char* path, const Map<String, String>& options,
                                                         ResourceMetaData* metadata);
    // The get twins: an existing entry of that path first (bound when its group is loaded).
    ResourceHandle<Resource> getFromPath(const char* path, const Map<String, String>& options, ResourceKind kind);

    // The pump: one bounded step; synchronize runs steps until both queues are empty.
    zund::Result update();
    // Runs steps until both queues are empty; loads left waiting for groups that nothing completes fail.
    void synchronize();
    // A whole round of the load queue found only resources waiting for other groups, with nothing read,
    // loaded or unloaded meanwhile: without a new request nothing can change.
    bool stalled() const;
    // When stalled: fails every waiting load (code 0x80650020, reported), and returns the first code.
    zund::Result failStalledLoads();
    // One pass over the load list: no step when it is empty, else steps until the cursor reaches its end.
    // Reads still running on a worker are not waited for. The first failing step's code, after the pass.
    zund::Result loadPass();
    void completeRead(zund::Result result, const void* bytes, std::uint32_t size, ResourceEntry* entry);
    static void runLoadJob(ResourceLoadJob* job);
    bool hasWork() const { return !loadQueue_.empty() || !unloadQueue_.empty(); }

    String resourceRoot;
    std::uint64_t lastPumpTimeNs = 0;

    const Map<Identifier, ResourceEntry>& entries() const { return entries_; }
    const Map<Identifier, Vector<Dependency>>& dependencies() const { return dependencies_; }
    const Map<Identifier, ResourceGroup>& groups() const { return groups_; }
    std::size_t loadQueueSize() const { return loadQueue_.size(); }
    std::size_t unloadQueueSize() const { return unloadQueue_.size(); }
    zund::concurrency::ThreadPool& workers() { return workers_; }

private:
    friend class Resource;

    zund::Result loadDatabaseText(const char* text, std::size_t length);
    zund::Result readResourceElement(json::ValueRef element);
    // Queues a group for unloading (the release that reached minRefCount).
    void queueGroupUnload(ResourceGroup* group);
    void dropRequestRecord(Identifier id);
    void dropReadState(Identifier id);
    // Waits for the entry's job, frees it; true when the job loaded something (not cancelled).
    bool finishJob(ResourceEntry* entry);
    zund::Result requestEntry(ResourceEntry* entry, ResourceHandle<Resource>* handle);
    zund::Result startFetch(ResourceEntry* entry);
    // The entry at the cursor failed: unloaded, back in Created with the code kept, out of the queue. The
    // reported forms log one line (with the reason, or the code's own words).
    zund::Result failLoad(ResourceEntry* entry, zund::Result code);
    zund::Result failLoad(ResourceEntry* entry, zund::Result code, const char* reason);
    zund::Result failLoadQuietly(ResourceEntry* entry, zund::Result code);
    // A waiting entry whose dependency groups cannot load: it fails with the failed member's code
    // (unreported: that member was), or with 0x80650020 for a count that cannot be met.
    zund::Result failDependent(ResourceEntry* entry, const ResourceGroup& blocking);
    Vector<ResourceEntry*> dependentsFirst();
    // Empties the database; objects are detached (kept in detached_ until clear).
    void dropDatabase();
    void removeAtCursor();
    void advanceCursor();
    ResourceHandle<Resource> createFromPath(const char* path, const Map<String, String>& options, ResourceKind kind,
                                            ResourceMetaData* metadata);

    Map<Identifier, ResourceEntry> entries_;
    Map<Identifier, Vector<Dependency>> dependencies_;
    Map<Identifier, ResourceGroup> groups_;
    List<ResourceEntry*> unloadQueue_;
    List<ResourceEntry*> loadQueue_;
    List<ResourceEntry*>::iterator cursor_;
    // Counted references on the resources an entry depends on, held while it loads.
    Map<Identifier, Vector<Resource*>> requestRecords_;
    pthread_mutex_t pendingReadsMutex_;
    Set<ResourceEntry*> pendingReads_;
    pthread_mutex_t readResultsMutex_;
    Map<Identifier, ResourceReadResult> readResults_;
    zund::concurrency::ThreadPool workers_;
    // Steps in a row that found only a resource waiting for other groups.
    std::size_t idleSteps_ = 0;
    struct DetachedResource {
        Resource* resource;
        bool loaded;
    };
    // Objects of dropped databases, dependents first, destroyed by clear.
    Vector<DetachedResource> detached_;
};

template <class T> zund::Result ResourceManager::resolveHandle(ResourceHandle<T>* handle) {
    ResourceEntry* entry = nullptr;
    const zund::Result result = getEntry(handle->id(), &entry);
    if (zund::IsFailure(result)) {
        return result;
    }
    if (entry->state != ResourceState::Loaded && entry->state != ResourceState::Ready) {
        return kResultNotLoaded;
    }
    if (!HandleKinds<T>::accepts(entry->kind)) {
        handle->reset();
        return kResultWrongResourceKind;
    }
    handle->bind(static_cast<T*>(entry->resource));
    return 0;
}

extern ResourceManager* g_resourceManager;
void createResourceManager();
void destroyResourceManager();

} // namespace dwen
