/*
 * Reads a RIFF WAVE header in a fixed chunk order and converts its PCM frames to floats. ParseWav
 * fills a WavInfo with the data's offset, layout and length. It then scans the chunks after the
 * data for a sampler loop. ConvertWavFrames later uses that WavInfo to turn raw frames, whether
 * held in memory or read from a file, into interleaved floats.
 */
#include "platform/audio/WavFormat.h"

#include <cstring>

namespace platform::audio {

namespace {

bool ChunkIs(const char (&id)[4], const char* name) {
    return std::memcmp(id, name, 4) == 0;
}

bool ReadChunkHeader(ByteReader& reader, std::uint64_t position, char (&id)[4], std::uint32_t& size) {
    return reader.read(position, id, 4) && reader.readU32(position + 4, size);
}

std::uint64_t NextChunk(std::uint64_t position, std::uint32_t size) {
    // Chunks of odd size carry a pad byte: a 17-byte chunk at 12 puts the next one at 12 + 8 + 17
    // + 1 = 38.
    return position + 8 + size + (size & 1u);
}

void ReadLoop(ByteReader& reader, std::uint64_t chunk, std::uint32_t size, WavInfo& info) {
    // smpl: nine 32-bit fields, then 24-byte loops {cue id, type, start, end, fraction, play count}.
    constexpr std::uint32_t kHeader = 36;
    constexpr std::uint32_t kLoopSize = 24;
    std::uint32_t loops = 0;
    // The chunk must hold the header and at least one loop. The loop count is the eighth header
    // field, 28 bytes into the body. Only the first loop's start and end are used.
    if (size < kHeader + kLoopSize || !reader.readU32(chunk + 8 + 28, loops) || loops == 0) {
        return;
    }
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    if (reader.readU32(chunk + 8 + kHeader + 8, start) && reader.readU32(chunk + 8 + kHeader + 12, end)) {
        info.hasLoop = true;
        info.loopStart = start;
        info.loopEnd = end;
    }
}

} // namespace

bool ParseWav(ByteReader& reader, WavInfo& info) {
    // Reset first, so nothing from an earlier parse, such as a loop, survives a failure.
    info = WavInfo{};
    char id[4];
    char form[4];
    std::uint32_t size = 0;
    if (!ReadChunkHeader(reader, 0, id, size) || !ChunkIs(id, "RIFF") || !reader.read(8, form, 4) ||
        !ChunkIs(form, "WAVE")) {
        return false;
    }
    std::uint64_t position = 12;
    if (!ReadChunkHeader(reader, position, id, size)) {
        return false;
    }
    if (ChunkIs(id, "JUNK")) {
        position = NextChunk(position, size);
        if (!ReadChunkHeader(reader, position, id, size)) {
            return false;
        }
    }
    std::uint16_t format = 0;
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;
    std::uint32_t rate = 0;
    if (!ChunkIs(id, "fmt ") || size != 16 || !reader.readU16(position + 8, format) ||
        !reader.readU16(position + 10, channels) || !reader.readU32(position + 12, rate) ||
        !reader.readU16(position + 22, bits)) {
        return false;
    }
    // Format tag 1 is integer PCM.
    if (format != 1 || channels == 0 || rate == 0 || (bits != 8 && bits != 16)) {
        return false;
    }
    position = NextChunk(position, size);
    if (!ReadChunkHeader(reader, position, id, size)) {
        return false;
    }
    if (ChunkIs(id, "LIST")) {
        position = NextChunk(position, size);
        if (!ReadChunkHeader(reader, position, id, size)) {
            return false;
        }
    }
    if (!ChunkIs(id, "data")) {
        return false;
    }
    info.dataOffset = position + 8;
    // Compared by subtraction, so a huge size cannot overflow a sum.
    if (info.dataOffset > reader.size() || size > reader.size() - info.dataOffset) {
        return false;
    }
    info.fileChannels = channels;
    info.channels = channels > 1 ? 2 : 1;
    info.bitsPerSample = bits;
    info.sampleRate = rate;
    info.dataSize = size;
    // Whole frames only: 4000 bytes of 16-bit stereo give 4000 / 2 / 2 = 1000 frames, and a
    // partial last frame is dropped.
    info.sampleCount = size / (bits / 8u) / channels;

    // A chunk header cut off by the file's end ends the scan without failing. Only the first smpl
    // chunk that yields a loop is kept.
    for (position = NextChunk(position, size); position + 8 <= reader.size();
         position = NextChunk(position, size)) {
        if (!ReadChunkHeader(reader, position, id, size)) {
            break;
        }
        if (ChunkIs(id, "smpl") && !info.hasLoop) {
            ReadLoop(reader, position, size, info);
        }
    }
    // loopEnd is inclusive, so it must be below the frame count: with 8 frames, a loop ending at 8
    // fails.
    if (info.hasLoop && (info.loopStart > info.loopEnd || info.loopEnd >= info.sampleCount)) {
        return false;
    }
    return true;
}

void ConvertWavFrames(const WavInfo& info, const std::uint8_t* data, std::uint32_t count, float* out) {
    const std::uint32_t bytes = info.bitsPerSample / 8;
    // The stride counts every stored channel while only info.channels are converted, so channels
    // past the second are skipped.
    const std::uint32_t stride = bytes * info.fileChannels;
    for (std::uint32_t frame = 0; frame < count; ++frame) {
        const std::uint8_t* in = data + static_cast<std::size_t>(frame) * stride;
        for (std::uint32_t channel = 0; channel < info.channels; ++channel) {
            *out++ = WavSampleToFloat(in + channel * bytes, info.bitsPerSample);
        }
    }
}

} // namespace platform::audio
