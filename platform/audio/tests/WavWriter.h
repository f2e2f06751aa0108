/*
 * Builds little-endian RIFF WAVE byte images from a WavSpec: a header, an optional JUNK chunk, a
 * 16-byte PCM fmt chunk, the data chunk, an optional smpl chunk with one loop and an optional pad
 * chunk. The RIFF size is written as 0 first and patched once the image is complete. Samples16
 * produces data bytes from sample values; WriteFile and ReadFile move images to and from disk.
 */
#pragma once

// Builds RIFF WAVE files for tests and fixtures.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::audio::testing {

// Defaults describe mono 16-bit PCM at 48000 Hz.
struct WavSpec {
    std::uint16_t channels = 1;
    std::uint16_t bitsPerSample = 16;
    std::uint32_t sampleRate = 48000;
    // Raw sample bytes as they go into "data".
    std::vector<std::uint8_t> data;
    // Adds a 3-byte JUNK chunk before fmt, so readers must skip unknown chunks and their pad byte.
    bool junk = false;
    bool hasLoop = false;
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;
    // Bytes of a trailing "pad " chunk body (grows the file to a wanted size).
    std::uint32_t padding = 0;
};

// Low byte first; only the low 16 bits of value are written.
inline void PutU16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    PutU16(out, value & 0xffff);
    PutU16(out, value >> 16);
}

// Writes exactly four characters and no terminator.
inline void PutId(std::vector<std::uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(id[i]));
    }
}

inline std::vector<std::uint8_t> BuildWav(const WavSpec& spec) {
    std::vector<std::uint8_t> out;
    PutId(out, "RIFF");
    // RIFF size placeholder, patched at the end.
    PutU32(out, 0);
    PutId(out, "WAVE");
    if (spec.junk) {
        PutId(out, "JUNK");
        PutU32(out, 3);
        // Three bytes declared, four written: the fourth is the pad byte that evens the chunk.
        out.insert(out.end(), 4, 0); // odd size, padded to even
    }
    PutId(out, "fmt ");
    PutU32(out, 16);
    // Format tag 1 is integer PCM.
    PutU16(out, 1);
    PutU16(out, spec.channels);
    PutU32(out, spec.sampleRate);
    // Bytes per frame, e.g. stereo 16-bit gives 4 and a byte rate of 48000 * 4 = 192000.
    const std::uint32_t blockAlign = spec.channels * (spec.bitsPerSample / 8u);
    PutU32(out, spec.sampleRate * blockAlign);
    PutU16(out, blockAlign);
    PutU16(out, spec.bitsPerSample);
    PutId(out, "data");
    PutU32(out, static_cast<std::uint32_t>(spec.data.size()));
    out.insert(out.end(), spec.data.begin(), spec.data.end());
    // An odd data size gets a pad byte that the chunk size does not count.
    if (spec.data.size() & 1) {
        out.push_back(0);
    }
    if (spec.hasLoop) {
        PutId(out, "smpl");
        // 36 bytes of smpl header plus one 24-byte loop record.
        PutU32(out, 36 + 24);
        // Seven zero header fields; with the loop count and sampler-data size they make the 36
        // bytes.
        for (int field = 0; field < 7; ++field) {
            PutU32(out, 0);
        }
        PutU32(out, 1); // one loop
        // Sampler-data size.
        PutU32(out, 0);
        PutU32(out, 0);                // cue id
        PutU32(out, 0);                // type: forward
        PutU32(out, spec.loopStart);
        PutU32(out, spec.loopEnd);
        // Fraction and play count of the loop record.
        PutU32(out, 0);
        PutU32(out, 0);
    }
    if (spec.padding > 0) {
        PutId(out, "pad ");
        PutU32(out, spec.padding);
        // The body is padded to an even length, e.g. padding 5 writes 6 zero bytes.
        out.insert(out.end(), spec.padding + (spec.padding & 1), 0);
    }
    // The RIFF size counts everything after the "RIFF" id and the size field itself.
    const auto riffSize = static_cast<std::uint32_t>(out.size() - 8);
    for (int byte = 0; byte < 4; ++byte) {
        out[4 + byte] = static_cast<std::uint8_t>(riffSize >> (8 * byte));
    }
    return out;
}

inline std::vector<std::uint8_t> Samples16(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> out;
    for (std::int16_t sample : samples) {
        PutU16(out, static_cast<std::uint16_t>(sample));
    }
    return out;
}

// False if the file cannot be opened, written in full or closed; close is attempted even after a
// short write.
inline bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// Returns an empty vector when the file cannot be opened, so an unreadable file and an empty one
// look alike.
inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::uint8_t buffer[65536];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        std::fclose(file);
    }
    return bytes;
}

} // namespace platform::audio::testing
