// One emulated second of the real sound CPU driving the DSP: a program sets up voice 0 with a looping
// 16-sample square and an ADSR envelope, keys it on, and keys it off when the main CPU asks through
// port 0. The ring must hold a 2,000 Hz square whose level follows the envelope tables.
#include <gtest/gtest.h>

#include <vector>

#include "emulator/apu/tests/dsp_test_support.h"
#include "emulator/apu/tests/spc700_encoder.h"

namespace KMRD {
namespace {

constexpr uint16_t kProgram = 0x0400;
constexpr uint16_t kDirectory = 0x0300;
constexpr uint16_t kSample = 0x1000;
constexpr int kLinesPerSecond = 60 * 262;
constexpr int kKeyOffLine = 9000;

// Attack rate 10 (+32 every 20 frames), decay rate 0 (every 64 frames), sustain level 3 (1,020),
// sustain rate 0 (held).
constexpr uint8_t kAdsr1 = 0x80 | (0 << 4) | 10;
constexpr uint8_t kAdsr2 = (3 << 5) | 0;
constexpr int kAttackPeriod = 20;
constexpr int kDecayPeriod = 64;
constexpr int kSustainLevel = 1020;

void stepSoundCpu(AudioUnit& unit) {
    SoundCPU& cpu = unit.cpu;
    const uint8_t opcode = cpu.read8(cpu.pc++);
    (cpu.*SoundCPU::s_opcodeDispatch[opcode])();
}

std::vector<uint8_t> toneProgram() {
    using spc700test::Encoder;
    Encoder p(kProgram);
    auto dsp = [&](uint8_t reg, uint8_t value) {
        p.emit("MOV dp,#imm", {0xF2, reg}).emit("MOV dp,#imm", {0xF3, value});
    };
    dsp(0x6C, 0x20);  // FLG: sound on, echo writes off
    dsp(0x5D, kDirectory >> 8);
    dsp(0x00, 0x7F);
    dsp(0x01, 0x7F);
    dsp(0x02, 0x00);
    dsp(0x03, 0x10);  // pitch 0x1000: one sample per frame
    dsp(0x04, 0x00);
    dsp(0x05, kAdsr1);
    dsp(0x06, kAdsr2);
    dsp(0x0C, 0x7F);
    dsp(0x1C, 0x7F);
    dsp(0x5C, 0x00);
    dsp(0x4C, 0x01);
    p.label("wait").emit("MOV A,dp", {0xF4}).emit("BEQ rel", {"wait"});
    dsp(0x5C, 0x01);
    p.label("idle").emit("BRA rel", {"idle"});
    return p.finish();
}

struct ToneRun {
    std::vector<int16_t> ring;           // every sample rendered, in order
    std::vector<uint32_t> framesAtLine;  // frames rendered before the end of each line
    std::vector<int16_t> envelopeAtLine; // voice 0's level at the end of each line
    std::vector<uint8_t> modeAtLine;
};

ToneRun runTone() {
    auto unit = test::makeResetUnit();
    SoundCPU& cpu = unit->cpu;
    cpu.bootRomEnabled = 0;
    cpu.ram[0xF1] = 0;
    const std::vector<uint8_t> program = toneProgram();
    std::copy(program.begin(), program.end(), cpu.ram + kProgram);
    const std::vector<uint8_t> sample = test::encodeBrr(test::squareSamples(16, 28672), true);
    std::copy(sample.begin(), sample.end(), cpu.ram + kSample);
    cpu.ram[kDirectory + 0] = uint8_t(kSample);
    cpu.ram[kDirectory + 1] = uint8_t(kSample >> 8);
    cpu.ram[kDirectory + 2] = uint8_t(kSample);
    cpu.ram[kDirectory + 3] = uint8_t(kSample >> 8);
    cpu.pc = kProgram;
    cpu.sp = 0xEF;
    cpu.psw = 0;

    ToneRun run;
    test::LineDriver driver(*unit, stepSoundCpu);
    for (int line = 0; line < kLinesPerSecond; ++line) {
        if (line == kKeyOffLine) cpu.ram[0xF4] = 1;  // the main CPU's request in port 0
        driver.finishLine();
        test::drainRing(unit->dsp, run.ring);
        run.framesAtLine.push_back(static_cast<uint32_t>(run.ring.size() / 2));
        run.envelopeAtLine.push_back(unit->dsp.voices[0].envelope);
        run.modeAtLine.push_back(unit->dsp.voices[0].envMode);
    }
    return run;
}

// Frames from the first attack step to the end of the attack, and to the sustain level.
void tableTimes(int& attackFrames, int& sustainFrames) {
    int level = 0;
    int steps = 0;
    while (level <= 2039) {
        level += 32;
        ++steps;
    }
    attackFrames = (steps - 1) * kAttackPeriod;
    level = 2040;
    int decaySteps = 0;
    while (level > kSustainLevel) {
        level += (-level) >> 8;
        ++decaySteps;
    }
    sustainFrames = attackFrames + decaySteps * kDecayPeriod;
}

// The largest absolute left sample in frames [from, from + 16).
int windowPeak(const std::vector<int16_t>& ring, size_t from) {
    return test::peak(test::leftChannel(ring, from, from + 16));
}

TEST(dsp_tone_end_to_end, square_tone_with_envelope_and_key_off) {
    const ToneRun run = runTone();
    test::writeWav("dsp_tone_end_to_end", run.ring);
    ASSERT_EQ(run.framesAtLine.back(), static_cast<uint32_t>((uint64_t(kLinesPerSecond) * 133382) >> 16));

    // The first frame the voice sounds in.
    size_t start = 0;
    while (start < run.ring.size() / 2 && run.ring[2 * start] == 0) ++start;
    ASSERT_LT(start, 2000u) << "the ring stayed silent";

    int attackFrames = 0;
    int sustainFrames = 0;
    tableTimes(attackFrames, sustainFrames);

    // Full level: a plateau sample of 28,672 through row 0 of the kernel (28,686), the voice volume
    // at level 2,040 (28,351) and the main volume (28,130).
    const size_t full = start + attackFrames + 20;
    EXPECT_EQ(windowPeak(run.ring, full), 28130);
    EXPECT_LT(windowPeak(run.ring, start + attackFrames - 100), 28130 * 97 / 100) << "attack ended early";

    // The level at the end of each line follows the tables: attack done, then sustain reached.
    int attackLine = -1;
    int sustainLine = -1;
    for (size_t line = 0; line < run.modeAtLine.size(); ++line) {
        if (attackLine < 0 && run.modeAtLine[line] == 10) attackLine = int(line);
        if (sustainLine < 0 && run.modeAtLine[line] == 11) sustainLine = int(line);
    }
    ASSERT_GE(attackLine, 1);
    ASSERT_GE(sustainLine, 1);
    // The voice's first envelope step is its first frame (frame index start).
    const int attackEnd = int(run.framesAtLine[attackLine]) - int(start) - 1;
    const int sustainAt = int(run.framesAtLine[sustainLine]) - int(start) - 1;
    EXPECT_NEAR(attackEnd, attackFrames, 3);
    EXPECT_NEAR(sustainAt, sustainFrames, 3);

    // Sustain: half the full level (level 1,012-1,020 of 2,040).
    const int sustainPeak = windowPeak(run.ring, start + sustainFrames + 200);
    EXPECT_GE(sustainPeak, 13950);
    EXPECT_LE(sustainPeak, 14070);
    EXPECT_GT(windowPeak(run.ring, start + sustainFrames - 1000), sustainPeak + 200) << "decay ended early";

    // 2,000 Hz square: 16 frames per period.
    const size_t keyOffFrame = run.framesAtLine[kKeyOffLine - 1];
    const double hz = test::fundamentalHz(test::leftChannel(run.ring, start + sustainFrames, keyOffFrame));
    EXPECT_NEAR(hz, 2000.0, 20.0);

    // Key-off: release -8 per frame from the sustain level down to 0, then silence.
    int released = 0;
    for (int line = kKeyOffLine + 1; line < kKeyOffLine + 60; ++line) {
        if (run.modeAtLine[line] != 2 || run.modeAtLine[line - 1] != 2) continue;
        const int frames = int(run.framesAtLine[line] - run.framesAtLine[line - 1]);
        EXPECT_EQ(run.envelopeAtLine[line - 1] - run.envelopeAtLine[line], 8 * frames) << "line " << line;
        ++released;
    }
    EXPECT_GE(released, 40);
    const size_t silentFrom = keyOffFrame + 1020 / 8 + 20;
    EXPECT_EQ(test::peak(test::leftChannel(run.ring, silentFrom, run.ring.size() / 2)), 0);
    EXPECT_EQ(run.modeAtLine.back(), 0);

    // Golden hash of the whole second (printed so an intended change is one edit).
    EXPECT_EQ(test::hashSamples(run.ring), 0x82e508d1e8b019afull) << std::hex << "hash 0x" << test::hashSamples(run.ring);
}

}  // namespace
}  // namespace KMRD
