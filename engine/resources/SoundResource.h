#pragma once

#include "engine/resources/Resource.h"
#include "engine/scene/ClassAllocator.h"
#include "platform/audio/AudioSource.h"

#include <cstdint>

namespace dwen {

inline constexpr zund::Result kResultSoundNotLoadable = 0x80780005;
// Sound files above this many bytes are streamed from their file; smaller ones are decoded whole.
inline constexpr std::uint64_t kLargestDecodedSoundFile = 262144;

// The "meta" block of a sound: whether it is meant to stream (kept; loading follows the file size).
class SoundResourceMetaData : public ResourceMetaData {
    DWEN_CLASS_ALLOCATOR(SoundResourceMetaData)

public:
    // "stream" is required.
    zund::Result readJson(json::ValueRef object) override;

    std::uint32_t kind = static_cast<std::uint32_t>(ResourceKind::SoundResource);
    bool stream = false;
};

// A sound the audio kit can play: decoded whole, or streamed from its file.
class SoundResource : public Resource {
    DWEN_CLASS_ALLOCATOR(SoundResource)

public:
    ~SoundResource() override { SoundResource::unload(); }

    void applyMetaData(const ResourceMetaData& metadata) override;
    zund::Result loadFromMemory(const void* bytes, std::uint32_t size) override;
    zund::Result loadFromFile(const char* path) override;
    // Destroys the source, which stops its voices.
    zund::Result unload() override;

    platform::audio::AudioSource* source() const { return source_; }
    bool isLoaded() const { return loaded_ != 0; }
    const SoundResourceMetaData& metadata() const { return metadata_; }

private:
    platform::audio::AudioSource* source_ = nullptr;
    std::uint8_t loaded_ = 0;
    SoundResourceMetaData metadata_;
};

// Registers the sound resource and metadata factories (kind 9) with the pool sizes of the engine's table.
zund::Result registerSoundResourceFactories();

} // namespace dwen
