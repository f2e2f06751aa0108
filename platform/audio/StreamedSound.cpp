/*
 * Plays WAV or Ogg Vorbis sounds straight from disk. load checks the format, records channels,
 * rate and length, and keeps the path and the WAV layout; the Ogg decoder it opens for this is
 * closed again at once. createInstance then opens a fresh file or decoder for each voice, so each
 * voice reads and seeks on its own. WAV instances read and convert up to 4096 frames at a time,
 * while Ogg instances pull floats directly from stb_vorbis.
 */
#include "platform/audio/StreamedSound.h"

#include "platform/audio/ByteReader.h"
#include "platform/audio/OggFormat.h"
#include "platform/audio/StbVorbis.h"

#include <cstdio>
#include <new>
#include <vector>

namespace platform::audio {

namespace {

class WavStreamInstance final : public AudioSourceInstance {
public:
    WavStreamInstance(const WavInfo& info, std::FILE* file) : info_(info), file_(file) {
        loopStart_ = info.hasLoop ? info.loopStart : 0;
        // The stored loop end is inclusive, so one is added in 64 bits to get an exclusive end. A
        // loop of 100..1500 plays frames 100 through 1500 and turns at 1501. Without a loop, the
        // whole data loops.
        loopEnd_ = info.hasLoop ? info.loopEnd + 1ull : info.sampleCount;
    }
    ~WavStreamInstance() override { std::fclose(file_); }

    std::uint32_t getAudio(float* out, std::uint32_t count, bool looping) override {
        // Bytes per stored frame count the file's channels: 16-bit four-channel data takes 8 bytes
        // per frame even though only two channels are played.
        const std::uint32_t frameBytes = info_.bitsPerSample / 8 * info_.fileChannels;
        std::uint32_t written = 0;
        while (written < count) {
            // A looping stream turns at the loop end; otherwise it plays to the end of the data.
            const std::uint64_t end = looping ? loopEnd_ : info_.sampleCount;
            if (position_ >= end) {
                // An empty range, such as data of zero frames, stops here instead of wrapping
                // forever.
                if (!looping || loopEnd_ <= loopStart_) {
                    break;
                }
                position_ = loopStart_;
                continue;
            }
            // Capped at kChunkFrames, so buffer_ never holds more than one chunk.
            const auto run = static_cast<std::uint32_t>(std::min<std::uint64_t>(
                std::min<std::uint64_t>(count - written, end - position_), kChunkFrames));
            buffer_.resize(static_cast<std::size_t>(run) * frameBytes);
            // Seeks before every chunk because position_ may have moved through seek or a loop
            // wrap. A failed seek or a short read ends the call with the frames written so far.
            if (fseeko(file_, static_cast<off_t>(info_.dataOffset + position_ * frameBytes), SEEK_SET) != 0 ||
                std::fread(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
                break;
            }
            ConvertWavFrames(info_, buffer_.data(), run, out + static_cast<std::size_t>(written) * info_.channels);
            written += run;
            position_ += run;
        }
        return written;
    }

    bool seek(std::uint64_t frame) override {
        // Clamped to the data; a looping stream at or past its loop end jumps to the loop start on
        // the next read.
        position_ = std::min<std::uint64_t>(frame, info_.sampleCount);
        return true;
    }

private:
    static constexpr std::uint32_t kChunkFrames = 4096;
    WavInfo info_;
    std::FILE* file_;
    std::uint64_t position_ = 0;
    std::uint64_t loopStart_ = 0;
    std::uint64_t loopEnd_ = 0;
    std::vector<std::uint8_t> buffer_;
};

class OggStreamInstance final : public AudioSourceInstance {
public:
    OggStreamInstance(stb_vorbis* decoder, std::uint32_t channels) : decoder_(decoder), channels_(channels) {}
    ~OggStreamInstance() override { stb_vorbis_close(decoder_); }

    std::uint32_t getAudio(float* out, std::uint32_t count, bool looping) override {
        std::uint32_t written = 0;
        bool wrapped = false;
        while (written < count) {
            // The returned count is in frames, while the length limit is given in floats.
            const int got = stb_vorbis_get_samples_float_interleaved(
                decoder_, static_cast<int>(channels_), out + static_cast<std::size_t>(written) * channels_,
                static_cast<int>((count - written) * channels_));
            if (got > 0) {
                written += static_cast<std::uint32_t>(got);
                // Any data clears the flag, so a later end of the stream may wrap again.
                wrapped = false;
                continue;
            }
            // At the end: a looping stream starts again, once per empty read so a silent file cannot spin.
            if (!looping || wrapped || !stb_vorbis_seek_start(decoder_)) {
                break;
            }
            wrapped = true;
        }
        return written;
    }

    bool seek(std::uint64_t frame) override {
        return stb_vorbis_seek(decoder_, static_cast<unsigned int>(frame)) != 0;
    }

private:
    stb_vorbis* decoder_;
    std::uint32_t channels_;
};

} // namespace

StreamedSound::~StreamedSound() {
    stopVoices();
}

KitError StreamedSound::load(const char* path) {
    // State is reset first, so a failed load leaves format kNone and createInstance returns null.
    stopVoices();
    format_ = Format::kNone;
    sampleCount_ = 0;
    if (path == nullptr) {
        return kKitInvalidParameter;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return kKitFileNotFound;
    }
    FileReader reader(file);
    KitError result = kKitFileLoadFailed;
    if (StartsAsOgg(reader)) {
        if (OggEndsCleanly(reader)) {
            int error = 0;
            stb_vorbis* decoder = stb_vorbis_open_filename(path, &error, nullptr);
            if (decoder != nullptr) {
                const stb_vorbis_info info = stb_vorbis_get_info(decoder);
                if (info.channels > 0 && info.sample_rate > 0) {
                    // Sources with more than two channels are asked for two channels in each
                    // instance.
                    channels_ = info.channels < 2 ? 1 : 2;
                    baseSampleRate_ = static_cast<float>(info.sample_rate);
                    sampleCount_ = stb_vorbis_stream_length_in_samples(decoder);
                    format_ = Format::kOgg;
                    result = kKitOk;
                }
                stb_vorbis_close(decoder);
            }
        }
    } else if (ParseWav(reader, wav_)) {
        channels_ = wav_.channels;
        baseSampleRate_ = static_cast<float>(wav_.sampleRate);
        sampleCount_ = wav_.sampleCount;
        format_ = Format::kWav;
        result = kKitOk;
    }
    std::fclose(file);
    if (result == kKitOk) {
        // The path is replaced only on success, since instances reopen the file by it.
        path_ = path;
    }
    return result;
}

AudioSourceInstance* StreamedSound::createInstance() {
    if (format_ == Format::kWav) {
        // Each voice gets its own handle, which its instance owns and closes.
        std::FILE* file = std::fopen(path_.c_str(), "rb");
        if (file == nullptr) {
            return nullptr;
        }
        auto* instance = new (std::nothrow) WavStreamInstance(wav_, file);
        if (instance == nullptr) {
            std::fclose(file);
        }
        return instance;
    }
    if (format_ == Format::kOgg) {
        int error = 0;
        stb_vorbis* decoder = stb_vorbis_open_filename(path_.c_str(), &error, nullptr);
        if (decoder == nullptr) {
            return nullptr;
        }
        auto* instance = new (std::nothrow) OggStreamInstance(decoder, channels_);
        if (instance == nullptr) {
            stb_vorbis_close(decoder);
        }
        return instance;
    }
    return nullptr;
}

} // namespace platform::audio
