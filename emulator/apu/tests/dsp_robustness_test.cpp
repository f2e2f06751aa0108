// The DSP under hostile conditions: random register writes over random audio RAM (run under the
// sanitizers to catch reads outside audio RAM and undefined arithmetic), and a ring nobody reads.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "emulator/apu/AudioOutput.h"
#include "emulator/apu/tests/dsp_test_support.h"

namespace KMRD {
namespace {

TEST(dsp_robustness, random_registers_over_random_audio_ram) {
    std::mt19937 random(20261214);
    for (int round = 0; round < 8; ++round) {
        auto unit = test::makeResetUnit();
        SoundDSP& dsp = unit->dsp;
        for (uint8_t& byte : unit->cpu.ram) byte = static_cast<uint8_t>(random());
        std::vector<int16_t> sink;
        for (int line = 0; line < 3000; ++line) {
            for (int k = 0; k < 4; ++k) {
                const uint8_t reg = static_cast<uint8_t>(random() & 0x7F);
                // Mostly voice settings and key-ons, so voices play long enough to reach every block kind.
                uint8_t value = static_cast<uint8_t>(random());
                if (reg == 0x6C) value &= 0x7F;  // keep the reset rare: one in 128 FLG writes
                dsp.writeRegister(reg, value);
                unit->cpu.ram[0xF2] = static_cast<uint8_t>(random());
                (void)dsp.readRegister();
            }
            dsp.run(SoundDSP::s_lineStep);
            if (line % 64 == 0) test::drainRing(dsp, sink);
            for (const DspVoice& voice : dsp.voices) {
                ASSERT_LE(voice.position >> 16, 35u);
                ASSERT_TRUE(voice.decodedHalf == 0 || voice.decodedHalf == 16);
            }
        }
    }
}

// Two seconds rendered with nobody reading: the writer stops one frame short of the reader instead
// of wrapping over unplayed samples, and the next callback starts again from the newest samples.
TEST(dsp_robustness, writer_never_overtakes_a_paused_reader) {
    auto unit = test::makeResetUnit();
    SoundDSP& dsp = unit->dsp;
    dsp.writeRegister(0x6C, 0x20);
    dsp.writeRegister(0x0C, 0x7F);
    dsp.writeRegister(0x1C, 0x7F);
    // Voice 0 holds a fixed level on a looping square.
    const uint16_t start = 0x1000;
    dsp.writeRegister(0x5D, 0x02);
    const std::vector<uint8_t> blocks = test::encodeBrr(test::squareSamples(16, 16000), true);
    std::copy(blocks.begin(), blocks.end(), unit->cpu.ram + start);
    unit->cpu.ram[0x200] = uint8_t(start);
    unit->cpu.ram[0x201] = uint8_t(start >> 8);
    unit->cpu.ram[0x202] = uint8_t(start);
    unit->cpu.ram[0x203] = uint8_t(start >> 8);
    dsp.writeRegister(0x00, 0x40);
    dsp.writeRegister(0x01, 0x40);
    dsp.writeRegister(0x03, 0x10);
    dsp.writeRegister(0x07, 0x7F);
    dsp.writeRegister(0x4C, 0x01);

    AudioOutput out;
    out.unit = unit.get();
    out.threshold = 6144;
    out.prime();
    std::vector<int16_t> stream(1024);
    AudioOutput::callback(&out, reinterpret_cast<Uint8*>(stream.data()), 2048);  // not started: too little waiting
    for (int line = 0; line < 2 * 60 * 262; ++line) {
        dsp.run(SoundDSP::s_lineStep);
        const uint32_t waiting = (dsp.loadRingWrite() - dsp.loadRingRead()) & SoundDSP::kRingMask;
        ASSERT_LE(waiting, SoundDSP::kRingSamples - 2) << "line " << line;
        if (line == 1600) {
            // Playback starts, then stalls (a paused device).
            AudioOutput::callback(&out, reinterpret_cast<Uint8*>(stream.data()), 2048);
            ASSERT_EQ(out.started, 1);
        }
    }
    EXPECT_EQ((dsp.loadRingWrite() - dsp.loadRingRead()) & SoundDSP::kRingMask, SoundDSP::kRingSamples - 2);
    // The KON window still counts the frames that were dropped.
    dsp.writeRegister(0x4C, 0x02);
    for (int line = 0; line < 3; ++line) dsp.run(SoundDSP::s_lineStep);
    unit->cpu.ram[0xF2] = 0x4C;
    EXPECT_EQ(dsp.readRegister(), 0);

    // The next callback skips ahead: it leaves a threshold's worth waiting and plays the newest frames.
    AudioOutput::callback(&out, reinterpret_cast<Uint8*>(stream.data()), 2048);
    EXPECT_EQ(out.started, 1);
    const uint32_t waiting = (dsp.loadRingWrite() - dsp.loadRingRead()) & SoundDSP::kRingMask;
    EXPECT_LE(waiting * 2, static_cast<uint32_t>(out.threshold));
    EXPECT_GE(waiting * 2, static_cast<uint32_t>(out.threshold) - 2048u);
}

}  // namespace
}  // namespace KMRD
