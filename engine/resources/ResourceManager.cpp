// The resource database: entries, groups and dependency lists from the database file, requests with
// their references, per-group counting, unloading, and the resources scripts create from paths.
#include "engine/resources/ResourceManager.h"

#include "base/concurrency/RecursiveMutex.h"
#include "engine/app/files/FileUtils.h"
#include "engine/resources/ResourcePaths.h"
#include "engine/scene/FactoryRegistry.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

namespace dwen {

// Set by createResourceManager. Resource::release reads it, and does nothing while it is null.
ResourceManager* g_resourceManager = nullptr;

namespace {

// The index of each name is its ResourceKind value, so the order here defines the mapping both
// ways.
constexpr const char* kKindNames[kResourceKindCount] = {
    "Resource",      "TextureResource",        "RenderTargetResource", "CameraCaptureResource",
    "FontResource",  "SpriteSheet",            "SpriteAnimationResource", "Scene",
    "SceneAnimation", "SoundResource",         "SpriteResource",       "RawResource",
};

void destroyJob(ResourceLoadJob* job) {
    zund::DestroyAndFree(job, zund::GlobalOrDefaultAllocator());
}

} // namespace

// The bounds check keeps out-of-range kinds from indexing past the table.
const char* resourceKindName(ResourceKind kind) {
    const auto index = static_cast<std::uint32_t>(kind);
    return index < kResourceKindCount ? kKindNames[index] : "?";
}

// An exact, case-sensitive match against the table; *kind is left unchanged when no name matches.
bool resourceKindFromName(const char* name, ResourceKind* kind) {
    for (std::uint32_t index = 0; index < kResourceKindCount; ++index) {
        if (std::strcmp(name, kKindNames[index]) == 0) {
            *kind = static_cast<ResourceKind>(index);
            return true;
        }
    }
    return false;
}

// The entry owns its metadata, including metadata handed over by createFromPath.
ResourceEntry::~ResourceEntry() {
    delete metadata;
}

const ResourceEntry* ResourceGroup::failedEntry() const {
    for (const ResourceEntry* entry : entries) {
        if (entry->loadFailed()) {
            return entry;
        }
    }
    return nullptr;
}

// Example: resourceCount 3 with only 2 database entries naming the group can never be met, so the
// group cannot load even if nothing has failed.
bool ResourceGroup::cannotLoad() const {
    return failedEntry() != nullptr || resourceCount > databaseEntries ||
           static_cast<std::int32_t>(entries.size()) > resourceCount;
}

// Example: a group counting 3 with 2 objects is not loaded even when both are Ready.
bool ResourceGroup::isLoaded() const {
    if (static_cast<std::int32_t>(entries.size()) != resourceCount) {
        return false;
    }
    for (const ResourceEntry* entry : entries) {
        if (entry->state != ResourceState::Ready) {
            return false;
        }
    }
    return true;
}

// References count on the group, not on the single resource.
void Resource::addRef(Resource* resource) {
    if (resource != nullptr && resource->entry_ != nullptr && resource->entry_->group != nullptr) {
        ++resource->entry_->group->refCount;
    }
}

void Resource::release(Resource* resource) {
    if (resource == nullptr || resource->entry_ == nullptr || resource->entry_->group == nullptr) {
        return;
    }
    ResourceGroup* group = resource->entry_->group;
    --group->refCount;
    // The test is for equality after the decrement. Example: minRefCount 0 and refCount 1; one
    // release brings it to 0 and queues the group's unload.
    if (group->refCount == group->minRefCount && g_resourceManager != nullptr) {
        g_resourceManager->queueGroupUnload(group);
    }
}

// cursor_ is an iterator into loadQueue_; it starts at the end of the empty queue, and
// dropDatabase resets it the same way.
ResourceManager::ResourceManager() : cursor_(loadQueue_.end()) {
    zund::concurrency::InitRecursiveMutex(&pendingReadsMutex_);
    zund::concurrency::InitRecursiveMutex(&readResultsMutex_);
}

ResourceManager::~ResourceManager() {
    clear();
    pthread_mutex_destroy(&readResultsMutex_);
    pthread_mutex_destroy(&pendingReadsMutex_);
}

// Does nothing when a manager exists. On allocation failure the global stays null.
void createResourceManager() {
    if (g_resourceManager == nullptr) {
        void* block = zund::Allocator::Allocate(zund::GlobalOrDefaultAllocator(), sizeof(ResourceManager),
                                                alignof(ResourceManager), 0);
        g_resourceManager = block != nullptr ? new (block) ResourceManager() : nullptr;
    }
}

// The workers are drained before the destructor's clear, so they are idle while the database is
// dropped.
void destroyResourceManager() {
    if (g_resourceManager != nullptr) {
        g_resourceManager->stopLoadingWorkers();
        zund::DestroyAndFree(g_resourceManager, zund::GlobalOrDefaultAllocator());
        g_resourceManager = nullptr;
    }
}

zund::Result ResourceManager::startLoadingWorkers() {
    return workers_.Initialize(4, 1020, "Resource loading worker thread", 65536, 17, 0);
}

void ResourceManager::stopLoadingWorkers() {
    // Waiting for idle is skipped when no workers were started; Shutdown runs in either case.
    if (workers_.WorkerCount() != 0) {
        workers_.WaitUntilIdle();
    }
    workers_.Shutdown();
}

// ---- Database ----

zund::Result ResourceManager::loadDatabase(const char* path) {
    // The buffer is read whole; size gives the number of bytes actually used by the parse below.
    Vector<std::uint8_t> bytes;
    std::uint64_t size = 0;
    const zund::Result result = FileUtils::readWholeFile(path, bytes, &size);
    if (zund::IsFailure(result)) {
        return result;
    }
    return loadDatabaseText(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(size));
}

zund::Result ResourceManager::loadDatabaseText(const char* text, std::size_t length) {
    json::Document document;
    const char* error = nullptr;
    if (!document.parse(text, length, &error)) {
        return kResultDatabaseNotJson;
    }
    const json::ValueRef root = document.root();
    json::ValueRef resources;
    std::uint32_t count = 0;
    zund::Result result = json::getMemberArray(root, "resources", &resources, &count);
    // The loop stops at the first failure, and that code is returned after the database is
    // dropped.
    for (std::uint32_t i = 0; zund::IsSuccess(result) && i < count; ++i) {
        json::ValueRef element;
        result = json::getArrayElementOfType(resources, i, json::ValueType::Object, &element);
        if (zund::IsSuccess(result)) {
            result = readResourceElement(element);
        }
    }
    json::ValueRef groups;
    // The "resourceGroups" array is read only after every resource; setGroup keeps the
    // databaseEntries counts that addEntry built up.
    if (zund::IsSuccess(result)) {
        result = json::getMemberArray(root, "resourceGroups", &groups, &count);
    }
    for (std::uint32_t i = 0; zund::IsSuccess(result) && i < count; ++i) {
        json::ValueRef element;
        const char* id = nullptr;
        std::int32_t resourceCount = 0;
        std::int32_t minRefCount = 0;
        result = json::getArrayElementOfType(groups, i, json::ValueType::Object, &element);
        // Each group needs "id", "resourceCount" and "minRefCount"; a missing one ends the whole
        // load.
        if (zund::IsSuccess(result)) result = json::getMemberString(element, "id", &id);
        if (zund::IsSuccess(result)) result = json::getMemberInt(element, "resourceCount", &resourceCount);
        if (zund::IsSuccess(result)) result = json::getMemberInt(element, "minRefCount", &minRefCount);
        if (zund::IsSuccess(result)) {
            setGroup(g_identifierTable->intern(id), resourceCount, minRefCount);
        }
    }
    // A failed element may leave an entry behind; dropping the database removes it together with
    // all the others.
    if (zund::IsFailure(result)) {
        // Objects already made may be in use by the running scene: they are only detached here.
        dropDatabase();
        return result;
    }
    return 0;
}

zund::Result ResourceManager::readResourceElement(json::ValueRef element) {
    const char* id = nullptr;
    const char* typeName = nullptr;
    zund::Result result = json::getMemberString(element, "id", &id);
    if (zund::IsSuccess(result)) result = json::getMemberString(element, "type", &typeName);
    if (zund::IsFailure(result)) {
        return result;
    }
    ResourceKind kind;
    // Unknown type names fail here, before any entry is added.
    if (!resourceKindFromName(typeName, &kind)) {
        return kResultUnknownResourceType;
    }
    ResourceContent content;
    std::int32_t contentType = 0;
    result = json::getMemberInt(element, "contentType", &contentType);
    // A missing "contentType" is not an error and leaves contentType 0, a path.
    if (zund::IsFailure(result) && result != json::kResultMissing) {
        return result;
    }
    // Only 0 (path) and 1 (inline) are accepted.
    if (contentType != 0 && contentType != 1) {
        return json::kResultWrongType;
    }
    content.contentType = static_cast<std::uint32_t>(contentType);
    if (contentType == 1) {
        const char* text = nullptr;
        std::uint32_t length = 0;
        result = json::getMemberString(element, "content", &text, &length);
        if (zund::IsFailure(result)) {
            return result;
        }
        // The length is copied with the bytes, so inline content may hold zero bytes.
        content.bytes.assign(text, text + length);
    } else {
        const char* path = nullptr;
        result = json::getMemberString(element, "path", &path);
        if (zund::IsFailure(result)) {
            return result;
        }
        // Paths with a known URL scheme are kept as they are; others are placed under
        // resourceRoot.
        if (parseUrlScheme(path).kind != Url::kUnknown) {
            content.path = path;
        } else {
            // Example: resourceRoot "res" and path "/a.png" give "res/a.png" by plain
            // concatenation; a relative path gets a separator appended to the root first.
            content.path = path[0] == '/' ? resourceRoot + path : appendPathSeparator(resourceRoot) + path;
        }
    }
    const char* groupId = nullptr;
    result = json::getMemberString(element, "groupId", &groupId);
    if (zund::IsFailure(result)) {
        return result;
    }
    const Identifier identifier = g_identifierTable->intern(id);
    // The entry exists before meta and dependencies are read, so a later failure here leaves it,
    // until loadDatabaseText drops the whole database.
    ResourceEntry* entry = addEntry(identifier, kind, std::move(content), g_identifierTable->intern(groupId));

    json::ValueRef meta;
    // findMember only tests for the key. getMemberObject then rejects a "meta" value that is not
    // an object with its own code.
    if (zund::IsSuccess(json::findMember(element, "meta", &meta))) {
        result = json::getMemberObject(element, "meta", &meta);
        if (zund::IsFailure(result)) {
            return result;
        }
        ResourceMetaData* metadata = nullptr;
        // Metadata objects are made by a factory keyed by the kind's number.
        result = g_resourceMetaDataFactoryRegistry != nullptr
                     ? g_resourceMetaDataFactoryRegistry->create(static_cast<std::uint32_t>(entry->kind), &metadata)
                     : kResultNoFactoryForKey;
        if (zund::IsFailure(result)) {
            return result;
        }
        // A repeated id replaces the metadata the earlier element set.
        delete entry->metadata;
        entry->metadata = metadata;
        // initFromEntry runs before readJson so that values in the JSON override what the path
        // implies.
        metadata->initFromEntry(*entry);
        result = metadata->readJson(meta);
        if (zund::IsFailure(result)) {
            return result;
        }
    }
    json::ValueRef dependencies;
    std::uint32_t count = 0;
    // The list is optional. Once present, each element must be an object with "id" and "refCount".
    if (zund::IsSuccess(json::findMember(element, "dependencies", &dependencies))) {
        result = json::getMemberArray(element, "dependencies", &dependencies, &count);
        for (std::uint32_t i = 0; zund::IsSuccess(result) && i < count; ++i) {
            json::ValueRef dependency;
            const char* dependencyId = nullptr;
            std::int32_t refCount = 0;
            result = json::getArrayElementOfType(dependencies, i, json::ValueType::Object, &dependency);
            if (zund::IsSuccess(result)) result = json::getMemberString(dependency, "id", &dependencyId);
            if (zund::IsSuccess(result)) result = json::getMemberInt(dependency, "refCount", &refCount);
            if (zund::IsSuccess(result)) {
                // Entries are appended, so a repeated resource id adds to its earlier dependency
                // list.
                dependencies_[identifier].push_back({g_identifierTable->intern(dependencyId), refCount});
            }
        }
    }
    return result;
}

// The pointer is to the map's own entry; *entry is left unchanged when the id is unknown.
zund::Result ResourceManager::getEntry(Identifier id, ResourceEntry** entry) {
    const auto it = entries_.find(id);
    if (it == entries_.end()) {
        return kResultNoEntry;
    }
    *entry = &it->second;
    return 0;
}

// Compares case-insensitively and skips inline entries. A mismatch, including one string ending
// early, ends the comparison; a match needs both strings to end together.
ResourceEntry* ResourceManager::findEntryByPath(const char* path) {
    for (auto& [id, entry] : entries_) {
        if (entry.content.contentType != ResourceContent::kPath) {
            continue;
        }
        const char* a = entry.content.path.c_str();
        const char* b = path;
        while (*a != '\0' && std::tolower(static_cast<unsigned char>(*a)) == std::tolower(static_cast<unsigned char>(*b))) {
            ++a;
            ++b;
        }
        if (*a == '\0' && *b == '\0') {
            return &entry;
        }
    }
    return nullptr;
}

// Resets refCount and the entry list but keeps databaseEntries, which addEntry counts.
void ResourceManager::setGroup(Identifier groupId, std::int32_t resourceCount, std::int32_t minRefCount) {
    ResourceGroup& group = groups_[groupId];
    group.id = groupId;
    group.resourceCount = resourceCount;
    group.minRefCount = minRefCount;
    group.refCount = 0;
    group.entries.clear();
}

ResourceGroup* ResourceManager::findGroup(Identifier groupId) {
    const auto it = groups_.find(groupId);
    return it != groups_.end() ? &it->second : nullptr;
}

// A repeated id keeps the first entry and discards the new content; databaseEntries grows only on
// insertion. An unknown group id creates a group with count 0 until setGroup runs.
ResourceEntry* ResourceManager::addEntry(Identifier id, ResourceKind kind, ResourceContent content,
                                         Identifier groupId) {
    const auto [it, inserted] = entries_.try_emplace(id);
    ResourceEntry& entry = it->second;
    if (inserted) {
        entry.id = id;
        entry.kind = kind;
        entry.content = std::move(content);
        entry.group = &groups_[groupId];
        entry.group->id = groupId;
        ++entry.group->databaseEntries;
    }
    return &entry;
}

// Entries with objects, each before every entry it depends on (depth first over the dependency lists; an
// entry already on the path is not entered again, so a cycle ends).
Vector<ResourceEntry*> ResourceManager::dependentsFirst() {
    // order collects each entry after all its dependencies (post-order); reversing it later puts
    // dependents first.
    Vector<ResourceEntry*> order;
    Set<ResourceEntry*> visited;
    Vector<std::pair<ResourceEntry*, std::size_t>> path;
    for (auto& [id, root] : entries_) {
        // An entry already reached from another root is skipped, so each entry appears once.
        if (!visited.insert(&root).second) {
            continue;
        }
        path.push_back({&root, 0});
        while (!path.empty()) {
            auto& [entry, next] = path.back();
            const auto dependencies = dependencies_.find(entry->id);
            // next is the index of the dependency to try; the entry is emitted only when its list
            // is used up.
            if (dependencies != dependencies_.end() && next < dependencies->second.size()) {
                ResourceEntry* dependency = nullptr;
                const Identifier dependencyId = dependencies->second[next++].id;
                // Unknown dependency ids and entries already visited are passed over, which also
                // stops cycles.
                if (zund::IsSuccess(getEntry(dependencyId, &dependency)) && visited.insert(dependency).second) {
                    path.push_back({dependency, 0});
                }
                // The pushed dependency is handled on the next pass; the reference to path.back()
                // is not used after the push.
                continue;
            }
            order.push_back(entry);
            path.pop_back();
        }
    }
    std::reverse(order.begin(), order.end());
    // Entries without objects have nothing to detach.
    std::erase_if(order, [](const ResourceEntry* entry) { return entry->resource == nullptr; });
    return order;
}

void ResourceManager::dropDatabase() {
    // Workers may still be loading objects of these entries: their jobs are waited for first. The objects
    // leave the database detached, dependents first; they no longer count on a group that is gone.
    for (ResourceEntry* entry : dependentsFirst()) {
        // finishJob waits for the worker; a job not cancelled counts as having loaded data.
        const bool jobLoaded = finishJob(entry);
        const bool loaded = jobLoaded || entry->state == ResourceState::Loaded || entry->state == ResourceState::Ready;
        entry->resource->setEntry(nullptr);
        // The loaded flag tells clear whether the object still needs an unload.
        detached_.push_back({entry->resource, loaded});
        entry->resource = nullptr;
        entry->state = ResourceState::NoObject;
    }
    for (auto& [id, entry] : entries_) {
        // Waits for and frees any job still left, so no worker writes to a job after its entry is
        // gone.
        finishJob(&entry);
    }
    requestRecords_.clear();
    unloadQueue_.clear();
    loadQueue_.clear();
    // The cursor would otherwise point into the cleared queue.
    cursor_ = loadQueue_.end();
    idleSteps_ = 0;
    // Workers share these two collections, so they are cleared under their own locks.
    pthread_mutex_lock(&pendingReadsMutex_);
    pendingReads_.clear();
    pthread_mutex_unlock(&pendingReadsMutex_);
    pthread_mutex_lock(&readResultsMutex_);
    readResults_.clear();
    pthread_mutex_unlock(&readResultsMutex_);
    entries_.clear();
    dependencies_.clear();
    groups_.clear();
}

void ResourceManager::clear() {
    dropDatabase();
    // Every object is unloaded before any is destroyed: unloading drops the handles an object holds, so
    // no destructor reaches an object destroyed before it; the dependents-first order keeps that true for
    // handles an unload leaves.
    for (const DetachedResource& detached : detached_) {
        // Only objects that held data are unloaded.
        if (detached.loaded) {
            detached.resource->unload();
        }
    }
    for (const DetachedResource& detached : detached_) {
        delete detached.resource;
    }
    detached_.clear();
}

// ---- Requests and references ----

zund::Result ResourceManager::requestResource(Identifier id, ResourceHandle<Resource>* handle) {
    // Unknown ids return the lookup's error and leave the handle as it is.
    ResourceEntry* entry = nullptr;
    const zund::Result result = getEntry(id, &entry);
    if (zund::IsFailure(result)) {
        return result;
    }
    return requestEntry(entry, handle);
}

zund::Result ResourceManager::requestEntry(ResourceEntry* entry, ResourceHandle<Resource>* handle) {
    // The object is made only on first request; a failing factory leaves the entry without one.
    if (entry->state == ResourceState::NoObject) {
        Resource* resource = nullptr;
        const zund::Result result = g_resourceFactoryRegistry != nullptr
                                        ? g_resourceFactoryRegistry->create(static_cast<std::uint32_t>(entry->kind), &resource)
                                        : kResultNoFactoryForKey;
        if (zund::IsFailure(result)) {
            return result;
        }
        resource->setEntry(entry);
        // Database metadata is applied when present; otherwise the resource sets its own defaults.
        if (entry->metadata != nullptr) {
            resource->applyMetaData(*entry->metadata);
        } else {
            resource->initDefault();
        }
        entry->resource = resource;
        entry->state = ResourceState::Created;
        // Only entries with objects are in the group's list, which isLoaded and cannotLoad count.
        entry->group->entries.push_back(entry);
    }
    if (handle != nullptr) {
        // The handle is bound before any loading, so it points at the object even while loading is
        // pending.
        handle->bind(entry->resource);
    }
    // A load already pending needs nothing more.
    if (entry->pendingOp == ResourcePendingOp::Load) {
        return 0;
    }
    // Reached for new objects and for entries back in Created, including after a failed load. An
    // entry whose unload is pending but that is in Created also lands here and is switched to
    // Load.
    if (entry->state == ResourceState::Created) {
        entry->pendingOp = ResourcePendingOp::Load;
        // An existing record means the dependency references and the queue place were already
        // taken, so they are not taken twice.
        const auto [record, isNew] = requestRecords_.try_emplace(entry->id);
        const auto dependencies = dependencies_.find(entry->id);
        if (dependencies != dependencies_.end()) {
            for (const Dependency& dependency : dependencies->second) {
                ResourceEntry* dependencyEntry = nullptr;
                zund::Result result = getEntry(dependency.id, &dependencyEntry);
                if (zund::IsSuccess(result)) {
                    // Dependencies are requested recursively without a handle; the first failure
                    // stops this request.
                    result = requestEntry(dependencyEntry, nullptr);
                }
                if (zund::IsFailure(result)) {
                    return result;
                }
                if (isNew) {
                    // At least one reference, whatever the file says.
                    for (std::int32_t i = 0; i < (dependency.refCount > 1 ? dependency.refCount : 1); ++i) {
                        Resource::addRef(dependencyEntry->resource);
                        // Each reference is recorded so that dropRequestRecord can give it back.
                        requestRecords_[entry->id].push_back(dependencyEntry->resource);
                    }
                }
            }
        }
        if (isNew) {
            loadQueue_.push_back(entry);
        }
        return 0;
    }
    // Only entries in Loading, Loaded or Ready get here, since Created returned above.
    if (entry->pendingOp == ResourcePendingOp::Unload) {
        // A request cancels the group's pending unload.
        const Vector<ResourceEntry*> members = entry->group->entries;
        for (ResourceEntry* member : members) {
            switch (member->state) {
            case ResourceState::NoObject:
            case ResourceState::Created:
                requestEntry(member, nullptr);
                break;
            case ResourceState::Loading:
            case ResourceState::Loaded:
                member->pendingOp = ResourcePendingOp::Load;
                break;
            case ResourceState::Ready:
                member->pendingOp = ResourcePendingOp::None;
                break;
            }
        }
    }
    return 0;
}

// Members already queued are skipped, so a group is never queued twice for the same member.
void ResourceManager::queueGroupUnload(ResourceGroup* group) {
    for (ResourceEntry* entry : group->entries) {
        if (entry->pendingOp == ResourcePendingOp::Unload) {
            continue;
        }
        if (entry->job != nullptr) {
            // The worker reads the flag once, before loading starts, so only jobs not yet started
            // are cancelled.
            entry->job->cancel.store(1, std::memory_order_seq_cst);
        }
        unloadQueue_.push_back(entry);
        entry->pendingOp = ResourcePendingOp::Unload;
    }
}

void ResourceManager::dropRequestRecord(Identifier id) {
    const auto it = requestRecords_.find(id);
    if (it == requestRecords_.end()) {
        return;
    }
    // Taken out first: a release may queue unloads, which never touch the records.
    Vector<Resource*> held = std::move(it->second);
    requestRecords_.erase(it);
    // Each release may bring a dependency's group to its minimum and queue it for unloading.
    for (Resource* resource : held) {
        Resource::release(resource);
    }
}

// pendingReads_ is keyed by entry and readResults_ by id, so results are erased even when the id
// has no entry.
void ResourceManager::dropReadState(Identifier id) {
    ResourceEntry* entry = nullptr;
    if (zund::IsSuccess(getEntry(id, &entry))) {
        pthread_mutex_lock(&pendingReadsMutex_);
        pendingReads_.erase(entry);
        pthread_mutex_unlock(&pendingReadsMutex_);
    }
    pthread_mutex_lock(&readResultsMutex_);
    readResults_.erase(id);
    pthread_mutex_unlock(&readResultsMutex_);
}

bool ResourceManager::finishJob(ResourceEntry* entry) {
    ResourceLoadJob* job = entry->job;
    if (job == nullptr) {
        return false;
    }
    // Blocks until the worker signals done, so the job is not destroyed while still in use.
    job->done.Wait(zund::concurrency::kWaitForever);
    const bool loaded = job->result != kResultLoadCancelled;
    destroyJob(job);
    entry->job = nullptr;
    return loaded;
}

void ResourceManager::unloadEntry(ResourceEntry* entry) {
    // A job that finished with data also counts, even before the pump marked the entry Loaded.
    bool hadData = entry->state == ResourceState::Loaded || entry->state == ResourceState::Ready;
    if (entry->job != nullptr && finishJob(entry)) {
        hadData = true;
    }
    if (hadData) {
        entry->resource->unload();
        entry->state = ResourceState::Created;
    }
    // Gives back the references this entry took on its dependencies, which may queue their groups
    // too.
    dropRequestRecord(entry->id);
    dropReadState(entry->id);
    ResourceGroup* group = entry->group;
    // While the group is still referenced only this entry's data goes; its object and the other
    // members stay.
    if (group->refCount != 0) {
        return;
    }
    for (ResourceEntry* member : group->entries) {
        if (member->resource == nullptr) {
            continue;
        }
        // A member still loading on a worker is waited for (and unloaded) before its object goes.
        if (member->job != nullptr && finishJob(member)) {
            member->resource->unload();
        } else if (member != entry && (member->state == ResourceState::Loaded || member->state == ResourceState::Ready)) {
            member->resource->unload();
        }
        delete member->resource;
        member->resource = nullptr;
        member->state = ResourceState::NoObject;
        member->pendingOp = ResourcePendingOp::None;
        dropRequestRecord(member->id);
        dropReadState(member->id);
    }
    group->entries.clear();
}

// Used where only ready or not matters; a failed group also counts as busy.
bool ResourceManager::isGroupBusy(const ResourceGroup* group, bool ownGroup) {
    return checkGroups(group, ownGroup, nullptr) != GroupWait::Ready;
}

ResourceManager::GroupWait ResourceManager::checkGroups(const ResourceGroup* group, bool ownGroup,
                                                        const ResourceGroup** blocking) {
    Set<const ResourceGroup*> visited;
    visited.insert(group);
    Vector<std::pair<const ResourceGroup*, bool>> pending{{group, ownGroup}};
    const ResourceGroup* busy = nullptr;
    // A group still missing members names a wait best.
    const ResourceGroup* incomplete = nullptr;
    // Iterative with a visited set: a dependency cycle between groups must not recurse forever. A group
    // that cannot load decides at once; a busy one only when none of the others cannot.
    while (!pending.empty()) {
        const auto [current, own] = pending.back();
        pending.pop_back();
        // The own group is only checked for members still loading on a worker; it is not required
        // to be complete.
        if (own) {
            for (const ResourceEntry* entry : current->entries) {
                if (entry->state == ResourceState::Loading && busy == nullptr) {
                    busy = current;
                }
            }
        } else if (current->cannotLoad()) {
            // Returns at once, naming the group that can never load.
            if (blocking != nullptr) {
                *blocking = current;
            }
            return GroupWait::Failed;
        } else if (!current->isLoaded()) {
            if (busy == nullptr) {
                busy = current;
            }
            // A group missing members is remembered separately because it explains a wait better
            // than one still loading.
            if (incomplete == nullptr && static_cast<std::int32_t>(current->entries.size()) < current->resourceCount) {
                incomplete = current;
            }
        }
        for (const ResourceEntry* entry : current->entries) {
            const auto dependencies = dependencies_.find(entry->id);
            if (dependencies == dependencies_.end()) {
                continue;
            }
            for (const Dependency& dependency : dependencies->second) {
                ResourceEntry* dependencyEntry = nullptr;
                if (zund::IsFailure(getEntry(dependency.id, &dependencyEntry))) {
                    continue;
                }
                // Groups are reached through their members' dependencies; the visited set enters
                // each once.
                if (visited.insert(dependencyEntry->group).second) {
                    pending.push_back({dependencyEntry->group, false});
                }
            }
        }
    }
    if (blocking != nullptr) {
        *blocking = incomplete != nullptr ? incomplete : busy;
    }
    return busy != nullptr ? GroupWait::Busy : GroupWait::Ready;
}

// ---- Script-created resources ----

ResourceHandle<Resource> ResourceManager::createFromPath(const char* path, const Map<String, String>& options,
                                                         ResourceKind kind, ResourceMetaData* metadata) {
    // Each script-created resource gets its own group of one, named by its id, with no minimum
    // reference count.
    const Identifier id = createUniqueId(path);
    setGroup(id, 1, 0);
    ResourceContent content;
    content.path = path;
    content.options = options;
    ResourceEntry* entry = addEntry(id, kind, std::move(content), id);
    if (metadata != nullptr) {
        // The entry takes ownership of the metadata and deletes it with the entry.
        delete entry->metadata;
        entry->metadata = metadata;
    }
    // The handle carries only the id; nothing is created or loaded until it is requested.
    return ResourceHandle<Resource>(id);
}

ResourceHandle<Resource> ResourceManager::createRawResourceFromPath(const char* path,
                                                                    const Map<String, String>& options,
                                                                    ResourceKind kind) {
    return createFromPath(path, options, kind, nullptr);
}

ResourceHandle<Resource> ResourceManager::createFontFromPath(const char* path, const Map<String, String>& options) {
    return createFromPath(path, options, ResourceKind::FontResource, nullptr);
}

ResourceHandle<Resource> ResourceManager::createSoundFromPath(const char* path, const Map<String, String>& options) {
    return createFromPath(path, options, ResourceKind::SoundResource, nullptr);
}

ResourceHandle<Resource> ResourceManager::createRenderTargetFromPath(const char* path,
                                                                     const Map<String, String>& options) {
    return createFromPath(path, options, ResourceKind::RenderTargetResource, nullptr);
}

ResourceHandle<Resource> ResourceManager::createImageFromPath(const char* path, const Map<String, String>& options) {
    return createFromPath(path, options, ResourceKind::TextureResource, nullptr);
}

ResourceHandle<Resource> ResourceManager::createImageFromPathAdvanced(const char* path,
                                                                      const Map<String, String>& options,
                                                                      ResourceMetaData* metadata) {
    return createFromPath(path, options, ResourceKind::TextureResource, metadata);
}

ResourceHandle<Resource> ResourceManager::getFromPath(const char* path, const Map<String, String>& options,
                                                      ResourceKind kind) {
    // A case-insensitive path match returns the existing entry, whose options are kept and the
    // given ones ignored.
    ResourceEntry* entry = findEntryByPath(path);
    if (entry == nullptr) {
        return createFromPath(path, options, kind, nullptr);
    }
    ResourceHandle<Resource> handle(entry->id);
    // The handle is bound only when the whole group is loaded; otherwise it carries just the id.
    if (entry->resource != nullptr && entry->group->isLoaded()) {
        handle.bind(entry->resource);
    }
    return handle;
}

} // namespace dwen
