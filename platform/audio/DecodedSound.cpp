/*
 * Decodes a whole WAV or Ogg Vorbis file into one interleaved float buffer, which instances then
 * play by reading it through a reference. loadFile reads the file into memory and hands it to
 * loadMemory. loadMemory picks Ogg by its "OggS" start, otherwise tries WAV, and decodes into
 * samples_. Each instance keeps its own frame position, so several voices can share one sound.
 * stopVoices runs before samples_ is cleared and in the destructor, since instances hold no copy
 * of it.
 */
#include "platform/audio/DecodedSound.h"

#include "platform/audio/ByteReader.h"
#include "platform/audio/OggFormat.h"
#include "platform/audio/StbVorbis.h"
#include "platform/audio/WavFormat.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::audio {

namespace {

class DecodedInstance final : public AudioSourceInstance {
public:
    explicit DecodedInstance(const DecodedSound& sound) : sound_(sound) {}

    // Copies runs of whole frames until count is reached or the data ends, wrapping to frame 0
    // when looping. With total 10, position 8 and count 5, it copies 2 frames, wraps, copies 3 and
    // returns 5; without looping it returns 2. A sound of zero frames stops at once instead of
    // wrapping forever.
    std::uint32_t getAudio(float* out, std::uint32_t count, bool looping) override {
        const std::uint32_t channels = sound_.channels();
        const std::uint64_t total = sound_.sampleCount();
        std::uint32_t written = 0;
        while (written < count) {
            if (position_ >= total) {
                if (!looping || total == 0) {
                    break;
                }
                position_ = 0;
            }
            const std::uint64_t run = std::min<std::uint64_t>(count - written, total - position_);
            std::memcpy(out + static_cast<std::size_t>(written) * channels,
                        sound_.samples().data() + position_ * channels, run * channels * sizeof(float));
            written += static_cast<std::uint32_t>(run);
            position_ += run;
        }
        return written;
    }

    bool seek(std::uint64_t frame) override {
        // Clamped to the frame count, so seeking past the end makes the next read return nothing
        // or wrap.
        position_ = std::min<std::uint64_t>(frame, sound_.sampleCount());
        return true;
    }

private:
    const DecodedSound& sound_;
    std::uint64_t position_ = 0;
};

} // namespace

DecodedSound::~DecodedSound() {
    stopVoices();
}

KitError DecodedSound::loadFile(const char* path) {
    std::FILE* file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) {
        return kKitFileNotFound;
    }
    FileReader reader(file);
    std::vector<std::uint8_t> bytes;
    KitError result = kKitFileLoadFailed;
    // An empty file fails here. Sizes above INT_MAX would be refused by loadMemory, whose Ogg
    // decoder takes an int size.
    if (reader.size() > 0 && reader.size() <= INT_MAX) {
        bytes.resize(static_cast<std::size_t>(reader.size()));
        if (reader.read(0, bytes.data(), bytes.size())) {
            result = kKitOk;
        }
    }
    std::fclose(file);
    return result == kKitOk ? loadMemory(bytes.data(), bytes.size()) : result;
}

KitError DecodedSound::loadMemory(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size == 0 || size > INT_MAX) {
        return kKitInvalidParameter;
    }
    // Cleared first, so a failed decode leaves zero frames rather than the previous sound.
    stopVoices();
    samples_.clear();
    sampleCount_ = 0;
    MemoryReader reader(data, size);
    if (StartsAsOgg(reader)) {
        return decodeOgg(data, size);
    }
    return decodeWav(data, size);
}

KitError DecodedSound::decodeOgg(const std::uint8_t* data, std::size_t size) {
    MemoryReader reader(data, size);
    if (!OggEndsCleanly(reader)) {
        return kKitFileLoadFailed;
    }
    int channels = 0;
    int rate = 0;
    short* decoded = nullptr;
    const int frames = stb_vorbis_decode_memory(data, static_cast<int>(size), &channels, &rate, &decoded);
    // Frees the decoder's buffer on every return below.
    std::unique_ptr<short, decltype(&std::free)> owner(decoded, &std::free);
    if (frames < 0 || channels <= 0 || rate <= 0 || (frames > 0 && decoded == nullptr)) {
        return kKitFileLoadFailed;
    }
    // More than two channels are cut to the first two. With four channels the stride into decoded
    // stays 4, while only indices 0 and 1 are copied.
    const std::uint32_t played = channels > 1 ? 2 : 1;
    samples_.resize(static_cast<std::size_t>(frames) * played);
    for (int frame = 0; frame < frames; ++frame) {
        for (std::uint32_t channel = 0; channel < played; ++channel) {
            samples_[static_cast<std::size_t>(frame) * played + channel] =
                static_cast<float>(decoded[static_cast<std::size_t>(frame) * channels + channel]) / 32768.0f;
        }
    }
    channels_ = played;
    baseSampleRate_ = static_cast<float>(rate);
    sampleCount_ = static_cast<std::uint32_t>(frames);
    return kKitOk;
}

KitError DecodedSound::decodeWav(const std::uint8_t* data, std::size_t size) {
    MemoryReader reader(data, size);
    WavInfo info;
    if (!ParseWav(reader, info)) {
        return kKitFileLoadFailed;
    }
    samples_.resize(static_cast<std::size_t>(info.sampleCount) * info.channels);
    ConvertWavFrames(info, data + info.dataOffset, info.sampleCount, samples_.data());
    channels_ = info.channels;
    baseSampleRate_ = static_cast<float>(info.sampleRate);
    sampleCount_ = info.sampleCount;
    return kKitOk;
}

AudioSourceInstance* DecodedSound::createInstance() {
    // The instance reads this sound by reference, so it must not outlive it; a failed allocation
    // returns null.
    return new (std::nothrow) DecodedInstance(*this);
}

} // namespace platform::audio
