#pragma once

#include "platform/audio/ByteReader.h"

#include <cstdint>

namespace platform::audio {

// Where a RIFF WAVE file keeps its PCM data and how to read it.
struct WavInfo {
    std::uint32_t fileChannels = 0;  // channels stored per frame
    std::uint32_t channels = 0;      // channels played: 1, or 2 for anything above 1
    std::uint32_t bitsPerSample = 0; // 8 (unsigned) or 16 (signed little-endian)
    std::uint32_t sampleRate = 0;
    std::uint64_t dataOffset = 0;
    std::uint32_t dataSize = 0;
    std::uint32_t sampleCount = 0;   // frames
    bool hasLoop = false;            // a "smpl" chunk with at least one loop
    std::uint32_t loopStart = 0;     // first frame of the loop
    std::uint32_t loopEnd = 0;       // last frame of the loop (inclusive)
};

// Walks "RIFF" "WAVE" [JUNK] "fmt " (16 bytes, PCM, 8 or 16 bits) [LIST] "data", then the chunks after the
// data for a "smpl" loop. False for anything else, for data or loops beyond the file, or zero channels.
bool ParseWav(ByteReader& reader, WavInfo& info);

// One sample of the data as a float in -1 .. 1.
inline float WavSampleToFloat(const std::uint8_t* sample, std::uint32_t bitsPerSample) {
    if (bitsPerSample == 8) {
        return (static_cast<float>(sample[0]) - 128.0f) / 128.0f;
    }
    const auto value = static_cast<std::int16_t>(sample[0] | (sample[1] << 8));
    return static_cast<float>(value) / 32768.0f;
}

// Converts count frames of file data to interleaved floats of info.channels per frame.
void ConvertWavFrames(const WavInfo& info, const std::uint8_t* data, std::uint32_t count, float* out);

} // namespace platform::audio
