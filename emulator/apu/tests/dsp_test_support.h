// Test support for the DSP: a sample-block encoder, a ring reader, a WAV writer for ring contents
// and simple signal measurements.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "emulator/apu/AudioUnit.h"
#include "emulator/apu/tests/apu_line_driver.h"

namespace KMRD::test {

// Encodes samples (a multiple of 16) as filter-0 blocks, each with the smallest shift that holds
// its samples; the last block carries END, and LOOP when loop is set.
inline std::vector<uint8_t> encodeBrr(const std::vector<int16_t>& samples, bool loop) {
    std::vector<uint8_t> out;
    for (size_t start = 0; start < samples.size(); start += 16) {
        unsigned shift = 1;
        auto nibbleOf = [&](int16_t x, unsigned s) {
            return static_cast<int>(std::lround(static_cast<double>(x) / (1 << s)));
        };
        while (shift < 12) {
            bool fits = true;
            for (size_t k = 0; k < 16; ++k) {
                const int n = nibbleOf(samples[start + k], shift);
                fits = fits && n >= -8 && n <= 7;
            }
            if (fits) break;
            ++shift;
        }
        const bool last = start + 16 >= samples.size();
        out.push_back(static_cast<uint8_t>((shift << 4) | (last ? 1 : 0) | (last && loop ? 2 : 0)));
        for (size_t k = 0; k < 16; k += 2) {
            const int high = std::clamp(nibbleOf(samples[start + k], shift), -8, 7);
            const int low = std::clamp(nibbleOf(samples[start + k + 1], shift), -8, 7);
            out.push_back(static_cast<uint8_t>(((high & 15) << 4) | (low & 15)));
        }
    }
    return out;
}

// A square wave of `length` samples: the first half high, the second low.
inline std::vector<int16_t> squareSamples(size_t length, int16_t amplitude) {
    std::vector<int16_t> s(length);
    for (size_t k = 0; k < length; ++k) s[k] = k < length / 2 ? amplitude : static_cast<int16_t>(-amplitude);
    return s;
}

// Takes every waiting sample out of the ring, as the audio callback would.
inline void drainRing(SoundDSP& dsp, std::vector<int16_t>& into) {
    uint32_t read = dsp.loadRingRead();
    const uint32_t write = dsp.loadRingWrite();
    while (read != write) {
        into.push_back(dsp.ring[read]);
        read = (read + 1) & SoundDSP::kRingMask;
    }
    dsp.storeRingRead(static_cast<uint16_t>(read));
}

// Writes interleaved stereo s16 samples at 32,000 Hz to test-output/<name>.wav in the working
// directory (kept by CI as an artifact) and returns the path.
inline std::string writeWav(const std::string& name, const std::vector<int16_t>& samples) {
    std::filesystem::create_directories("test-output");
    const std::string path = "test-output/" + name + ".wav";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return {};
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    auto u32 = [&](uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, file);
    };
    auto u16 = [&](uint16_t v) {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, file);
    };
    std::fwrite("RIFF", 1, 4, file);
    u32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    u32(16);
    u16(1);             // PCM
    u16(2);             // stereo
    u32(32000);         // frames per second
    u32(32000 * 4);     // bytes per second
    u16(4);             // bytes per frame
    u16(16);            // bits per sample
    std::fwrite("data", 1, 4, file);
    u32(dataBytes);
    for (int16_t s : samples) u16(static_cast<uint16_t>(s));
    std::fclose(file);
    return path;
}

// Left-channel samples of frames [from, to).
inline std::vector<int16_t> leftChannel(const std::vector<int16_t>& stereo, size_t from, size_t to) {
    std::vector<int16_t> left;
    for (size_t f = from; f < to && 2 * f < stereo.size(); ++f) left.push_back(stereo[2 * f]);
    return left;
}

// Largest absolute sample.
inline int peak(const std::vector<int16_t>& s) {
    int p = 0;
    for (int16_t v : s) p = std::max(p, std::abs(static_cast<int>(v)));
    return p;
}

// Fundamental frequency from the rising zero crossings, at 32,000 frames per second.
inline double fundamentalHz(const std::vector<int16_t>& mono) {
    int first = -1;
    int last = -1;
    int crossings = 0;
    for (size_t k = 1; k < mono.size(); ++k) {
        if (mono[k - 1] < 0 && mono[k] >= 0) {
            if (first < 0) first = static_cast<int>(k);
            last = static_cast<int>(k);
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * 32000.0 / (last - first);
}

// FNV-1a over the samples, for golden hashes of rendered sound.
inline uint64_t hashSamples(const std::vector<int16_t>& s) {
    uint64_t h = 1469598103934665603ull;
    for (int16_t v : s) {
        for (int b = 0; b < 2; ++b) {
            h ^= static_cast<uint8_t>(static_cast<uint16_t>(v) >> (8 * b));
            h *= 1099511628211ull;
        }
    }
    return h;
}

// Selects a title's audio options for one test and restores those of the title before it.
struct TitleScope {
    explicit TitleScope(uint16_t title) : before(SoundCPU::s_titleNumber) {
        SoundCPU::s_titleNumber = title;
        SoundDSP::applyTitleOptions(title);
    }
    ~TitleScope() {
        SoundCPU::s_titleNumber = before;
        SoundDSP::applyTitleOptions(before);
    }
    TitleScope(const TitleScope&) = delete;
    TitleScope& operator=(const TitleScope&) = delete;
    uint16_t before;
};

inline constexpr uint16_t kDirectory = 0x0200;
inline constexpr uint32_t kOneFrame = 0x10000;  // a run step that renders exactly one frame

// A reset audio unit with sound on, the sample directory at kDirectory and full main volume;
// registers are written directly and frames rendered one at a time into `out`.
struct DspRig {
    std::unique_ptr<AudioUnit> unit = makeResetUnit();
    SoundDSP& dsp = unit->dsp;
    uint8_t* ram = unit->cpu.ram;
    std::vector<int16_t> out;

    DspRig() {
        write(0x6C, 0x20);  // sound on, echo writes off
        write(0x5D, kDirectory >> 8);
        write(0x0C, 0x7F);
        write(0x1C, 0x7F);
    }
    void write(uint8_t reg, uint8_t value) { dsp.writeRegister(reg, value); }
    uint8_t read(uint8_t reg) {
        ram[0xF2] = reg;
        return dsp.readRegister();
    }
    // Places blocks at `start` as sample srcn, looping back to `loop`.
    void sample(unsigned srcn, uint16_t start, uint16_t loop, const std::vector<uint8_t>& blocks) {
        const uint16_t entry = static_cast<uint16_t>(kDirectory + 4 * srcn);
        ram[entry] = uint8_t(start);
        ram[entry + 1] = uint8_t(start >> 8);
        ram[entry + 2] = uint8_t(loop);
        ram[entry + 3] = uint8_t(loop >> 8);
        for (size_t k = 0; k < blocks.size(); ++k) ram[static_cast<uint16_t>(start + k)] = blocks[k];
    }
    // Voice n at full volume playing srcn at pitch with the given envelope settings.
    void voice(unsigned n, unsigned srcn, uint16_t pitch, uint8_t adsr1, uint8_t adsr2, uint8_t gain) {
        const uint8_t base = static_cast<uint8_t>(n << 4);
        write(base | 0, 0x7F);
        write(base | 1, 0x7F);
        write(base | 2, uint8_t(pitch));
        write(base | 3, uint8_t(pitch >> 8));
        write(base | 4, uint8_t(srcn));
        write(base | 5, adsr1);
        write(base | 6, adsr2);
        write(base | 7, gain);
    }
    void frames(unsigned count) {
        for (unsigned k = 0; k < count; ++k) {
            dsp.run(kOneFrame);
            drainRing(dsp, out);
        }
    }
    // A looping 16-sample square as sample 0 at $1000.
    void square() { sample(0, 0x1000, 0x1000, encodeBrr(squareSamples(16, 28672), true)); }
};

}  // namespace KMRD::test
