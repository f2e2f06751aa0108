// The echo stage, the noise generator and pitch modulation, driven through register writes.
#include <gtest/gtest.h>

#include <vector>

#include "emulator/apu/tests/dsp_test_support.h"

namespace KMRD {
namespace {

using test::DspRig;

// Only the high byte reaches register 0x6D, so the buffer starts on a 256-byte page; 0x4000 has a
// zero low byte.
constexpr uint16_t kEchoBuffer = 0x4000;

// Stores the sample little-endian, low byte first: -9000 is 0xDCD8, so 0xD8 goes to address and
// 0xDC to address + 1.
void pokeSample(uint8_t* ram, uint32_t address, int16_t value) {
    ram[address] = static_cast<uint8_t>(value);
    ram[address + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}

// The high byte is shifted as an int and the cast to int16_t restores the sign, so 0xD8, 0xDC
// reads back as -9000.
int16_t peekSample(const uint8_t* ram, uint32_t address) {
    return static_cast<int16_t>(ram[address] | (ram[address + 1] << 8));
}

// Echo buffer of 512 frames at kEchoBuffer; all FIR taps 0 but C0.
void setUpEcho(DspRig& r, uint8_t flg, uint8_t feedback) {
    r.write(0x6D, kEchoBuffer >> 8);
    // Gives the 512-frame buffer; at 4 bytes per stereo frame that is the 2048 bytes the tests
    // clear or fill, and echoPos wraps after 512 frames.
    r.write(0x7D, 0x01);
    r.write(0x0D, feedback);
    // Clears taps 1 to 7 at registers 0x1F, 0x2F up to 0x7F, leaving C0 at 0x0F as the only
    // weight.
    for (unsigned k = 1; k < 8; ++k) r.write(static_cast<uint8_t>(0x0F + 16 * k), 0);
    r.write(0x0F, 0x7F);
    r.write(0x2C, 0x7F);
    r.write(0x3C, 0x7F);
    // FLG is written last; tests pass 0x20 to keep the buffer unwritten while it is still read and
    // advanced.
    r.write(0x6C, flg);
}

TEST(dsp_echo, impulse_repeats_every_512_frames_at_half_amplitude) {
    DspRig r;
    std::fill(r.ram + kEchoBuffer, r.ram + kEchoBuffer + 2048, 0);
    setUpEcho(r, 0x00, 0x40);
    EXPECT_EQ(r.dsp.echoWriteEnabled, 1);
    // A click: one loud sample, then a silent block that loops.
    std::vector<int16_t> click(32, 0);
    click[0] = 24000;
    // The loop point 0x1009 is the second 9-byte block, so the click block plays once and the
    // silent block repeats.
    r.sample(0, 0x1000, 0x1009, test::encodeBrr(click, true));
    r.voice(0, 0, 0x1000, 0x00, 0x00, 0x7F);
    // Routes voice 0 into the echo accumulator; 0x4C then keys it on.
    r.write(0x4D, 0x01);
    r.write(0x4C, 0x01);
    r.frames(512 * 5);

    auto windowPeak = [&](size_t from) { return test::peak(test::leftChannel(r.out, from, from + 16)); };
    size_t start = 0;
    while (start < 512 && r.out[2 * start] == 0) ++start;
    ASSERT_LT(start, 8u);
    // The first repeat comes one buffer length (512 frames) after the click; the window starts 4
    // frames early to take in small timing offsets.
    int previous = windowPeak(512 + start - 4);
    EXPECT_GT(previous, 10000);
    for (int k = 2; k <= 4; ++k) {
        const int peak = windowPeak(512 * k + start - 4);
        // Each pass scales by feedback 0x40 times C0 0x7F over 16384: 64 * 127 / 16384 is about
        // 0.496, the half amplitude in the test's name.
        EXPECT_NEAR(double(peak) / previous, 64.0 * 127 / 16384, 0.01) << "repeat " << k;
        // Nothing between the repeats.
        EXPECT_EQ(test::peak(test::leftChannel(r.out, 512 * (k - 1) + start + 20, 512 * k + start - 4)), 0);
        previous = peak;
    }
}

TEST(dsp_echo, writes_off_reads_and_advances_without_writing) {
    DspRig r;
    // A distinct pattern in each slot, so any write into the buffer would change the bytes
    // compared below.
    for (uint32_t k = 0; k < 2048; k += 2) pokeSample(r.ram, kEchoBuffer + k, static_cast<int16_t>(k * 13 - 9000));
    const std::vector<uint8_t> before(r.ram + kEchoBuffer, r.ram + kEchoBuffer + 2048);
    setUpEcho(r, 0x20, 0x40);
    r.sample(0, 0x1000, 0x1000, test::encodeBrr(test::squareSamples(16, 20000), true));
    r.voice(0, 0, 0x1000, 0x00, 0x00, 0x7F);
    r.write(0x4D, 0x01);
    r.write(0x4C, 0x01);
    r.frames(700);
    EXPECT_EQ(std::vector<uint8_t>(r.ram + kEchoBuffer, r.ram + kEchoBuffer + 2048), before);
    // 700 frames is one full 512-frame pass plus 188, so echoPos sits at 4 * 188 = 752 bytes in.
    EXPECT_EQ(r.dsp.echoPos, r.ram + kEchoBuffer + 4 * (700 - 512));
}

// C0 = 0x7F alone and EFB 0: the echo output is the buffer contents x 127 x EVOL.
TEST(dsp_echo, fir_c0_alone_scales_the_buffer) {
    struct Row {
        int16_t value;
        int8_t volume;
    };
    // Worked rows: 1000 at EVOL 0x7F gives (16129000 + 8192) >> 14 = 984, and 5 at EVOL 3 rounds
    // down to 0.
    for (const Row row : {Row{1000, 0x7F}, Row{-1000, 0x40}, Row{32767, 0x7F}, Row{-32768, -128}, Row{5, 3}}) {
        SCOPED_TRACE(testing::Message() << row.value << " x EVOL " << int(row.volume));
        DspRig r;
        for (uint32_t k = 0; k < 2048; k += 2) pokeSample(r.ram, kEchoBuffer + k, row.value);
        // EFB 0 and writes off keep every buffer slot at row.value for the whole run.
        setUpEcho(r, 0x20, 0x00);
        // Main volumes at 0 leave only the echo path in the output.
        r.write(0x0C, 0);
        r.write(0x1C, 0);
        r.write(0x2C, static_cast<uint8_t>(row.volume));
        r.write(0x3C, static_cast<uint8_t>(row.volume));
        r.frames(4);
        const int expected = std::clamp((127 * row.volume * row.value + 0x2000) >> 14, -32768, 32767);
        // out[6] and out[7] are frame 3, left and right, checked after the run has gone past the
        // first frames.
        EXPECT_EQ(r.out[6], expected);
        EXPECT_EQ(r.out[7], expected);
    }
}

// A coefficient in tap k weighs the sample k frames old: an impulse in the buffer comes out k frames late.
TEST(dsp_echo, each_tap_weighs_the_sample_of_its_age) {
    for (unsigned k = 0; k < 8; ++k) {
        SCOPED_TRACE(testing::Message() << "tap " << k);
        DspRig r;
        std::fill(r.ram + kEchoBuffer, r.ram + kEchoBuffer + 2048, 0);
        // Frame 20 starts at byte 4 * 20 = 80; only its left half is set, so the right channel
        // must stay silent.
        pokeSample(r.ram, kEchoBuffer + 4 * 20, 10000);  // left sample of frame 20
        setUpEcho(r, 0x20, 0x00);
        // With C0 cleared, tap k alone weighs the buffer.
        r.write(0x0F, 0);
        r.write(static_cast<uint8_t>(0x0F + 16 * k), 0x40);
        r.frames(40);
        for (unsigned f = 0; f < 40; ++f) {
            // With EVOL 127 and a tap of 0x40: (127 * 64 * 10000 + 8192) >> 14 = 4961, heard only
            // at frame 20 + k.
            const int expected = f == 20 + k ? (127 * 64 * 10000 + 0x2000) >> 14 : 0;
            EXPECT_EQ(r.out[2 * f], expected) << "frame " << f;
            EXPECT_EQ(r.out[2 * f + 1], 0) << "frame " << f;
        }
    }
}

TEST(dsp_echo, feedback_mixes_the_echo_voices_into_the_buffer) {
    DspRig r;
    std::fill(r.ram + kEchoBuffer, r.ram + kEchoBuffer + 2048, 0);
    setUpEcho(r, 0x00, 0x00);
    r.sample(0, 0x1000, 0x1000, test::encodeBrr(test::squareSamples(16, 20000), true));
    r.voice(0, 0, 0x1000, 0x00, 0x00, 0x7F);
    r.write(0x4C, 0x01);
    r.frames(32);
    // Voice 0 mixes into the main accumulator: the buffer stays silent.
    EXPECT_EQ(test::peak(std::vector<int16_t>(reinterpret_cast<int16_t*>(r.ram + kEchoBuffer),
                                              reinterpret_cast<int16_t*>(r.ram + kEchoBuffer + 128))),
              0);
    r.write(0x4D, 0x01);
    // Byte offset of the slot the next frame writes, taken before that frame runs.
    const uint32_t at = static_cast<uint32_t>(r.dsp.echoPos - r.ram);
    r.frames(1);
    // The echo accumulator is written as it stands (EFB 0) and heard in the main output too.
    const int16_t written = peekSample(r.ram, at);
    EXPECT_NE(written, 0);
    EXPECT_EQ(r.out.back() != 0, true);
}

TEST(dsp_noise, generator_follows_its_rule) {
    DspRig r;
    // The low five bits give the rate and 0x20 is the same FLG bit the echo setup uses.
    r.write(0x6C, 0x3F);  // rate 31: a step every frame
    uint32_t state = 1;
    for (int step = 0; step < 200; ++step) {
        r.frames(1);
        // The test's own model of the generator: shift left and XOR 0x40001 whenever bit 30 was
        // set, starting from state 1.
        const uint32_t next = (state << 1) ^ ((state & 0x40000000) ? 0x40001u : 0u);
        state = next;
        // The low 16 bits taken as signed and scaled by 32640 / 32768; state 2 gives 65280 / 32768
        // = 1.
        const int expected = static_cast<int16_t>(next & 0xFFFF) * 32640 / 32768;
        ASSERT_EQ(r.dsp.noiseOut, expected) << "step " << step;
    }
}

TEST(dsp_noise, rate_sets_the_period) {
    for (uint8_t rate : {26, 20, 31}) {
        SCOPED_TRACE(testing::Message() << "rate " << int(rate));
        DspRig r;
        r.write(0x6C, static_cast<uint8_t>(0x20 | rate));
        std::vector<int> changes;
        uint32_t last = r.dsp.noiseState;
        for (int f = 1; f <= 200; ++f) {
            r.frames(1);
            if (r.dsp.noiseState != last) changes.push_back(f);
            last = r.dsp.noiseState;
        }
        // At least two changes are needed to measure one gap, so even rate 26 must step twice
        // within 200 frames.
        ASSERT_GE(changes.size(), 2u);
        for (size_t k = 1; k < changes.size(); ++k) {
            EXPECT_EQ(uint32_t(changes[k] - changes[k - 1]), SoundDSP::s_rates[rate]);
        }
    }
}

TEST(dsp_noise, noise_voice_ignores_pitch_and_end_blocks) {
    DspRig r;
    r.write(0x6C, 0x3F);
    r.sample(0, 0x1000, 0x1000, test::encodeBrr(test::squareSamples(16, 20000), false));
    // Pitch 0x0123 is set only to show that noise ignores it.
    r.voice(0, 0, 0x0123, 0x00, 0x00, 0x7F);
    r.write(0x3D, 0x01);
    r.write(0x4C, 0x01);
    for (int f = 1; f <= 300; ++f) {
        r.frames(1);
        // The position gains exactly one whole sample (0x10000) per frame and its integer part
        // cycles through 0 to 31.
        ASSERT_EQ(r.dsp.voices[0].position >> 16, uint32_t(f % 32)) << "frame " << f;
        ASSERT_EQ(r.dsp.voices[0].position & 0xFFFF, 0u);
    }
    EXPECT_EQ(r.dsp.voices[0].envMode, 3);
    // The sample was encoded without the loop flag; the voice still plays and its block address
    // never moves.
    EXPECT_EQ(r.dsp.voices[0].sampleAddr, 0x1000) << "a noise voice decodes no blocks";
    EXPECT_GT(test::peak(test::leftChannel(r.out, 250, 300)), 1000);
}

TEST(dsp_pitch_modulation, step_follows_the_previous_voice) {
    struct Row {
        int16_t level;  // voice 0's constant sample
        uint8_t gain;   // voice 0's fixed level
        uint16_t pitch; // voice 1
    };
    for (const Row row : {Row{8000, 0x40, 0x1000}, Row{-8000, 0x40, 0x1000}, Row{30000, 0x7F, 0x0800},
                          Row{-30000, 0x7F, 0x2000}, Row{30000, 0x7F, 0x3FFF}}) {
        SCOPED_TRACE(testing::Message() << row.level << " gain " << int(row.gain) << " pitch " << row.pitch);
        DspRig r;
        r.sample(0, 0x1000, 0x1000, test::encodeBrr(std::vector<int16_t>(16, row.level), true));
        r.voice(0, 0, 0x1000, 0x00, 0x00, row.gain);
        r.voice(1, 0, row.pitch, 0x00, 0x00, 0x7F);
        // Sets modulation on voices 0 and 1; voice 0 has no earlier voice to follow.
        r.write(0x2D, 0x03);  // voice 0's bit has no effect
        r.write(0x4C, 0x03);
        int bounded = 0;
        for (int f = 0; f < 200; ++f) {
            const uint32_t before0 = r.dsp.voices[0].position;
            const uint32_t before1 = r.dsp.voices[1].position;
            r.frames(1);
            // Positions carry four extra fraction bits: pitch 0x1000 << 4 is 0x10000, compared
            // modulo 2^21 because the position wraps.
            EXPECT_EQ((r.dsp.voices[0].position - before0) & 0x1FFFFF, 0x10000u) << "voice 0, frame " << f;
            const int32_t p = row.pitch;
            const int32_t m = (r.dsp.voices[0].output * r.dsp.voices[0].envelope) >> 16;
            // Step from voice 0's scaled output m: pitch 0x1000 with m = 1000 gives 4096 +
            // (4096000 >> 10) = 8096.
            int32_t d = p + ((p * m) >> 10);
            const int32_t at = static_cast<int32_t>((before1 >> 4) & 0x3FFF);
            // When at + d would reach 0x8000 the step is cut so the two sum to 0x7FFF, and the cut
            // is counted.
            if (at + d >= 0x8000) {
                d = 0x7FFF - at;
                ++bounded;
            }
            ASSERT_EQ((r.dsp.voices[1].position - before1) & 0x1FFFFF, (static_cast<uint32_t>(d) << 4) & 0x1FFFFF)
                << "frame " << f << " m " << m;
        }
        // Only the 0x3FFF row is large enough to be sure of reaching the bound.
        if (row.pitch == 0x3FFF) {
            EXPECT_GT(bounded, 0) << "the 0x7FFF bound was never reached";
        }
    }
}

}  // namespace
}  // namespace KMRD
