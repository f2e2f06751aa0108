// Sound through the whole console: a 65816 program on the real CPU uploads a sound program and its
// sample to the sound CPU's boot program through $2140-$2143 and asks for key-on; one emulated
// second of the DSP's ring is written as a WAV and checked against values worked out by hand and a
// golden hash. The sound bytes are made here and placed in bank $01 of the image, where the 65816
// program reads them as a table of blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "emulator/apu/tests/dsp_test_support.h"
#include "emulator/apu/tests/spc700_encoder.h"
#include "emulator/cpu/testing/TestLoader.h"

namespace KMRD::test {
namespace {

using testing::loadSettingsFor;
using testing::TestConsole;

constexpr uint16_t kProgramAt = 0x0400;
constexpr uint16_t kDirectoryAt = 0x0300;
constexpr uint16_t kSampleAt = 0x1000;
constexpr uint32_t kTableOffset = 0x8000;  // $01:8000 in the mapping-kind-20 image
constexpr int kFramesPerSecond = 60;

struct Block {
    uint16_t address;
    std::vector<uint8_t> bytes;
};

void dspWrite(spc700test::Encoder& p, uint8_t reg, uint8_t value) {
    p.emit("MOV dp,#imm", {0xF2, reg}).emit("MOV dp,#imm", {0xF3, value});
}

// Waits for the main CPU's key-on request in port 1 and keys voice 0 on.
void keyOnRequest(spc700test::Encoder& p) {
    p.label("request").emit("MOV A,dp", {0xF5}).emit("BEQ rel", {"request"});
    dspWrite(p, 0x4C, 0x01);
}

void idle(spc700test::Encoder& p) { p.label("idle").emit("BRA rel", {"idle"}); }

// Voice 0: a looping 16-sample square at pitch 0x1000 (2,000 Hz), attack rate 10, decay rate 0,
// sustain level 3 (1,020), sustain held; full voice and main volume, echo off.
std::vector<uint8_t> toneProgram() {
    spc700test::Encoder p(kProgramAt);
    const std::pair<uint8_t, uint8_t> writes[] = {
        {0x6C, 0x20}, {0x5D, kDirectoryAt >> 8}, {0x00, 0x7F}, {0x01, 0x7F}, {0x02, 0x00}, {0x03, 0x10},
        {0x04, 0x00}, {0x05, 0x8A}, {0x06, 0x60}, {0x0C, 0x7F}, {0x1C, 0x7F}, {0x5C, 0x00},
    };
    for (const auto& [reg, value] : writes) dspWrite(p, reg, value);
    keyOnRequest(p);
    idle(p);
    return p.finish();
}

constexpr int kEchoWritesOffTicks = 7;  // timer-0 ticks of 512 frames from key-on to echo writes off

// Voice 0 plays a short burst with an ADSR envelope through the echo (EDL 2 at $6000, feedback
// 72/128, C0 alone). The echo buffer is cleared first: audio RAM holds its power-on pattern.
// 3.5 echo delays after key-on (timer 0 at 16 ms a tick) echo writes go off, in a silent gap.
std::vector<uint8_t> echoProgram() {
    spc700test::Encoder p(kProgramAt);
    p.emit("MOV A,#imm", {0x00}).emit("MOV Y,#imm", {0x00});
    p.emit("MOV dp,#imm", {0x00, 0x00}).emit("MOV dp,#imm", {0x01, 0x60});
    p.label("clear").emit("MOV [dp]+Y,A", {0x00}).emit("DBNZ Y,rel", {"clear"});
    p.emit("INC dp", {0x01}).emit("CMP dp,#imm", {0x01, 0x70}).emit("BNE rel", {"clear"});
    const std::pair<uint8_t, uint8_t> writes[] = {
        {0x6D, 0x60}, {0x7D, 0x02}, {0x0D, 0x48},
        {0x0F, 0x7F}, {0x1F, 0x00}, {0x2F, 0x00}, {0x3F, 0x00},
        {0x4F, 0x00}, {0x5F, 0x00}, {0x6F, 0x00}, {0x7F, 0x00},
        {0x2C, 0x60}, {0x3C, 0x60}, {0x0C, 0x7F}, {0x1C, 0x7F},
        {0x5D, kDirectoryAt >> 8},
        {0x00, 0x7F}, {0x01, 0x50}, {0x02, 0x00}, {0x03, 0x10}, {0x04, 0x00},
        {0x05, 0x8F}, {0x06, 0xE0 | 0x14},
        {0x4D, 0x01}, {0x6C, 0x00}, {0x5C, 0x00},
    };
    for (const auto& [reg, value] : writes) dspWrite(p, reg, value);
    keyOnRequest(p);
    p.emit("MOV dp,#imm", {0xFA, 0x80}).emit("MOV dp,#imm", {0xF1, 0x01});
    p.emit("MOV Y,#imm", {kEchoWritesOffTicks});
    p.label("tick").emit("MOV A,dp", {0xFD}).emit("BEQ rel", {"tick"}).emit("DBNZ Y,rel", {"tick"});
    dspWrite(p, 0x6C, 0x20);
    idle(p);
    return p.finish();
}

// 160 samples of a 1,600 Hz tone (32 kHz / 20), ending without a loop.
std::vector<int16_t> burst() {
    std::vector<int16_t> s(160);
    for (size_t k = 0; k < s.size(); ++k) s[k] = static_cast<int16_t>(std::lround(20000 * std::sin(k * 2 * M_PI / 20)));
    return s;
}

// The table the 65816 program walks: each block, then a zero length with the start address.
std::vector<uint8_t> uploadTable(const std::vector<Block>& blocks, uint16_t start) {
    std::vector<uint8_t> table;
    auto word = [&](uint16_t v) {
        table.push_back(uint8_t(v));
        table.push_back(uint8_t(v >> 8));
    };
    for (const Block& b : blocks) {
        word(b.address);
        word(uint16_t(b.bytes.size()));
        table.insert(table.end(), b.bytes.begin(), b.bytes.end());
    }
    word(start);
    word(0);
    return table;
}

std::vector<Block> soundBlocks(std::vector<uint8_t> program, const std::vector<uint8_t>& sample) {
    const std::vector<uint8_t> directory = {uint8_t(kSampleAt), uint8_t(kSampleAt >> 8),
                                            uint8_t(kSampleAt), uint8_t(kSampleAt >> 8)};
    return {{kDirectoryAt, directory}, {kSampleAt, sample}, {kProgramAt, std::move(program)}};
}

// Loads the upload program with the table in bank $01, runs one second and returns the ring.
std::vector<int16_t> playOneSecond(const std::vector<Block>& blocks, const char* wavName) {
    std::ifstream file(PROGRAM_SOUND_UPLOAD_BIN, std::ios::binary);
    std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::vector<uint8_t> table = uploadTable(blocks, kProgramAt);
    EXPECT_GE(image.size(), kTableOffset + table.size());
    if (image.size() < kTableOffset + table.size()) return {};
    std::copy(table.begin(), table.end(), image.begin() + kTableOffset);

    TestConsole console;
    EXPECT_TRUE(console.loadImage(std::move(image), loadSettingsFor({.titleNumber = 4000}))) << console.error();
    System& sys = console.system();
    std::vector<int16_t> ring;
    for (int frame = 0; frame < kFramesPerSecond; ++frame) {
        sys.runFrame();
        drainRing(sys.audio.dsp, ring);
    }
    writeWav(wavName, ring);
    return ring;
}

size_t firstSoundingFrame(const std::vector<int16_t>& ring) {
    size_t start = 0;
    while (start < ring.size() / 2 && ring[2 * start] == 0) ++start;
    return start;
}

int peakOf(const std::vector<int16_t>& ring, size_t from, size_t to) {
    return peak(leftChannel(ring, from, to));
}

TEST(console_sound_tone, uploaded_program_plays_a_square_with_its_envelope) {
    const std::vector<uint8_t> sample = encodeBrr(squareSamples(16, 28672), true);
    const std::vector<int16_t> ring = playOneSecond(soundBlocks(toneProgram(), sample), "console_sound_tone");
    ASSERT_GT(ring.size(), 2u * 31000) << "the console rendered less than a second";
    const size_t start = firstSoundingFrame(ring);
    ASSERT_LT(start, 16000u) << "the ring stayed silent: upload or key-on failed";

    // Attack +32 every 20 frames to 2,040 (64 steps, the last at frame 63 x 20), then decay
    // x(1 - 1/256) every 64 frames to 1,020 (178 steps).
    int level = 0;
    int attackSteps = 0;
    while (level <= 2039) level += 32, ++attackSteps;
    const size_t attackFrames = size_t(attackSteps - 1) * 20;
    level = 2040;
    int decaySteps = 0;
    while (level > 1020) level += (-level) >> 8, ++decaySteps;
    const size_t sustainFrames = attackFrames + size_t(decaySteps) * 64;
    ASSERT_LT(start + sustainFrames + 2000, ring.size() / 2) << "sustain not reached within the second";

    // Full level: plateau 28,672 through kernel row 0 (28,686), envelope 2,040 (28,351), main
    // volume 127 (28,130).
    EXPECT_EQ(peakOf(ring, start + attackFrames + 20, start + attackFrames + 36), 28130);
    EXPECT_LT(peakOf(ring, start + attackFrames - 100, start + attackFrames - 84), 28130 * 97 / 100);
    // Sustain: half the full level.
    const int sustain = peakOf(ring, start + sustainFrames + 200, start + sustainFrames + 216);
    EXPECT_GE(sustain, 13950);
    EXPECT_LE(sustain, 14070);
    // 16 frames per period at 32,000 frames per second.
    EXPECT_NEAR(fundamentalHz(leftChannel(ring, start + sustainFrames, ring.size() / 2)), 2000.0, 20.0);

    EXPECT_EQ(hashSamples(ring), 0xfd949ba0cf6fecf7ull) << std::hex << "hash 0x" << hashSamples(ring);
}

TEST(console_sound_echo, burst_repeats_at_the_echo_delay) {
    const std::vector<uint8_t> sample = encodeBrr(burst(), false);
    const std::vector<int16_t> ring = playOneSecond(soundBlocks(echoProgram(), sample), "console_sound_echo");
    const size_t start = firstSoundingFrame(ring);
    ASSERT_LT(start, 16000u) << "the ring stayed silent: upload or key-on failed";

    // EDL 2: 4,096 bytes, 1,024 stereo frames of delay. The burst lasts 160 frames plus the
    // 64-frame fade; each repeat starts exactly one delay after the previous one (C0 weighs the
    // newest entry) and the gaps between repeats are silent.
    constexpr size_t kEchoFrames = 1024;
    ASSERT_LT(start + 20 * kEchoFrames + 240, ring.size() / 2);
    auto span = [&](size_t from, size_t to) { return peakOf(ring, start + from, start + to); };
    std::vector<int> repeats = {span(0, 240)};
    EXPECT_GT(repeats[0], 10000);
    for (size_t k = 1; k <= 20; ++k) {
        repeats.push_back(span(k * kEchoFrames, k * kEchoFrames + 240));
        EXPECT_EQ(span(k * kEchoFrames - 700, k * kEchoFrames), 0) << "before repeat " << k;
        EXPECT_NE(ring[2 * (start + k * kEchoFrames)], 0) << "repeat " << k << " late";
    }
    // First repeat over the direct sound: the voice before main volume (x 128/127 of the direct
    // path) through C0 = 127 and EVOL = 0x60, i.e. 0x60 / 128.
    EXPECT_NEAR(double(repeats[1]) / repeats[0], 0x60 / 128.0, 0.02);
    // While echo writes are on, the feedback (EFB 72/128 through C0) weakens every repeat.
    for (size_t k = 2; k <= 4; ++k) {
        EXPECT_NEAR(double(repeats[k]) / repeats[k - 1], 72.0 / 128, 0.02) << "repeat " << k;
    }
    // Writes went off 3.5 delays after key-on: the buffer keeps repeat 4 and plays it unchanged.
    for (size_t k = 5; k <= 20; ++k) EXPECT_EQ(repeats[k], repeats[4]) << "repeat " << k;

    EXPECT_EQ(hashSamples(ring), 0x6e3455010e0e5d8dull) << std::hex << "hash 0x" << hashSamples(ring);
}

}  // namespace
}  // namespace KMRD::test
