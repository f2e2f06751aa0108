// Per-title voice variants: PCMF sample blocks from the image's PCM section, noise modes 1 and 2,
// the volume curve, the gain slide, noise voices that keep decoding, the echo clear on enable and
// the attack and release variants of single titles.
#include <gtest/gtest.h>

#include <vector>

#include "emulator/apu/tests/dsp_test_support.h"

namespace KMRD {
namespace {

using test::DspRig;
using test::TitleScope;

// PCM data of `entries` 32-byte entries: sample k = 100 x k, big-endian.
std::vector<uint8_t> rampData(uint32_t entries) {
    std::vector<uint8_t> data(entries * 32);
    for (uint32_t k = 0; k < entries * 16; ++k) {
        const uint16_t s = static_cast<uint16_t>(100 * k);
        data[2 * k] = static_cast<uint8_t>(s >> 8);
        data[2 * k + 1] = static_cast<uint8_t>(s);
    }
    return data;
}

struct IndexEntry {
    uint8_t check;
    uint16_t next;
    uint32_t offset;
};

std::vector<uint8_t> indexData(const std::vector<IndexEntry>& entries) {
    std::vector<uint8_t> out;
    for (const IndexEntry& e : entries) {
        out.insert(out.end(), {e.check, uint8_t(e.next), uint8_t(e.next >> 8), uint8_t(e.offset),
                               uint8_t(e.offset >> 8), uint8_t(e.offset >> 16)});
    }
    return out;
}

std::vector<uint8_t> pcmfBlock(uint32_t value, uint8_t flags, uint8_t check) {
    return {'P', 'C', 'M', 'F', uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), flags, check};
}

// A rig whose voice 0 plays one looping PCMF block as sample 0; returns the first decoded sample.
struct PcmfRig : DspRig {
    std::vector<uint8_t> data = rampData(4);  // 64 samples
    std::vector<uint8_t> index = indexData({{5, 0, 0}, {9, 2, 32}, {0, 0, 48}, {7, 1, 16}});

    PcmfRig() {
        dsp.pcmData = data.data();
        dsp.pcmDataSize = static_cast<uint32_t>(data.size() / 32);
        dsp.pcmIndex = index.data();
        dsp.pcmIndexSize = static_cast<uint32_t>(index.size() / 6);
    }
    int16_t firstSample(const std::vector<uint8_t>& block) {
        sample(0, 0x1000, 0x1000, block);
        voice(0, 0, 0x1000, 0x8F, 0xE0, 0);
        write(0x4C, 0x01);
        frames(1);
        return dsp.voices[0].samples[3];
    }
};

TEST(dsp_pcmf, blocks_play_raw_samples_by_check_and_index) {
    struct Case {
        const char* name;
        uint32_t value;
        uint8_t flags;
        uint8_t check;
        int16_t first;
    };
    const std::vector<Case> cases = {
        {"matching check byte plays from the offset", 16, 0x03, 0, 1600},
        {"a mismatch plays the first samples", 16, 0x03, 1, 0},
        {"an offset whose samples pass the end", 56, 0x03, 0, 0},
        {"the last whole run of 16 samples", 48, 0x03, 0, 4800},
        {"index walk follows next links", 1, 0x13, 0, 4800},
        {"index walk through two links, check mode 1", 3, 0x13 | 0x04, 0, 4800},
        {"index entry matching at once", 2, 0x13, 0, 4800},
        {"index walk ending at next 0", 0, 0x13, 0, 0},
        {"index out of range", 4, 0x13, 0, 0},
    };
    for (const Case& c : cases) {
        PcmfRig r;
        EXPECT_EQ(r.firstSample(pcmfBlock(c.value, c.flags, c.check)), c.first) << c.name;
        EXPECT_EQ(r.dsp.voices[0].blockEnd, 1) << c.name;
        EXPECT_EQ(r.dsp.voices[0].blockLoop, 1) << c.name;
    }
    PcmfRig r;
    r.firstSample(pcmfBlock(16, 0x03, 0));
    for (int k = 0; k < 16; ++k) EXPECT_EQ(r.dsp.voices[0].samples[3 + k], 100 * (16 + k)) << k;
}

TEST(dsp_pcmf, check_modes) {
    struct Case {
        uint8_t mode;
        int16_t e1;
        int16_t e2;
        uint8_t check;
    };
    // Worked by hand: 0x1234 >> 7 = 0x24; -0x1234 >> 7 = -37 (0xDB); (0x1234 - 0x1000) >> 6 = 8;
    // -28672 >> 7 = -224, (-28672 - 28672) >> 6 = -896, -224 ^ -896 = 0x3A0.
    const std::vector<Case> cases = {
        {0, 123, -456, 0x00}, {1, 0, 0x1234, 0x24}, {1, 0, -0x1234, 0xDB},
        {2, 0x1000, 0x1234, 0x2C}, {3, 28672, -28672, 0xA0}, {3, 0x1000, 0x1234, 0x2C},
    };
    PcmfRig r;
    for (const Case& c : cases) {
        const std::vector<uint8_t> hit = pcmfBlock(16, static_cast<uint8_t>(c.mode << 2), c.check);
        const std::vector<uint8_t> miss = pcmfBlock(16, static_cast<uint8_t>(c.mode << 2), uint8_t(c.check + 1));
        EXPECT_EQ(r.dsp.pcmfOffset(hit.data(), c.e1, c.e2), 16u) << "mode " << int(c.mode);
        EXPECT_EQ(r.dsp.pcmfOffset(miss.data(), c.e1, c.e2), 0u) << "mode " << int(c.mode);
    }
}

TEST(dsp_pcmf, damaged_sections_stay_inside_the_data) {
    // Exact-size heap buffers, so a read past either end shows under the address sanitiser.
    PcmfRig r;
    const std::vector<std::vector<IndexEntry>> indexes = {
        {{1, 1, 0}, {1, 2, 0}, {1, 1, 0}},         // a cycle without a match
        {{1, 7, 0}},                               // next out of range
        {{0, 0, 0x3FFFFF}},                        // the entry's offset far past the data
        {{1, 1, 0}, {0, 0, 49}},                   // the entry's samples pass the end
    };
    for (const auto& entries : indexes) {
        std::vector<uint8_t> index = indexData(entries);
        r.dsp.pcmIndex = index.data();
        r.dsp.pcmIndexSize = static_cast<uint32_t>(entries.size());
        const std::vector<uint8_t> block = pcmfBlock(0, 0x10, 0);
        EXPECT_EQ(r.dsp.pcmfOffset(block.data(), 0, 0), 0u);
    }
    const std::vector<uint8_t> plain = pcmfBlock(0xFFFFFF, 0x00, 0);
    EXPECT_EQ(r.dsp.pcmfOffset(plain.data(), 0, 0), 0u);

    // No PCM data at all: silence.
    PcmfRig empty;
    empty.dsp.pcmData = nullptr;
    empty.dsp.pcmDataSize = 0;
    EXPECT_EQ(empty.firstSample(pcmfBlock(0, 0x03, 0)), 0);
}

// --- Noise modes -------------------------------------------------------------------------------

TEST(dsp_noise_modes, modes_1_and_2_from_given_states) {
    struct Case {
        uint8_t mode;
        uint32_t state;
        uint32_t next;
        int16_t out;
    };
    const std::vector<Case> cases = {
        {1, 0, 0x2000, 0x4000},          // an empty register restarts
        {1, 0x2000, 0x1000, 0x2000},
        {1, 1, 0x4000, -32647},          // 0x8000 clamped
        {1, 3, 1, 2},                    // bits 0 and 1 equal: no feedback
        {2, 1, 2, 4},
        {2, 0x40000000, 0x80040001, 2},  // the new sign bit feeds back
        {2, 0x2000, 0x4000, -32647},
    };
    DspRig r;
    for (const Case& c : cases) {
        SoundDSP::s_noiseMode = c.mode;
        r.dsp.noiseState = c.state;
        r.dsp.noisePeriod = r.dsp.noiseCounter = 1;
        r.dsp.stepNoise();
        EXPECT_EQ(r.dsp.noiseState, c.next) << "mode " << int(c.mode) << " state " << c.state;
        EXPECT_EQ(r.dsp.noiseOut, c.out) << "mode " << int(c.mode) << " state " << c.state;
    }
    SoundDSP::s_noiseMode = 0;
}

// --- Volume curve, gain slide ------------------------------------------------------------------

TEST(dsp_volume_curve, meets_the_anchors_never_decreases_and_scales_volumes) {
    const int anchors[][2] = {{0, 0},      {1, 0},      {2, 1},       {10, 4},      {100, 41},
                              {500, 264},  {1000, 680}, {1500, 1249}, {2000, 1971}, {2047, 2046}};
    for (const auto& a : anchors) EXPECT_EQ(SoundDSP::s_volumeCurve[a[0]], a[1]) << a[0];
    for (int k = 1; k < 2048; ++k) ASSERT_LE(SoundDSP::s_volumeCurve[k - 1], SoundDSP::s_volumeCurve[k]) << k;

    TitleScope scope(4317);
    DspRig r;
    r.dsp.voices[0].envelope = 1000;
    r.write(0x00, 0x7F);
    EXPECT_EQ(r.dsp.voices[0].envVolume[0], (127 * 680) >> 3);
}

TEST(dsp_gain_slide, fixed_level_is_approached_by_32_per_step) {
    TitleScope scope(4154);
    DspRig r;
    r.square();
    r.voice(0, 0, 0x1000, 0x00, 0x00, 0x40);  // fixed level 1024
    r.write(0x4C, 0x01);
    EXPECT_EQ(r.dsp.voices[0].gainTarget, 1024);
    r.frames(10);
    EXPECT_EQ(r.dsp.voices[0].envelope, 320);
    r.frames(22);
    EXPECT_EQ(r.dsp.voices[0].envelope, 1024);
    EXPECT_EQ(r.dsp.voices[0].envPeriod, -1);
    r.frames(5);
    EXPECT_EQ(r.dsp.voices[0].envelope, 1024);
    r.write(0x07, 0x30);  // down to 768
    r.frames(8);
    EXPECT_EQ(r.dsp.voices[0].envelope, 768);
}

// --- Noise voices that keep decoding -----------------------------------------------------------

TEST(dsp_wrap_position, noise_voice_ends_by_its_sample_only_with_the_option) {
    for (const uint16_t title : {uint16_t{4096}, uint16_t{4316}}) {
        TitleScope scope(title);
        DspRig r;
        r.sample(0, 0x1000, 0x1000, test::encodeBrr(test::squareSamples(16, 8000), false));
        r.voice(0, 0, 0x1000, 0x8F, 0xE0, 0);
        r.write(0x3D, 0x01);
        r.write(0x4C, 0x01);
        r.frames(200);
        if (title == 4316) {
            EXPECT_EQ(r.dsp.voices[0].envMode, 0) << title;
        } else {
            EXPECT_NE(r.dsp.voices[0].envMode, 0) << title;
        }
        EXPECT_LT(r.dsp.voices[0].position >> 16, 32u);
    }
}

// --- Echo clear on enable (title 4342) ---------------------------------------------------------

TEST(dsp_echo_clear, clears_exactly_the_buffer) {
    struct Case {
        uint16_t title;
        uint8_t esa;
        uint8_t edl;
        uint32_t first;
        uint32_t end;  // 0 = nothing cleared
    };
    const std::vector<Case> cases = {
        {4342, 0xC9, 5, 0xC900, 0xF100},
        {4342, 0xC8, 5, 0, 0},  // not the title's buffer
        {4096, 0xC9, 5, 0, 0},  // not the title
    };
    for (const Case& c : cases) {
        TitleScope scope(c.title);
        DspRig r;
        r.write(0x6C, 0xE0);
        r.write(0x6D, c.esa);
        r.write(0x7D, c.edl);
        std::fill(r.ram + 0x8000, r.ram + 0x10000, uint8_t{0x55});
        r.write(0x6C, 0xC0);
        uint32_t cleared = 0;
        for (uint32_t a = 0x8000; a < 0x10000; ++a) cleared += r.ram[a] == 0;
        EXPECT_EQ(cleared, c.end - c.first) << c.title;
        if (c.end != 0) {
            EXPECT_EQ(r.ram[c.first - 1], 0x55);
            EXPECT_EQ(r.ram[c.first], 0);
            EXPECT_EQ(r.ram[c.end - 1], 0);
            EXPECT_EQ(r.ram[c.end], 0x55);
        }
    }
    // The option on a buffer that the register values would run past audio RAM: the buffer ends
    // at $FF01, so nothing beyond it is touched.
    SoundDSP::s_echoClearOnEnable = 1;
    DspRig r;
    r.write(0x6C, 0xE0);
    r.write(0x6D, 0xF0);
    r.write(0x7D, 0x0F);
    std::fill(r.ram + 0xF000, r.ram + 0x10000, uint8_t{0x55});
    r.write(0x6C, 0xC0);
    EXPECT_EQ(r.ram[0xFF00], 0);
    EXPECT_EQ(r.ram[0xFF01], 0x55);
    SoundDSP::s_echoClearOnEnable = 0;
}

// --- Single-title attack and release variants --------------------------------------------------

TEST(dsp_title_voices, attack_and_release_variants) {
    {
        TitleScope scope(4278);  // instant attack for SRCN 69 and 74 at attack rate 15
        DspRig r;
        r.voice(0, 69, 0x1000, 0x8F, 0xE0, 0);
        r.voice(1, 70, 0x1000, 0x8F, 0xE0, 0);
        r.write(0x4C, 0x03);
        EXPECT_EQ(r.dsp.voices[0].envelope, 2032);
        EXPECT_EQ(r.dsp.voices[1].envelope, 0);
    }
    {
        TitleScope scope(4266);  // SRCN 104: late, slow attack
        DspRig r;
        r.sample(104, 0x1000, 0x1000, test::encodeBrr(test::squareSamples(16, 8000), true));
        r.voice(0, 104, 0x1000, 0x8F, 0xE0, 0);
        r.write(0x4C, 0x01);
        EXPECT_EQ(r.dsp.voices[0].envCounter, 140);
        r.frames(140);
        EXPECT_EQ(r.dsp.voices[0].envelope, 32);
    }
    {
        TitleScope scope(4381);  // a silent release ends at once
        DspRig r;
        r.square();
        r.voice(0, 0, 0x1000, 0x8F, 0xE0, 0);
        r.write(0x4C, 0x01);
        r.frames(4);
        r.write(0x02, 0);
        r.write(0x03, 0);
        r.write(0x0C, 0);
        r.write(0x1C, 0);
        r.write(0x5C, 0x01);
        r.frames(1);
        EXPECT_EQ(r.dsp.voices[0].envMode, 0);
    }
    {
        TitleScope scope(4364);  // ADSR on restarts a fixed-level voice in attack
        DspRig r;
        r.square();
        r.voice(0, 0, 0x1000, 0x0F, 0xE0, 0x40);
        r.write(0x4C, 0x01);
        r.frames(6);
        ASSERT_EQ(r.dsp.voices[0].envMode, 3);
        r.write(0x05, 0x8F);  // through the hold table: applied on the fifth line
        r.frames(5);
        EXPECT_EQ(r.dsp.voices[0].envMode, 9);
        EXPECT_EQ(r.dsp.voices[0].envelope, 682);
    }
}

}  // namespace
}  // namespace KMRD
