// The real sound CPU plays a short sample with an ADSR envelope through the echo (EDL 2, feedback
// on) for one emulated second: the burst repeats every 1,024 frames, each repeat weaker.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "emulator/apu/tests/dsp_test_support.h"
#include "emulator/apu/tests/spc700_encoder.h"

namespace KMRD {
namespace {

constexpr uint16_t kProgram = 0x0400;
constexpr uint16_t kDirectory = 0x0300;
constexpr uint16_t kSample = 0x1000;
constexpr int kLinesPerSecond = 60 * 262;
constexpr int kEchoFrames = 2 * 2048 / 4;  // EDL 2

void stepSoundCpu(AudioUnit& unit) {
    SoundCPU& cpu = unit.cpu;
    const uint8_t opcode = cpu.read8(cpu.pc++);
    (cpu.*SoundCPU::s_opcodeDispatch[opcode])();
}

std::vector<uint8_t> echoProgram() {
    spc700test::Encoder p(kProgram);
    const std::pair<uint8_t, uint8_t> writes[] = {
        {0x6D, 0x60}, {0x7D, 0x02},  // echo buffer $6000-$6FFF
        {0x0D, 0x48},                // feedback 72/128
        {0x0F, 0x7F}, {0x1F, 0x00}, {0x2F, 0x00}, {0x3F, 0x00},
        {0x4F, 0x00}, {0x5F, 0x00}, {0x6F, 0x00}, {0x7F, 0x00},
        {0x2C, 0x60}, {0x3C, 0x60},  // echo volume
        {0x0C, 0x7F}, {0x1C, 0x7F},
        {0x5D, kDirectory >> 8},
        {0x00, 0x7F}, {0x01, 0x50}, {0x02, 0x00}, {0x03, 0x10}, {0x04, 0x00},
        {0x05, 0x8F},                // attack rate 15, decay rate 0
        {0x06, 0xE0 | 0x14},         // sustain level 7, sustain rate 20
        {0x4D, 0x01},                // voice 0 through the echo
        {0x6C, 0x00},                // sound on, echo writes on
        {0x5C, 0x00}, {0x4C, 0x01},
    };
    for (const auto& [reg, value] : writes) {
        p.emit("MOV dp,#imm", {0xF2, reg}).emit("MOV dp,#imm", {0xF3, value});
    }
    p.label("idle").emit("BRA rel", {"idle"});
    return p.finish();
}

// 160 samples of a 1 kHz-ish tone (32 kHz / 20), ending without a loop.
std::vector<int16_t> burst() {
    std::vector<int16_t> s(160);
    for (size_t k = 0; k < s.size(); ++k) s[k] = static_cast<int16_t>(std::lround(20000 * std::sin(k * 2 * M_PI / 20)));
    return s;
}

TEST(dsp_sound_echo, burst_repeats_at_the_echo_delay) {
    auto unit = test::makeResetUnit();
    SoundCPU& cpu = unit->cpu;
    cpu.bootRomEnabled = 0;
    cpu.ram[0xF1] = 0;
    const std::vector<uint8_t> program = echoProgram();
    std::copy(program.begin(), program.end(), cpu.ram + kProgram);
    const std::vector<uint8_t> sample = test::encodeBrr(burst(), false);
    std::copy(sample.begin(), sample.end(), cpu.ram + kSample);
    for (int k = 0; k < 4; k += 2) {
        cpu.ram[kDirectory + k] = uint8_t(kSample);
        cpu.ram[kDirectory + k + 1] = uint8_t(kSample >> 8);
    }
    std::fill(cpu.ram + 0x6000, cpu.ram + 0x7000, 0);
    cpu.pc = kProgram;
    cpu.sp = 0xEF;
    cpu.psw = 0;

    std::vector<int16_t> ring;
    test::LineDriver driver(*unit, stepSoundCpu);
    for (int line = 0; line < kLinesPerSecond; ++line) {
        driver.finishLine();
        test::drainRing(unit->dsp, ring);
    }
    test::writeWav("dsp_sound_echo", ring);

    size_t start = 0;
    while (start < ring.size() / 2 && ring[2 * start] == 0) ++start;
    ASSERT_LT(start, 1000u) << "the ring stayed silent";
    // The burst lasts 160 frames plus the 64-frame fade; each repeat at the delay is weaker by the
    // feedback and the echo volume, and the gaps between repeats are silent.
    auto span = [&](size_t from, size_t to) { return test::peak(test::leftChannel(ring, start + from, start + to)); };
    const int direct = span(0, 240);
    EXPECT_GT(direct, 10000);
    int previous = direct;
    for (int k = 1; k <= 8; ++k) {
        const int repeat = span(k * kEchoFrames, k * kEchoFrames + 240);
        EXPECT_GT(repeat, 0) << "repeat " << k;
        EXPECT_LT(repeat, previous) << "repeat " << k;
        EXPECT_EQ(span(k * kEchoFrames - 700, k * kEchoFrames), 0) << "before repeat " << k;
        previous = repeat;
    }
    // The first repeat: the echo accumulator (the voice before the main volume) x C0 x EVOL.
    EXPECT_NEAR(double(span(kEchoFrames, kEchoFrames + 240)) / direct, (127.0 * 0x60 / 16384) * 16384 / (127 * 128), 0.02);

    EXPECT_EQ(test::hashSamples(ring), 0xd518d7dfe8355e95ull) << std::hex << "hash 0x" << test::hashSamples(ring);
}

}  // namespace
}  // namespace KMRD
