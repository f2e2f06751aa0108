// One emulated second of DSP rendering (60 x 262 lines) with all eight voices playing looping
// samples, without and with the echo (8 taps, feedback, every voice through it); the goal is at
// most 15 ms per emulated second (at least 60x real time). The per-title variants write a voice
// volume every 8th line (about 33 writes a frame) through each title's write path; they should
// cost at most 10 % more than the same writes on a title without options (argument 0).
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <cstdint>
#include <vector>

#include "emulator/apu/tests/dsp_test_support.h"

namespace {

using KMRD::AudioUnit;
using KMRD::SoundDSP;

constexpr int kLinesPerSecond = 60 * 262;

// Eight voices on different looping 64-sample waves at different pitches, ADSR envelopes held
// at their sustain level.
std::unique_ptr<AudioUnit> eightVoices() {
    auto unit = KMRD::test::makeResetUnit();
    SoundDSP& dsp = unit->dsp;
    uint8_t* ram = unit->cpu.ram;
    dsp.writeRegister(0x6C, 0x20);
    dsp.writeRegister(0x5D, 0x02);
    dsp.writeRegister(0x0C, 0x60);
    dsp.writeRegister(0x1C, 0x60);
    for (unsigned v = 0; v < 8; ++v) {
        std::vector<int16_t> wave(64);
        for (size_t k = 0; k < wave.size(); ++k) {
            wave[k] = static_cast<int16_t>(((k * (v + 3) * 977) % 30000) - 15000);
        }
        const std::vector<uint8_t> blocks = KMRD::test::encodeBrr(wave, true);
        const uint16_t start = static_cast<uint16_t>(0x1000 + v * 0x100);
        std::copy(blocks.begin(), blocks.end(), ram + start);
        ram[0x200 + 4 * v] = ram[0x202 + 4 * v] = uint8_t(start);
        ram[0x201 + 4 * v] = ram[0x203 + 4 * v] = uint8_t(start >> 8);
        const uint8_t base = static_cast<uint8_t>(v << 4);
        const uint16_t pitch = static_cast<uint16_t>(0x0800 + v * 0x0377);
        dsp.writeRegister(base | 0, 0x30);
        dsp.writeRegister(base | 1, 0x28);
        dsp.writeRegister(base | 2, uint8_t(pitch));
        dsp.writeRegister(base | 3, uint8_t(pitch >> 8));
        dsp.writeRegister(base | 4, uint8_t(v));
        dsp.writeRegister(base | 5, 0x8F);
        dsp.writeRegister(base | 6, 0xE0);
    }
    dsp.writeRegister(0x4C, 0xFF);
    return unit;
}

void runSecond(benchmark::State& state, bool echo) {
    auto unit = eightVoices();
    SoundDSP& dsp = unit->dsp;
    if (echo) {
        const uint8_t fir[8] = {0x58, 0x10, 0xF0, 0x08, 0x04, 0xFC, 0x02, 0x01};
        for (unsigned k = 0; k < 8; ++k) dsp.writeRegister(static_cast<uint8_t>(0x0F + 16 * k), fir[k]);
        dsp.writeRegister(0x6D, 0x80);
        dsp.writeRegister(0x7D, 0x04);
        dsp.writeRegister(0x0D, 0x40);
        dsp.writeRegister(0x2C, 0x30);
        dsp.writeRegister(0x3C, 0x30);
        dsp.writeRegister(0x4D, 0xFF);
        dsp.writeRegister(0x6C, 0x00);
    }
    for (auto _ : state) {
        for (int line = 0; line < kLinesPerSecond; ++line) {
            dsp.run(SoundDSP::s_lineStep);
            // The reader keeps up, as the audio callback does.
            if ((line & 63) == 0) dsp.storeRingRead(dsp.loadRingWrite());
        }
        benchmark::DoNotOptimize(dsp.ring[0]);
    }
    state.counters["active"] = dsp.activeVoices;
    benchgoal::atMost(state, "ms", 15);
}

// Options of the title in the argument, a volume write every 8th line.
void OneEmulatedSecondForTitle(benchmark::State& state) {
    const auto title = static_cast<uint16_t>(state.range(0));
    auto unit = eightVoices();
    SoundDSP& dsp = unit->dsp;
    KMRD::SoundCPU::s_titleNumber = title;
    SoundDSP::applyTitleOptions(title);
    for (auto _ : state) {
        for (int line = 0; line < kLinesPerSecond; ++line) {
            if ((line & 7) == 0) dsp.writeRegister(static_cast<uint8_t>((line & 0x70)), (line & 0x80) ? 0x30 : 0x20);
            dsp.run(SoundDSP::s_lineStep);
            if ((line & 63) == 0) dsp.storeRingRead(dsp.loadRingWrite());
        }
        benchmark::DoNotOptimize(dsp.ring[0]);
    }
    if (title == 0)
        benchgoal::base(state, 1);
    else
        benchgoal::timeVsBase(state, 1, 1.10);
    KMRD::SoundCPU::s_titleNumber = 0;

    SoundDSP::applyTitleOptions(0);
}

void OneEmulatedSecond(benchmark::State& state) { runSecond(state, false); }
void OneEmulatedSecondWithEcho(benchmark::State& state) { runSecond(state, true); }
BENCHMARK(OneEmulatedSecond)->Unit(benchmark::kMillisecond);
BENCHMARK(OneEmulatedSecondWithEcho)->Unit(benchmark::kMillisecond);
BENCHMARK(OneEmulatedSecondForTitle)->Arg(0)->Arg(4316)->Arg(4346)->Arg(4363)->Arg(4372)->Arg(4427)
    ->Unit(benchmark::kMillisecond);

}  // namespace
