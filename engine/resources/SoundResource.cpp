/*
 * Loads sounds for the audio kit, either decoding them whole or streaming them from their file,
 * and registers the sound resource and metadata factories. loadFromMemory always decodes.
 * loadFromFile first reads the file's size and then picks streaming or decoding from it. Both
 * start by unloading, and set source_ and loaded_ only on success. The stream flag from the
 * metadata is kept but does not steer loading.
 */
#include "engine/resources/SoundResource.h"

#include "base/Check.h"
#include "base/io/File.h"
#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/PoolSizes.h"
#include "platform/audio/DecodedSound.h"
#include "platform/audio/StreamedSound.h"

#include <new>

namespace dwen {

namespace {

// Placement-constructs in a block from the global allocator; returns null when allocation fails.
template <class T> T* newSource() {
    void* block = zund::Allocator::Allocate(zund::GlobalOrDefaultAllocator(), sizeof(T), alignof(T), 0);
    return block != nullptr ? new (block) T() : nullptr;
}

// Takes the pointer by reference and nulls it, so passing source_ also clears the member.
void destroySource(platform::audio::AudioSource*& source) {
    zund::DestroyAndFree(source, zund::GlobalOrDefaultAllocator());
    source = nullptr;
}

// Uses the engine's pool table row for sound resources in that group, or the given fallback when
// there is no row.
std::uint32_t poolCapacity(FactoryGroup group, std::uint32_t fallback) {
    const PoolSize* row = findPoolSize(group, static_cast<std::int32_t>(ResourceKind::SoundResource));
    return row != nullptr ? row->capacity : fallback;
}

} // namespace

zund::Result SoundResourceMetaData::readJson(json::ValueRef object) {
    bool value = false;
    ZUND_CHECK(json::getMemberBool(object, "stream", &value));
    stream = value;
    return 0;
}

// Metadata of any other type is ignored, and the current values stay.
void SoundResource::applyMetaData(const ResourceMetaData& metadata) {
    if (const auto* sound = dynamic_cast<const SoundResourceMetaData*>(&metadata)) {
        metadata_.kind = sound->kind;
        metadata_.stream = sound->stream;
    }
}

zund::Result SoundResource::loadFromMemory(const void* bytes, std::uint32_t size) {
    // Unloading first means a failed load leaves no source, not the previous one.
    unload();
    auto* sound = newSource<platform::audio::DecodedSound>();
    if (sound == nullptr) {
        return zund::kResultOutOfMemory;
    }
    platform::audio::AudioSource* made = sound;
    // Null or empty input is refused before the decoder is asked.
    if (bytes == nullptr || size == 0 ||
        sound->loadMemory(static_cast<const std::uint8_t*>(bytes), size) != platform::audio::kKitOk) {
        destroySource(made);
        return kResultSoundNotLoadable;
    }
    source_ = made;
    loaded_ = 1;
    return 0;
}

zund::Result SoundResource::loadFromFile(const char* path) {
    unload();
    std::uint64_t size = 0;
    {
        zund::io::File file;
        ZUND_CHECK(file.Open(path, zund::io::kFileAccessRead, zund::io::kOpenExisting));
        ZUND_CHECK(file.GetSize(&size));
        ZUND_CHECK(file.Close());
    }
    platform::audio::AudioSource* made = nullptr;
    platform::audio::KitError loaded = platform::audio::kKitOk;
    // For example, a 300000-byte file exceeds 262144 and is streamed, while a 100000-byte file is
    // decoded whole.
    if (size > kLargestDecodedSoundFile) {
        auto* stream = newSource<platform::audio::StreamedSound>();
        if (stream == nullptr) {
            return zund::kResultOutOfMemory;
        }
        made = stream;
        loaded = stream->load(path);
    } else {
        auto* sound = newSource<platform::audio::DecodedSound>();
        if (sound == nullptr) {
            return zund::kResultOutOfMemory;
        }
        made = sound;
        loaded = sound->loadFile(path);
    }
    if (loaded != platform::audio::kKitOk) {
        destroySource(made);
        return kResultSoundNotLoadable;
    }
    source_ = made;
    loaded_ = 1;
    return 0;
}

zund::Result SoundResource::unload() {
    loaded_ = 0;
    if (source_ != nullptr) {
        destroySource(source_);
    }
    return 0;
}

zund::Result registerSoundResourceFactories() {
    if (g_resourceFactoryRegistry == nullptr || g_resourceMetaDataFactoryRegistry == nullptr) {
        return kResultNoFactoryForKey;
    }
    constexpr auto kind = static_cast<std::uint32_t>(ResourceKind::SoundResource);
    auto* metadata = newFactory<ResourceFactory<ResourceMetaData, SoundResourceMetaData>>(
        kind, zund::GlobalOrDefaultAllocator(), poolCapacity(FactoryGroup::MetaData, 64));
    auto* resources = newFactory<ResourceFactory<Resource, SoundResource>>(
        kind, zund::GlobalOrDefaultAllocator(), poolCapacity(FactoryGroup::Resource, 256));
    // When either allocation fails, both factories are freed and nothing is registered.
    if (metadata == nullptr || resources == nullptr) {
        zund::DestroyAndFree(metadata, zund::GlobalOrDefaultAllocator());
        zund::DestroyAndFree(resources, zund::GlobalOrDefaultAllocator());
        return zund::kResultOutOfMemory;
    }
    ZUND_CHECK(g_resourceMetaDataFactoryRegistry->registerFactory(metadata));
    ZUND_CHECK(g_resourceFactoryRegistry->registerFactory(resources));
    return 0;
}

} // namespace dwen
