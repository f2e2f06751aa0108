#pragma once

#include "base/Result.h"
#include "engine/resources/json/Json.h"

#include <cstdint>

namespace dwen {

struct ResourceEntry;

// Resource kinds: the numbers key the resource and metadata factories, the names are the "type" texts of
// the resource database and the Lua classes of pushed handles.
enum class ResourceKind : std::uint32_t {
    Resource = 0,
    TextureResource = 1,
    RenderTargetResource = 2,
    CameraCaptureResource = 3,
    FontResource = 4,
    SpriteSheet = 5,
    SpriteAnimationResource = 6,
    Scene = 7,
    SceneAnimation = 8,
    SoundResource = 9,
    SpriteResource = 10,
    RawResource = 11,
};

inline constexpr std::uint32_t kResourceKindCount = 12;

// The kind's name; "?" outside 0-11.
const char* resourceKindName(ResourceKind kind);
// The kind of an exact (case-sensitive) name; false for names outside the table.
bool resourceKindFromName(const char* name, ResourceKind* kind);

// Per-kind metadata read from an entry's "meta" block.
class ResourceMetaData {
public:
    virtual ~ResourceMetaData() = default;
    virtual void initFromEntry(const ResourceEntry&) {}
    virtual zund::Result readJson(json::ValueRef object) = 0;
};

// Every resource object; made by its kind's factory, counted per group, loaded by the pump: the worker
// part (loadFromMemory / loadFromFile) then the main-thread part (finishLoad).
class Resource {
public:
    virtual ~Resource() = default;
    virtual void initDefault() {}
    virtual void applyMetaData(const ResourceMetaData&) {}
    // Worker thread: parse the bytes (the file's bytes for loadFromFile's default).
    virtual zund::Result loadFromMemory(const void* bytes, std::uint32_t size) = 0;
    virtual zund::Result loadFromFile(const char* path);
    // Main thread, once the groups this resource depends on are loaded.
    virtual zund::Result finishLoad() { return 0; }
    // Drops what loading made; the object stays reusable.
    virtual zund::Result unload() = 0;

    // One reference more or less on the resource's group; the release that brings the group down to its
    // minimum queues the group's objects for unloading. Null and entry-less resources are ignored.
    static void addRef(Resource* resource);
    static void release(Resource* resource);

    ResourceEntry* entry() const { return entry_; }
    void setEntry(ResourceEntry* entry) { entry_ = entry; }

private:
    ResourceEntry* entry_ = nullptr;
};

} // namespace dwen
