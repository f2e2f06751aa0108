// DSP register effects, key-on and key-off, envelopes and sample decoding, driven through register
// writes on a reset audio unit and rendered frame by frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/apu/tests/dsp_test_support.h"

namespace KMRD {
namespace {

using test::DspRig;

struct EdgeCase {
    const char* name;
    std::function<void(DspRig&)> check;
};

TEST(dsp_voice, register_edge_cases) {
    const std::vector<EdgeCase> cases = {
        {"KON then KOFF within 4 samples releases at once",
         [](DspRig& r) {
             r.square();
             r.voice(0, 0, 0x1000, 0x8F, 0xE0, 0);
             r.write(0x4C, 0x01);
             r.frames(1);
             // KOFF arrives one frame after KON, inside the key-on window of the case's name, yet
             // it still takes effect at once: the voice is in release (mode 2) and its activity
             // bit is already clear.
             r.write(0x5C, 0x01);
             EXPECT_EQ(r.dsp.voices[0].envMode, 2);
             EXPECT_EQ(r.dsp.activeVoices & 1, 0);
         }},
        {"a voice keyed on under its KOFF bit starts when KOFF clears it within the window",
         [](DspRig& r) {
             r.square();
             r.voice(1, 0, 0x1000, 0x8F, 0xE0, 0);
             // KOFF is set first, so the KON write that follows is held back and the voice stays
             // idle (mode 0) instead of starting.
             r.write(0x5C, 0x02);
             r.write(0x4C, 0x02);
             EXPECT_EQ(r.dsp.voices[1].envMode, 0);
             r.frames(2);
             // Clearing KOFF two frames after the held KON still lands inside the window, so the
             // deferred key-on fires and the voice enters attack (mode 9).
             r.write(0x5C, 0x00);
             EXPECT_EQ(r.dsp.voices[1].envMode, 9);
         }},
        {"a deferred key-on is dropped by a KOFF after the window",
         [](DspRig& r) {
             r.square();
             r.voice(1, 0, 0x1000, 0x8F, 0xE0, 0);
             r.write(0x5C, 0x02);
             r.write(0x4C, 0x02);
             // One frame more than the previous case: three frames puts the KOFF clear past the
             // window, and the held key-on is lost.
             r.frames(3);
             r.write(0x5C, 0x00);
             EXPECT_EQ(r.dsp.voices[1].envMode, 0);
         }},
        {"KON reads back its mask, 0 once more than 4 samples were rendered",
         [](DspRig& r) {
             r.square();
             r.voice(0, 0, 0x1000, 0x8F, 0xE0, 0);
             r.voice(2, 0, 0x1000, 0x8F, 0xE0, 0);
             r.write(0x4C, 0x05);
             // KON reads back the written mask through the first two frames and reads 0 after the
             // third, the same frame count that separates the two cases above.
             EXPECT_EQ(r.read(0x4C), 0x05);
             r.frames(2);
             EXPECT_EQ(r.read(0x4C), 0x05);
             r.frames(1);
             EXPECT_EQ(r.read(0x4C), 0x00);
         }},
        {"EDL 0 gives a 4-byte buffer at ESA",
         [](DspRig& r) {
             r.write(0x6D, 0x40);
             r.write(0x7D, 0x00);
             // With EDL 0 the end pointer equals the start, and the write position also starts at
             // ESA.
             EXPECT_EQ(r.dsp.echoStart, r.ram + 0x4000);
             EXPECT_EQ(r.dsp.echoEnd, r.dsp.echoStart);
             EXPECT_EQ(r.dsp.echoPos, r.dsp.echoStart);
         }},
        {"ESA $FF never passes $FF03",
         [](DspRig& r) {
             r.write(0x7D, 0x0F);
             r.write(0x6D, 0x80);
             // The end is ESA × 256 + EDL × 2048; here 0x8000 + 0x7800 gives $F800.
             EXPECT_EQ(r.dsp.echoEnd, r.ram + 0x80 * 256 + 15 * 2048);
             r.write(0x6D, 0xFF);
             EXPECT_EQ(r.dsp.echoStart, r.ram + 0xFF00);
             // ESA $FF with EDL 15 would run far past audio RAM, so the end is held at $FF01; the
             // later EDL 3 write keeps that same limit.
             EXPECT_EQ(r.dsp.echoEnd, r.ram + 0xFF01);
             r.write(0x7D, 0x03);
             EXPECT_EQ(r.dsp.echoEnd, r.ram + 0xFF01);
         }},
        {"EDL shrinking below the position restarts it at ESA",
         [](DspRig& r) {
             r.write(0x7D, 0x02);
             r.write(0x6D, 0x20);
             // Puts the write position 3,000 bytes into a 4,096-byte buffer (EDL 2); EDL 1 shrinks
             // it to 2,048 bytes, so the position lies outside and must go back to ESA.
             r.dsp.echoPos = r.ram + 0x2000 + 3000;
             r.write(0x7D, 0x01);
             EXPECT_EQ(r.dsp.echoPos, r.ram + 0x2000);
         }},
        {"PMON bit 0 has no effect",
         [](DspRig& r) {
             r.write(0x2D, 0xFF);
             // Each voice's pmon holds its own bit of the register (1 << v), and voice 0 never
             // gets one.
             EXPECT_EQ(r.dsp.voices[0].pmon, 0);
             for (unsigned v = 1; v < 8; ++v) EXPECT_EQ(r.dsp.voices[v].pmon, 1u << v) << "voice " << v;
         }},
        {"unchanged NON and PMON writes do nothing",
         [](DspRig& r) {
             r.write(0x3D, 0x0F);
             r.write(0x2D, 0x0E);
             // The fields are cleared by hand so that the repeated writes below can show whether
             // they reapply the register. They do not, but the changed NON value 0x08 does.
             r.dsp.voices[3].noise = 0;
             r.dsp.voices[3].pmon = 0;
             r.write(0x3D, 0x0F);
             r.write(0x2D, 0x0E);
             EXPECT_EQ(r.dsp.voices[3].noise, 0);
             EXPECT_EQ(r.dsp.voices[3].pmon, 0);
             r.write(0x3D, 0x08);
             EXPECT_EQ(r.dsp.voices[3].noise, 0x08);
         }},
        {"GAIN with ADSR on only stores",
         [](DspRig& r) {
             r.square();
             // ADSR1 0x8A has bit 7 set, so ADSR drives the envelope. A later GAIN write only
             // stores its value; mode 9 and the level stay as they were.
             r.voice(0, 0, 0x1000, 0x8A, 0xE0, 0);
             r.write(0x4C, 0x01);
             r.frames(1);
             const int16_t level = r.dsp.voices[0].envelope;
             r.write(0x07, 0x7F);
             EXPECT_EQ(r.dsp.voices[0].gain, 0x7F);
             EXPECT_EQ(r.dsp.voices[0].envMode, 9);
             EXPECT_EQ(r.dsp.voices[0].envelope, level);
         }},
        {"ADSR2 0xE0 gives sustain 2040, 0x00 gives 255 and never steps",
         [](DspRig& r) {
             r.write(0x06, 0xE0);
             // Sustain level is (ADSR2 >> 5) + 1 times 255: 0xE0 gives 8 × 255 = 2040, 0x00 gives
             // 255. Sustain rate 0 gives the all-ones period, so that phase never steps.
             EXPECT_EQ(r.dsp.voices[0].sustainLevel, 2040);
             r.write(0x06, 0x00);
             EXPECT_EQ(r.dsp.voices[0].sustainLevel, 255);
             EXPECT_EQ(r.dsp.voices[0].sustainPeriod, 0xFFFFFFFFu);
         }},
        {"pitch 0x1000 advances one entry per frame, 0x3FFF less than four",
         [](DspRig& r) {
             r.square();
             r.voice(0, 0, 0x1000, 0x8F, 0xE0, 0);
             r.voice(1, 0, 0x3FFF, 0x8F, 0xE0, 0);
             r.write(0x4C, 0x03);
             r.frames(1);
             // Position is 16.16 fixed point and grows by pitch << 4 per frame: 0x1000 moves one
             // entry, while 0x3FFF moves 0x3FFF0, just under four.
             EXPECT_EQ(r.dsp.voices[0].position, 0x10000u);
             EXPECT_EQ(r.dsp.voices[1].position, 0x3FFF0u);
             r.frames(5);
             EXPECT_EQ(r.dsp.voices[0].position, 0x60000u);
         }},
        {"BRR shift 13-15 with a negative nibble gives -2048 before doubling",
         [](DspRig& r) {
             for (uint8_t shift : {13, 14, 15}) {
                 // Header (shift << 4) | 3 means filter 0 with both END and LOOP set. Each 0x87
                 // byte decodes its high nibble 8 (-8) first and then 7.
                 std::vector<uint8_t> block = {static_cast<uint8_t>((shift << 4) | 3), 0x87, 0x87, 0x87, 0x87,
                                               0x87, 0x87, 0x87, 0x87};
                 r.sample(0, 0x1000, 0x1000, block);
                 r.voice(0, 0, 0x1000, 0x8F, 0xE0, 0);
                 r.write(0x4C, 0x01);
                 r.frames(1);
                 // samples[3] is the first decoded entry: the -8 nibble gives -4096 for each of
                 // the three shifts, and the following 7 gives 0.
                 EXPECT_EQ(r.dsp.voices[0].samples[3], -4096) << "shift " << int(shift);
                 EXPECT_EQ(r.dsp.voices[0].samples[4], 0) << "shift " << int(shift);
             }
         }},
        {"a block address above $FFF7 gives silence and ends the sample",
         [](DspRig& r) {
             // A 9-byte block at $FFF8 would reach $10000, one past audio RAM. The voice therefore
             // decodes zeros with END set and LOOP clear, then fades out within the next 80 frames
             // and sets ENDX.
             r.sample(0, 0xFFF8, 0xFFF8, {});
             r.voice(0, 0, 0x1000, 0x8F, 0xE0, 0);
             r.write(0x4C, 0x01);
             r.frames(1);
             EXPECT_EQ(r.dsp.voices[0].blockEnd, 1);
             EXPECT_EQ(r.dsp.voices[0].blockLoop, 0);
             for (int k = 3; k < 19; ++k) EXPECT_EQ(r.dsp.voices[0].samples[k], 0) << k;
             r.frames(16 + 64);
             EXPECT_EQ(r.dsp.voices[0].envMode, 0);
             EXPECT_EQ(r.read(0x7C) & 1, 1);
             EXPECT_EQ(test::peak(r.out), 0);
         }},
        {"SRCN written during the release silences the voice",
         [](DspRig& r) {
             r.square();
             r.voice(0, 0, 0x1000, 0x8F, 0xE0, 0);
             r.write(0x4C, 0x01);
             r.frames(8);
             r.write(0x5C, 0x01);
             // Writing SRCN while the voice releases drops its level to 0 straight away, and the
             // next frame ends the voice.
             r.write(0x04, 0x00);
             EXPECT_EQ(r.dsp.voices[0].envelope, 0);
             r.frames(1);
             EXPECT_EQ(r.dsp.voices[0].envMode, 0);
         }},
        {"FLG bit 7 resets and mutes; a repeated FLG write is ignored",
         [](DspRig& r) {
             r.square();
             r.voice(0, 0, 0x1000, 0x8F, 0xE0, 0);
             r.write(0x4C, 0x01);
             r.frames(4);
             // 0xA0 sets bit 7 (reset) and bit 5: every voice ends, mute turns on and ENDX reads
             // back all ones.
             r.write(0x6C, 0xA0);
             EXPECT_EQ(r.dsp.voices[0].envMode, 0);
             EXPECT_EQ(r.dsp.flgMute, 1);
             EXPECT_EQ(r.read(0x7C), 0xFF);
             // A sentinel noise period: writing the same FLG value again leaves it at 77, which
             // shows the repeated write is not processed.
             r.dsp.noisePeriod = 77;
             r.write(0x6C, 0xA0);
             EXPECT_EQ(r.dsp.noisePeriod, 77u);
             r.out.clear();
             r.frames(4);
             EXPECT_EQ(test::peak(r.out), 0);
         }},
        {"a fixed GAIN level is reached at once and never steps",
         [](DspRig& r) {
             r.square();
             // GAIN 0x40 has bit 7 clear, so it is a fixed level of 0x40 << 4 = 1024, set at
             // key-on. ENVX (register 0x08) reads back level >> 4, which is 0x40.
             r.voice(0, 0, 0x1000, 0x00, 0x00, 0x40);
             r.write(0x4C, 0x01);
             EXPECT_EQ(r.dsp.voices[0].envMode, 3);
             EXPECT_EQ(r.dsp.voices[0].envelope, 0x40 << 4);
             r.frames(100);
             EXPECT_EQ(r.dsp.voices[0].envelope, 0x40 << 4);
             EXPECT_EQ(r.read(0x08), (0x40 << 4) >> 4);
         }},
    };
    // Every case gets a fresh rig, so no state set by one case can reach the next; SCOPED_TRACE
    // puts the case name on any failure.
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        DspRig rig;
        c.check(rig);
    }
}

// The key-on window counts rendered frames, not ring positions: the same outcome with the ring
// starting far from its wrap, four samples before it (the window ends just past the wrap) and with
// a full ring whose frames are rendered but not stored.
TEST(dsp_voice, key_on_window_across_the_ring_wrap) {
    // AwayFromWrap and BeforeWrap differ only in where the write index starts; Full sets the read
    // index two ahead of the write index, leaving the ring no room.
    enum class Ring { AwayFromWrap, BeforeWrap, Full };
    struct Start {
        const char* name;
        uint16_t write;
        Ring ring;
    };
    const Start starts[] = {
        {"ring at 100", 100, Ring::AwayFromWrap},
        {"ring at 32,764", 32764, Ring::BeforeWrap},
        {"ring at 32,766", 32766, Ring::BeforeWrap},
        {"full ring at 32,764", 32764, Ring::Full},
    };
    for (const Start& start : starts) {
        const auto rigAt = [&] {
            auto rig = std::make_unique<DspRig>();
            rig->dsp.storeRingWrite(start.write);
            // For a full ring the read index sits just past the write index, so rendered frames
            // are counted but never stored.
            rig->dsp.storeRingRead(start.ring == Ring::Full ? uint16_t(start.write + 2) : start.write);
            rig->square();
            return rig;
        };
        // Renders without draining a full ring, so none of these frames is stored.
        const auto frames = [&](DspRig& r, unsigned count) {
            // Rings with room render normally. A full ring renders one frame at a time, and its
            // write index must never move.
            if (start.ring != Ring::Full) return r.frames(count);
            for (unsigned k = 0; k < count; ++k) r.dsp.run(test::kOneFrame);
            ASSERT_EQ(r.dsp.loadRingWrite(), start.write);
        };
        SCOPED_TRACE(start.name);
        {
            SCOPED_TRACE("KON under KOFF, KOFF cleared two frames later: the voice starts");
            auto r = rigAt();
            r->voice(1, 0, 0x1000, 0x8F, 0xE0, 0);
            r->write(0x5C, 0x02);
            r->write(0x4C, 0x02);
            frames(*r, 2);
            r->write(0x5C, 0x00);
            EXPECT_EQ(r->dsp.voices[1].envMode, 9);
            EXPECT_EQ(r->dsp.activeVoices & 2, 2);
        }
        {
            SCOPED_TRACE("KON under KOFF, KOFF cleared three frames later: the key-on is dropped");
            auto r = rigAt();
            r->voice(1, 0, 0x1000, 0x8F, 0xE0, 0);
            r->write(0x5C, 0x02);
            r->write(0x4C, 0x02);
            frames(*r, 3);
            r->write(0x5C, 0x00);
            EXPECT_EQ(r->dsp.voices[1].envMode, 0);
        }
        {
            SCOPED_TRACE("KON reads back for two frames, 0 after the third");
            auto r = rigAt();
            r->voice(0, 0, 0x1000, 0x8F, 0xE0, 0);
            r->write(0x4C, 0x01);
            frames(*r, 2);
            EXPECT_EQ(r->read(0x4C), 0x01);
            frames(*r, 1);
            EXPECT_EQ(r->read(0x4C), 0x00);
        }
        {
            SCOPED_TRACE("a save and load between the frames keep the window");
            auto r = rigAt();
            r->voice(0, 0, 0x1000, 0x8F, 0xE0, 0);
            r->write(0x4C, 0x01);
            frames(*r, 1);
            // Rebasing the rendered-sample count and then reloading state between frames must keep
            // the window: KON still reads back after two frames in total and reads 0 after three.
            r->dsp.rebaseRenderedSamples();
            r->dsp.afterStateLoad();
            frames(*r, 1);
            EXPECT_EQ(r->read(0x4C), 0x01);
            frames(*r, 1);
            EXPECT_EQ(r->read(0x4C), 0x00);
        }
    }
}

TEST(dsp_voice, line_step_renders_two_or_three_frames) {
    auto unit = test::makeResetUnit();
    SoundDSP& dsp = unit->dsp;
    uint64_t total = 0;
    uint32_t threes = 0;
    for (int line = 0; line < 65536; ++line) {
        const uint16_t before = dsp.ringWrite;
        // Each call renders one line's worth of frames. The frame count is the masked ring
        // distance halved, since each frame is a left and right pair.
        dsp.run(SoundDSP::s_lineStep);
        const uint32_t frames = ((dsp.ringWrite - before) & SoundDSP::kRingMask) / 2;
        ASSERT_TRUE(frames == 2 || frames == 3) << "line " << line << ": " << frames;
        threes += frames == 3;
        total += frames;
        // Draining the ring after every line keeps it from filling, so every rendered frame shows
        // up in the write index.
        dsp.storeRingRead(dsp.ringWrite);
    }
    EXPECT_EQ(total, 133382u);
    // 133,382 / 65,536 = 2.0353: one line in about 28 renders a third frame.
    EXPECT_EQ(threes, 133382u - 2 * 65536u);
    EXPECT_NEAR(65536.0 / threes, 28.3, 0.5);
}

// Envelope steps per mode, from a start state: the levels after each step and the final mode.
struct EnvelopeCase {
    const char* name;
    uint8_t mode;
    int16_t level;
    uint16_t attackPeriod;
    uint16_t sustainLevel;
    // A list shorter than the number of steps the mode could take is fine, because the loop stops
    // once stepEnvelope reports the voice ended.
    std::vector<int> levels;  // after each step; 0 at the end means the voice ended
    uint8_t finalMode;
};

TEST(dsp_voice, envelope_steps_per_mode) {
    const std::vector<EnvelopeCase> cases = {
        {"attack at period 1", 9, 0, 1, 1020, {682, 1364, 2040}, 10},
        {"attack at a longer period", 9, 0, 20, 1020, {32, 64, 96}, 9},
        {"attack tops out at 2040", 9, 2020, 20, 1020, {2040}, 10},
        {"decay stops at the sustain level", 10, 1030, 20, 1020, {1025, 1020}, 11},
        {"sustain decreases exponentially", 11, 1000, 20, 1020, {996, 992, 988}, 11},
        {"release -8 ends the voice", 2, 24, 20, 1020, {16, 8, 0}, 0},
        {"fast fade -32", 1, 70, 20, 1020, {38, 6, 0}, 0},
        {"GAIN 4 linear decrease", 4, 100, 20, 1020, {68, 36, 4, 0}, 0},
        {"GAIN 5 exponential decrease", 5, 2040, 20, 1020, {2032, 2024, 2016}, 5},
        {"GAIN 5 ends at 0", 5, 2, 20, 1020, {1, 0}, 0},
        {"GAIN 6 linear increase to a fixed 2040", 6, 1990, 20, 1020, {2022, 2040}, 3},
        {"GAIN 7 bent increase turns slow at 1536", 7, 1480, 20, 1020, {1512, 1544, 1552, 1560}, 8},
        {"GAIN 8 slow part ends fixed at 2040", 8, 2030, 20, 1020, {2038, 2040, 2040}, 3},
        {"fixed level does not change", 3, 700, 20, 1020, {700, 700}, 3},
    };
    for (const EnvelopeCase& c : cases) {
        SCOPED_TRACE(c.name);
        DspRig r;
        DspVoice& v = r.dsp.voices[4];
        // The KON register is written and the KOFF register set directly, so that a voice ending
        // in a case can be seen clearing both bits as well as its activity bit.
        r.write(0x4C, 0x10);  // keyed: KON and activity bits set, so the end can be seen clearing them
        r.dsp.regs[0x5C] = 0x10;
        v.envMode = c.mode;
        v.envelope = c.level;
        v.attackPeriod = c.attackPeriod;
        v.decayPeriod = 2;
        v.sustainLevel = c.sustainLevel;
        v.sustainPeriod = 3;
        v.envPeriod = 5;
        std::vector<int> seen;
        for (size_t k = 0; k < c.levels.size(); ++k) {
            // Each call is one envelope step, whatever the voice's counter holds; the return value
            // is false once the voice has ended.
            const bool alive = r.dsp.stepEnvelope(v);
            seen.push_back(v.envelope);
            if (!alive) break;
        }
        EXPECT_EQ(seen, c.levels);
        EXPECT_EQ(v.envMode, c.finalMode);
        if (c.finalMode == 0) {
            EXPECT_EQ(r.dsp.regs[0x7C] & 0x10, 0x10) << "ENDX";
            EXPECT_EQ(r.dsp.regs[0x4C] & 0x10, 0) << "KON";
            EXPECT_EQ(r.dsp.regs[0x5C] & 0x10, 0) << "KOFF";
            EXPECT_EQ(r.dsp.activeVoices & 0x10, 0);
        } else if (c.finalMode == 10 && c.mode == 9) {
            // When a phase ends, the counter is reloaded with the next phase's period: 2 for decay
            // after attack, 3 for sustain after decay.
            EXPECT_EQ(v.envCounter, 2) << "the decay period follows the attack";
        } else if (c.finalMode == 11 && c.mode == 10) {
            EXPECT_EQ(v.envCounter, 3) << "the sustain period follows the decay";
        }
    }
}

TEST(dsp_voice, end_block_without_loop_fades_within_64_frames) {
    DspRig r;
    r.sample(0, 0x1000, 0x1000, test::encodeBrr(test::squareSamples(16, 28672), false));
    r.voice(0, 0, 0x1000, 0x8F, 0xE0, 0);
    r.write(0x4C, 0x01);
    // The block is decoded at frame 1 and played up to frame 15; the decode due at frame 16 finds
    // END without LOOP and starts the fade.
    r.frames(15);
    // Attack rate 15 has already reached the top, so after 15 frames the voice is in decay (mode
    // 10) just before the END block is found without LOOP.
    EXPECT_EQ(r.dsp.voices[0].envMode, 10);
    unsigned frames = 0;
    while (r.dsp.voices[0].envMode != 0 && frames < 200) {
        r.frames(1);
        ++frames;
    }
    // The level is just below 2040 after the attack; 32 per frame takes it to 0 in 64 frames.
    EXPECT_LE(frames, 65u);
    EXPECT_GE(frames, 63u);
    EXPECT_EQ(r.read(0x7C) & 1, 1);
}

TEST(dsp_voice, looping_sample_sets_endx_and_restarts_at_the_loop_address) {
    DspRig r;
    std::vector<int16_t> two = test::squareSamples(32, 20000);
    // Two blocks, with the loop address $1009 pointing at the second one, which carries END and
    // LOOP.
    r.sample(0, 0x1000, 0x1009, test::encodeBrr(two, true));
    r.voice(0, 0, 0x1000, 0x8F, 0xE0, 0);
    r.write(0x4C, 0x01);
    EXPECT_EQ(r.read(0x7C) & 1, 0);
    r.frames(31);
    EXPECT_EQ(r.read(0x7C) & 1, 0);
    r.frames(1);  // the END block has played: the loop block at $1009 is decoded
    EXPECT_EQ(r.read(0x7C) & 1, 1);
    // The address has moved past the loop block that was just decoded, so it points 9 bytes beyond
    // $1009.
    EXPECT_EQ(r.dsp.voices[0].sampleAddr, 0x1009 + 9);
}

// Interpolation at fraction 0 weighs the sample after i most; a constant signal stays constant.
TEST(dsp_voice, interpolation_kernel_anchors_and_unity) {
    const int16_t(*t)[4] = SoundDSP::s_interpolation;
    EXPECT_EQ((std::vector<int>{t[0][0], t[0][1], t[0][2], t[0][3]}), (std::vector<int>{5920, 20880, 5984, 0}));
    EXPECT_EQ((std::vector<int>{t[128][0], t[128][1], t[128][2], t[128][3]}),
              (std::vector<int>{896, 15440, 15504, 928}));
    for (int f = 0; f < 256; ++f) {
        // Each row's four weights add up to about 32,768, so a constant input comes out at the
        // same level within rounding.
        const int sum = t[f][0] + t[f][1] + t[f][2] + t[f][3];
        EXPECT_NEAR(sum, 32768, 32) << "row " << f;
        // Mirror symmetry: row f read backwards is row 255 - f, shifted by one kernel entry.
        EXPECT_NEAR(t[f][1], t[255 - f][2], 32) << "row " << f;
    }
}

}  // namespace
}  // namespace KMRD
