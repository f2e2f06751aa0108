#pragma once

#include "platform/audio/AudioSource.h"
#include "platform/audio/KitError.h"
#include "platform/audio/WavFormat.h"

#include <string>

namespace platform::audio {

// A sound read from its file while it plays: Ogg Vorbis, or RIFF WAVE with an optional "smpl" loop.
// Every voice opens the file for itself.
class StreamedSound final : public AudioSource {
public:
    enum class Format { kNone, kOgg, kWav };

    ~StreamedSound() override;

    KitError load(const char* path);
    AudioSourceInstance* createInstance() override;

    Format format() const { return format_; }
    const WavInfo& wavInfo() const { return wav_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    Format format_ = Format::kNone;
    WavInfo wav_;
};

} // namespace platform::audio
