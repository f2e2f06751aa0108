// Per-title DSP write paths: the option set by title number, the delay queue, the hold-and-release
// table, held pitch and ADSR writes, the voice-watch counters and the value patches.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

#include "emulator/apu/tests/dsp_test_support.h"

namespace KMRD {
namespace {

using test::DspRig;
using test::TitleScope;

using Ranges = std::initializer_list<std::pair<int, int>>;

// Returns true when title falls inside any of the inclusive [first, last] pairs; an empty list
// gives false. For example, in(4317, {{4316, 4318}}) is true and in(4319, {{4316, 4318}}) is
// false.
bool in(int title, Ranges ranges) {
    for (const auto& [first, last] : ranges)
        if (title >= first && title <= last) return true;
    return false;
}

// Titles below 4097 or above 4427 count as outside, and every switch built on outside() (A11, A12,
// A20, A21) is then on for them.
bool outside(int title) { return title < 4097 || title > 4427; }

// The switches A3-A22 of the title load, written out from its own lists.
std::array<int, 20> switchesOfLoad(int title) {
    // These ranges are shared by A11, A12, A20 and A21. Each of those switches is on for outside
    // titles, for this list, and for its own extra ranges.
    const Ranges modern = {{4129, 4129}, {4248, 4248}, {4294, 4294}, {4298, 4303}, {4353, 4353}, {4389, 4389},
                           {4416, 4418}, {4426, 4427}};
    const int a11 = outside(title) || in(title, modern) ||
                    in(title, {{4282, 4284}, {4310, 4312}, {4316, 4318}, {4363, 4369}, {4371, 4372}, {4394, 4397}});
    const int a12 = outside(title) || in(title, modern) ||
                    in(title, {{4276, 4276}, {4307, 4312}, {4316, 4318}, {4335, 4336}, {4340, 4342}, {4346, 4346},
                               {4363, 4369}, {4371, 4372}, {4394, 4397}});
    const int a20 = outside(title) || in(title, modern) ||
                    in(title, {{4307, 4312}, {4316, 4318}, {4335, 4336}, {4363, 4369}, {4371, 4372}, {4394, 4397}});
    const int a21 = outside(title) || in(title, modern) ||
                    in(title, {{4265, 4267}, {4307, 4312}, {4316, 4318}, {4335, 4336}, {4340, 4342}, {4346, 4346},
                               {4363, 4369}, {4371, 4372}, {4394, 4397}});
    // Only title 4346 sets the first three entries, which are compared against s_voiceWatch[0],
    // [1] and [2].
    const int watch = title == 4346;
    // The order here must match optionsOfDsp() entry for entry, because the test compares the
    // arrays element by element. A8 is 1 for 4427 and 2 for 4381. A14 and A15 give 4 for
    // 4316-4318, matching the four-line holds tested below. A19 gives 330 for 4372, matching the
    // delay-queue tests.
    return {watch,
            watch,
            watch,
            in(title, {{4316, 4318}, {4363, 4365}}),          // A6
            in(title, {{4316, 4318}}),                        // A7
            title == 4427 ? 1 : title == 4381 ? 2 : 0,        // A8
            in(title, {{4363, 4365}}),                        // A9
            in(title, {{4363, 4365}}),                        // A10
            a11,
            a12,
            in(title, {{4154, 4157}, {4195, 4195}}),          // A13
            in(title, {{4316, 4318}}) ? 4 : 0,                // A14
            in(title, {{4316, 4318}}) ? 4 : 0,                // A15
            title == 4342,                                    // A16
            in(title, {{4228, 4228}, {4380, 4380}}),          // A17
            in(title, {{4229, 4229}, {4335, 4336}, {4343, 4343}, {4396, 4396}}),  // A18
            title == 4372 ? 330 : 0,                          // A19
            a20,
            a21,
            in(title, {{4278, 4280}})};                       // A22
}

// Reads the static options that TitleScope set through applyTitleOptions, in the same A3-A22 order
// as switchesOfLoad.
std::array<int, 20> optionsOfDsp() {
    return {SoundDSP::s_voiceWatch[0], SoundDSP::s_voiceWatch[1], SoundDSP::s_voiceWatch[2],
            SoundDSP::s_wrapPositionEachStep, SoundDSP::s_useVolumeCurve, SoundDSP::s_noiseMode,
            SoundDSP::s_deferRegisterWrites, SoundDSP::s_adsrRestart, SoundDSP::s_muteFreezes,
            SoundDSP::s_flgOnChangeOnly, SoundDSP::s_gainSlide, SoundDSP::s_pitchHoldLines,
            SoundDSP::s_adsrHoldLines, SoundDSP::s_echoClearOnEnable, SoundDSP::s_konLatch,
            SoundDSP::s_simpleKeys, SoundDSP::s_writeDelayLines, SoundDSP::s_trackKeyedVoices,
            SoundDSP::s_srcnCutsRelease, SoundDSP::s_instantAttack};
}

// The hand-picked titles use EXPECT so each one reports separately. The full 4000-4700 sweep uses
// ASSERT, so it stops at the first mismatch instead of printing hundreds of failures.
TEST(dsp_title_options, option_set_equals_the_load_switches_for_every_title) {
    for (int title : {4096, 4097, 4129, 4228, 4307, 4346, 4372, 4427, 4500}) {
        // Each TitleScope restores the previous title when the iteration ends, so no title's
        // options leak into the next iteration.
        TitleScope scope(static_cast<uint16_t>(title));
        EXPECT_EQ(optionsOfDsp(), switchesOfLoad(title)) << "title " << title;
    }
    for (int title = 4000; title <= 4700; ++title) {
        TitleScope scope(static_cast<uint16_t>(title));
        ASSERT_EQ(optionsOfDsp(), switchesOfLoad(title)) << "title " << title;
    }
}

// This rule is not the same as the modern list above: 4427 is in that list but is expected outside
// the default set, and 4366 is expected inside it. Neighbouring pairs such as 4128/4129 and
// 4425-4428 pin the edges.
TEST(dsp_title_options, default_set_rule) {
    for (int title : {4096, 4129, 4248, 4294, 4366, 4389, 4426, 4428, 4500})
        EXPECT_TRUE(SoundDSP::inDefaultOptionSet(static_cast<uint16_t>(title))) << title;
    for (int title : {4097, 4128, 4154, 4228, 4307, 4346, 4372, 4425, 4427})
        EXPECT_FALSE(SoundDSP::inDefaultOptionSet(static_cast<uint16_t>(title))) << title;
}

// --- Delay queue (title 4372) ------------------------------------------------------------------

// Registers that a write only stores: $xA, $xB, $xE of every voice.
std::vector<uint8_t> storedOnlyRegisters() {
    // Eight voices times three registers gives 24 entries, in voice order.
    std::vector<uint8_t> r;
    for (uint8_t v = 0; v < 8; ++v)
        for (uint8_t low : {0x0A, 0x0B, 0x0E}) r.push_back(static_cast<uint8_t>(v << 4 | low));
    return r;
}

TEST(dsp_delay_queue_330, a_write_arrives_329_lines_later) {
    DspRig r;
    TitleScope scope(4372);
    r.write(0x00, 0x40);
    for (int line = 1; line <= 328; ++line) {
        r.frames(1);
        ASSERT_EQ(r.dsp.voices[0].volume[0], 0) << "applied early at line " << line;
    }
    r.frames(1);
    EXPECT_EQ(r.dsp.voices[0].volume[0], 0x40);
    EXPECT_EQ(r.dsp.queueHead, 0u);
}

// Values equal the write index k, which fits in a byte because k < 200, so each register ends up
// holding the index of its last applied write.
TEST(dsp_delay_queue_330, a_burst_of_200_writes_arrives_complete_and_in_order) {
    DspRig r;
    TitleScope scope(4372);
    const std::vector<uint8_t> regs = storedOnlyRegisters();
    for (unsigned k = 0; k < 200; ++k) r.write(regs[k % regs.size()], static_cast<uint8_t>(k));

    // The reference: a full queue applies its oldest write at once, the rest arrive after 329 lines.
    auto expected = [&](unsigned appliedWrites) {
        // For each register, records the index of the last write among the first appliedWrites.
        // Registers that were never written stay 0, matching a fresh rig.
        std::vector<int> last(128, 0);
        for (unsigned k = 0; k < appliedWrites; ++k) last[regs[k % regs.size()]] = static_cast<int>(k);
        return last;
    };
    // Collects only the 24 burst registers, so other registers cannot affect the comparison.
    auto actual = [&]() {
        std::vector<int> now(128, 0);
        for (uint8_t reg : regs) now[reg] = r.dsp.regs[reg];
        return now;
    };
    // 81 writes are visible straight after the burst. The first 119 were queued, and each of the
    // next 81 forced the oldest queued write out and applied it, so writes 0-80 show.
    EXPECT_EQ(actual(), expected(200 - 119));
    r.frames(328);
    EXPECT_EQ(actual(), expected(200 - 119));
    r.frames(1);
    EXPECT_EQ(actual(), expected(200));
    EXPECT_EQ(r.dsp.queueHead, 0u);
    EXPECT_EQ(r.dsp.queueTail, 0u);
}

TEST(dsp_delay_queue_330, a_queued_mute_drops_adsr1_and_gain_and_keeps_key_on_as_bookkeeping) {
    DspRig r;
    r.square();
    TitleScope scope(4372);
    r.write(0x6C, 0x60);  // mute, echo writes off
    r.write(0x07, 0x40);
    r.write(0x05, 0x8F);
    r.write(0x4C, 0x01);
    r.frames(329);
    EXPECT_EQ(r.dsp.voices[0].gain, 0);
    EXPECT_EQ(r.dsp.voices[0].adsrOn, 0);
    EXPECT_EQ(r.dsp.regs[0x4C], 0);
    EXPECT_EQ(r.dsp.lastChange, 0);  // the old KON value
    EXPECT_EQ(r.dsp.voices[0].envMode, 0);
    EXPECT_EQ(r.dsp.flgMute, 1);
    EXPECT_EQ(r.dsp.queueHasFlg, 1);  // recomputed before the line's writes were applied
    // One more line recomputes queueHasFlg and clears it, now that the queued FLG write has been
    // applied.
    r.frames(1);
    EXPECT_EQ(r.dsp.queueHasFlg, 0);
}

// The voice is keyed and run for 8 frames before the title is selected, so the key-on takes effect
// at once and only the later key-off goes through the 330-line queue.
TEST(dsp_delay_queue_330, key_off_and_unchanged_writes) {
    DspRig r;
    r.square();
    r.voice(0, 0, 0x1000, 0x8F, 0xE0, 0);
    r.write(0x4C, 0x01);
    r.frames(8);
    TitleScope scope(4372);
    ASSERT_EQ(r.dsp.voices[0].envMode, 10);
    r.write(0x5C, 0x01);
    r.frames(329);
    EXPECT_EQ(r.dsp.voices[0].envMode, 2);
    r.frames(4);
    ASSERT_GT(r.dsp.voices[0].envelope, 0);

    // SRCN unchanged: the release goes on; changed: it is cut.
    auto srcnArrives = [&](uint8_t srcn) {
        // After 328 lines the release state is forced (envelope 1000, period and counter 1), so
        // that the line on which SRCN arrives runs exactly one known release step.
        r.write(0x04, srcn);
        r.frames(328);
        r.dsp.voices[0].envMode = 2;
        r.dsp.voices[0].envelope = 1000;
        r.dsp.voices[0].envPeriod = r.dsp.voices[0].envCounter = 1;
        r.frames(1);
        return r.dsp.voices[0].envelope;
    };
    // With SRCN unchanged, one release step takes 1000 down to 992. A different SRCN cuts the
    // envelope to 0 instead.
    EXPECT_EQ(srcnArrives(0x00), 992);
    EXPECT_EQ(srcnArrives(0x01), 0);

    // ESA unchanged does not restart the echo buffer.
    r.write(0x6D, 0x80);
    // EDL 1 gives a 2,048-byte buffer at $8000. The extra 10 lines let the buffer run past the
    // point where the ESA write lands.
    r.write(0x7D, 0x01);
    r.frames(329 + 10);
    ASSERT_EQ(r.dsp.echoStart, r.ram + 0x8000);
    const long before = r.dsp.echoPos - r.dsp.echoStart;
    r.write(0x6D, 0x80);
    r.frames(329);
    // Rewriting the same ESA does not reset the position, so it has advanced 4 bytes per line: 329
    // × 4 = 1316 bytes, wrapped modulo 2048.
    EXPECT_EQ(r.dsp.echoPos - r.dsp.echoStart, (before + 329 * 4) % 2048);
}

// --- Hold-and-release table (titles 4363-4365) -------------------------------------------------

TEST(dsp_hold_table, a_write_holds_the_table_for_its_hold_value) {
    // Under title 4363 the written value reaches regs at once and sets holdCount to 4. The voice
    // only takes the value on the fifth rendered frame.
    DspRig r;
    TitleScope scope(4363);
    r.write(0x00, 0x40);
    EXPECT_EQ(r.dsp.holdCount, 4u);
    EXPECT_EQ(r.dsp.regs[0x00], 0x40);
    r.frames(4);
    EXPECT_EQ(r.dsp.voices[0].volume[0], 0);
    r.frames(1);
    EXPECT_EQ(r.dsp.voices[0].volume[0], 0x40);

    // A count above 22 is brought back to 22 and then counts down.
    r.write(0x10, 0x20);
    // The first frame clamps the forced count of 1000 down to 22. The held write then stays
    // unapplied for 22 more frames and lands on the one after.
    r.dsp.holdCount = 1000;
    r.frames(1);
    EXPECT_EQ(r.dsp.holdCount, 22u);
    r.frames(22);
    EXPECT_EQ(r.dsp.voices[1].volume[0], 0);
    r.frames(1);
    EXPECT_EQ(r.dsp.voices[1].volume[0], 0x20);
}

TEST(dsp_hold_table, voice_registers_before_globals_before_key_on) {
    DspRig r;
    r.square();
    TitleScope scope(4363);
    // KON written first still applies after the voice's ADSR: the voice starts in attack.
    r.write(0x4C, 0x01);
    r.voice(0, 0, 0x1000, 0x8F, 0xE0, 0);
    EXPECT_EQ(r.dsp.voices[0].envMode, 0);
    r.frames(5);
    EXPECT_EQ(r.dsp.voices[0].envMode, 9);
}

TEST(dsp_hold_table, change_xor_decides_globals_and_srcn_applies_whenever_dirty) {
    DspRig r;
    TitleScope scope(4363);
    // Setting regs directly makes the NON write match the stored value, so the change check finds
    // nothing to apply and voice 0's noise stays off, while PMON, which did change, reaches voice
    // 1.
    r.dsp.regs[0x3D] = 0x01;  // NON already holds the value: nothing to apply
    r.write(0x3D, 0x01);
    r.write(0x2D, 0x02);
    r.frames(1);
    EXPECT_EQ(r.dsp.voices[0].noise, 0);
    EXPECT_EQ(r.dsp.voices[1].pmon, 0x02);

    r.dsp.voices[0].envMode = 2;
    r.dsp.voices[0].envelope = 500;
    // Rewriting SRCN with its own value still marks it dirty. The release envelope of 500 survives
    // until the held writes flush five frames later, then drops to 0.
    r.write(0x04, r.dsp.regs[0x04]);
    EXPECT_EQ(r.dsp.voices[0].envelope, 500);
    r.frames(5);
    EXPECT_EQ(r.dsp.voices[0].envelope, 0);
}

// --- Held pitch and ADSR writes (titles 4316-4318) ---------------------------------------------

TEST(dsp_held_writes, pitch_bytes_together_at_the_next_frame_alone_after_four_lines) {
    // The voice is set up and keyed before title 4316 is selected, so only the pitch writes below
    // take the held path. Pitch is stored shifted left by 4.
    DspRig r;
    r.square();
    r.voice(0, 0, 0x1000, 0x8F, 0xE0, 0);
    r.write(0x4C, 0x01);
    r.frames(1);
    TitleScope scope(4316);
    r.write(0x02, 0x34);
    r.write(0x03, 0x12);
    EXPECT_EQ(r.dsp.voices[0].pitch, 0x1000u << 4);
    r.frames(1);
    EXPECT_EQ(r.dsp.voices[0].pitch, 0x1234u << 4);

    // A lone low pitch byte waits for its partner: it is unchanged after 3 frames and applied on
    // the 4th, combined with the stored high byte 0x12. The slot then reads 0xFFFF as empty.
    r.write(0x02, 0x00);
    r.frames(3);
    EXPECT_EQ(r.dsp.voices[0].pitch, 0x1234u << 4);
    r.frames(1);
    EXPECT_EQ(r.dsp.voices[0].pitch, 0x1200u << 4);
    EXPECT_EQ(r.dsp.held[0].heldPitchLow, 0xFFFF);
}

TEST(dsp_held_writes, adsr_pair_at_once_single_value_after_more_than_four_lines) {
    DspRig r;
    TitleScope scope(4316);
    // An ADSR2 write lands at once while that voice's ADSR1 has bit 7 clear. For voice 1, an ADSR1
    // write is held until its ADSR2 partner arrives, and then both apply together.
    r.write(0x06, 0xE0);  // ADSR1 has bit 7 clear: applies at once
    EXPECT_EQ(r.dsp.voices[0].sustainLevel, 2040);
    r.write(0x15, 0x8F);  // held, no partner yet
    EXPECT_EQ(r.dsp.voices[1].adsrOn, 0);
    r.write(0x16, 0x20);  // partner held: both apply
    EXPECT_EQ(r.dsp.voices[1].adsrOn, 0x80);
    EXPECT_EQ(r.dsp.voices[1].sustainLevel, 510);

    // With ADSR1 bit 7 now set, a lone ADSR2 write is held. It is unchanged after 4 frames and
    // applied on the 5th, after which the slot reads 0xFFFF.
    r.write(0x16, 0x40);  // ADSR1 bit 7 set, ADSR2 alone: held
    r.frames(4);
    EXPECT_EQ(r.dsp.voices[1].sustainLevel, 510);
    r.frames(1);
    EXPECT_EQ(r.dsp.voices[1].sustainLevel, 765);
    EXPECT_EQ(r.dsp.held[1].heldAdsr2, 0xFFFF);
}

// --- Voice watch (title 4346) ------------------------------------------------------------------

TEST(dsp_voice_watch, held_pitch_counters_partners_and_bounds) {
    // The scope is created before the rig so the rig's constructor writes already take the title
    // 4346 paths, and the rig is destroyed before the title is restored.
    TitleScope scope(4346);
    DspRig r;
    EXPECT_EQ(r.dsp.watch[5].voiceAge, 5u);
    // A pitchLowHold of 3 keeps voice 2's pitch at 0 through two frames; it applies on the third
    // and sets pitchRecent to 9.
    r.write(0x22, 0x80);  // one byte: applied once its hold has counted down to 1
    EXPECT_EQ(r.dsp.watch[2].pitchLowHold, 3u);
    r.frames(2);
    EXPECT_EQ(r.dsp.voices[2].pitch, 0u);
    r.frames(1);
    EXPECT_EQ(r.dsp.voices[2].pitch, 0x80u << 4);
    EXPECT_EQ(r.dsp.watch[2].pitchRecent, 9u);

    // Voices keyed on together are partners: the later one waits for the earlier one's change.
    r.write(0x4C, 0x03);
    r.write(0x02, 0x00);
    r.write(0x03, 0x10);
    r.frames(1);
    EXPECT_EQ(r.dsp.voices[0].pitch, 0x1000u << 4);
    r.write(0x12, 0x00);
    r.write(0x13, 0x08);
    r.frames(9);
    EXPECT_EQ(r.dsp.voices[1].pitch, 0u);
    r.frames(1);
    EXPECT_EQ(r.dsp.voices[1].pitch, 0x0800u << 4);

    // Counters above 255 are cleared.
    r.dsp.watch[3].pitchLowHold = 300;
    r.frames(1);
    EXPECT_EQ(r.dsp.watch[3].pitchLowHold, 0u);
    EXPECT_EQ(r.dsp.voices[3].pitch, 0u);
}

TEST(dsp_voice_watch, sustain_corrections_and_voice7_nudge) {
    TitleScope scope(4346);
    DspRig r;
    // Row 5 is written straight into regs so that the final $53 write completes the pattern the
    // correction checks. The value 0x06 breaks the pattern and leaves envMode at 11; the value
    // 0x07 matches and sets envMode 4 with envPeriod 1.
    const uint8_t row5[8] = {0x0A, 0x0E, 0xE9, 0x07, 0x0D, 0xF9, 0xE0, 0xB8};
    for (uint8_t k = 0; k < 8; ++k) r.dsp.regs[0x50 + k] = row5[k];
    r.dsp.voices[5].envMode = 11;
    r.write(0x53, 0x06);  // the pattern no longer matches
    EXPECT_EQ(r.dsp.voices[5].envMode, 11);
    r.write(0x53, 0x07);
    EXPECT_EQ(r.dsp.voices[5].envMode, 4);
    EXPECT_EQ(r.dsp.voices[5].envPeriod, 1);

    // Writing $73 moves voice 7 forward by 0x200, from 0x10000 to 0x10200. Near the top, 0x1FFF00
    // is capped at 0x1FFFF0 instead of reaching 0x200100. After $74 is set to 1, the same write
    // leaves the position alone.
    r.dsp.voices[7].position = 0x10000;
    r.write(0x73, 0x01);
    EXPECT_EQ(r.dsp.voices[7].position, 0x10200u);
    r.dsp.voices[7].position = 0x1FFF00;
    r.write(0x73, 0x01);
    EXPECT_EQ(r.dsp.voices[7].position, 0x1FFFF0u);
    r.write(0x74, 0x01);
    r.write(0x73, 0x01);
    EXPECT_EQ(r.dsp.voices[7].position, 0x1FFFF0u);
}

// --- Value patches -----------------------------------------------------------------------------

struct PatchCase {
    uint16_t title;
    // The registers are preset straight into regs before the write. They are the context the patch
    // compares against.
    std::vector<std::pair<uint8_t, uint8_t>> registers;
    uint8_t index;
    uint8_t written;
    // The value regs must hold after the write to index.
    uint8_t stored;
};

TEST(dsp_value_patches, table) {
    const std::vector<std::pair<uint8_t, uint8_t>> first = {
        {0x70, 0x27}, {0x71, 0x27}, {0x72, 0x2C}, {0x73, 0x38}, {0x74, 0x05}, {0x75, 0xFA}, {0x76, 0xF4},
        {0x60, 0x27}, {0x61, 0x27}, {0x64, 0x05}, {0x65, 0xFA}, {0x66, 0xF4}};
    const std::vector<std::pair<uint8_t, uint8_t>> third = {
        {0x2D, 0x80}, {0x3D, 0x7F}, {0x60, 0x0A}, {0x61, 0x0A}, {0x62, 0xB8}, {0x63, 0x10}, {0x64, 0x02},
        {0x65, 0xF2}, {0x66, 0xE0}, {0x70, 0x22}, {0x71, 0x22}, {0x72, 0x0F}, {0x73, 0x14}, {0x74, 0x04},
        {0x75, 0xF2}, {0x76, 0xE0}};
    const std::vector<std::pair<uint8_t, uint8_t>> echo = {
        {0x50, 0x57}, {0x51, 0x57}, {0x54, 0x04}, {0x55, 0xFF}, {0x56, 0xF5}, {0x57, 0x9F},
        {0x74, 0x04}, {0x75, 0xFF}, {0x76, 0xF5}, {0x77, 0x9F}};
    const std::vector<std::pair<uint8_t, uint8_t>> echo2 = {
        {0x50, 0x61}, {0x51, 0x61}, {0x54, 0x04}, {0x55, 0xBB}, {0x56, 0xF0}, {0x57, 0x9F},
        {0x64, 0x04}, {0x65, 0xBB}, {0x66, 0xF0}, {0x67, 0x9F}};
    // Each row changes one thing from a patched case (the value, the title, the register or the
    // preset table), so both the patch and its limits are pinned.
    const std::vector<PatchCase> cases = {
        {4363, first, 0x62, 0xC4, 0xD3},
        {4365, first, 0x62, 0xC5, 0xC5},   // another value
        {4366, first, 0x62, 0xC4, 0xC4},   // another title
        {4364, third, 0x72, 0x27, 0x4D},   // $3D only by its top two bits
        {4369, echo, 0x52, 0x10, 0x11},
        {4389, echo, 0x52, 0xFF, 0xFF},
        {4389, echo2, 0x52, 0x10, 0x11},
        {4369, echo, 0x72, 0x10, 0x0F},
        {4369, echo, 0x72, 0x00, 0x00},
        {4389, echo2, 0x62, 0x10, 0x0F},
        {4389, echo2, 0x72, 0x10, 0x10},
    };
    for (const PatchCase& c : cases) {
        // The scope is created before the rig in each iteration and outlives it, so every case
        // starts from a rig built under its own title.
        TitleScope scope(c.title);
        DspRig r;
        // The hold table of 4363-4365 stores the value at once, so regs shows it either way.
        for (const auto& [index, value] : c.registers) r.dsp.regs[index] = value;
        r.write(c.index, c.written);
        EXPECT_EQ(r.dsp.regs[c.index], c.stored) << "title " << c.title << " $" << std::hex << int(c.index)
                                                 << " = " << int(c.written);
    }
}

TEST(dsp_value_patches, hold_title_key_off_silences_voices_6_and_7) {
    TitleScope scope(4363);
    DspRig r;
    const std::vector<std::pair<uint8_t, uint8_t>> regs = {
        {0x62, 0xB8}, {0x63, 0x10}, {0x64, 0x02}, {0x65, 0xFF}, {0x66, 0xF2}, {0x72, 0xFF}, {0x73, 0x02},
        {0x70, 0x3E}, {0x71, 0x3F}, {0x74, 0x04}, {0x75, 0xFF}, {0x76, 0xF2}};
    for (const auto& [index, value] : regs) r.dsp.regs[index] = value;
    r.dsp.voices[6].envelope = r.dsp.voices[7].envelope = 1000;
    // writeKeyOff is called directly on the DSP. Keying off only voice 7 leaves its envelope at
    // 1000; keying off voices 6 and 7 together silences both.
    r.dsp.writeKeyOff(0x80);
    EXPECT_EQ(r.dsp.voices[7].envelope, 1000);
    r.dsp.writeKeyOff(0xC0);
    EXPECT_EQ(r.dsp.voices[6].envelope, 0);
    EXPECT_EQ(r.dsp.voices[7].envelope, 0);
}

}  // namespace
}  // namespace KMRD
