// General DMA into VRAM and CGRAM and one HDMA channel's line step. Goals: a 32 KiB VRAM transfer of
// changing data at most 0.3 ms, of unchanged data at most 0.05 ms; one active HDMA channel at most
// 50 ns a line; a 512-byte palette of titles 4351/4352, stored through the data port byte by byte,
// no slower than the byte-by-byte loop of the same transfer. The event machine is held off, so the
// catch-up and rendering are not measured.
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <climits>

#include "base/tests/ProgramFolder.h"
#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/ppu/Dma.h"

namespace {

using namespace KMRD;

void holdEvents(System& sys) {
    sys.cycles = 0;
    sys.eventTarget = INT32_MAX;
}

// A general DMA on channel 0 from `bank`:0000 upward into the B register $21xx (`bAddress`).
void transfer(System& sys, uint8_t pattern, uint8_t bAddress, uint8_t bank, uint16_t count) {
    holdEvents(sys);
    System::DmaChannel& ch = sys.dmaChannels[0];
    ch.pattern = pattern;
    ch.toA = 0;
    ch.step = 1;
    ch.bAddress = bAddress;
    ch.aBank = bank;
    ch.aAddress = 0;
    ch.byteCount = count;
    sys.doMDMA_(0);
}

void vramTransfer(System& sys, uint8_t bank) {
    sys.ppu.nVramAddr = 0;
    transfer(sys, 1, 0x18, bank, 0x8000);
}

void runVram(benchmark::State& state, bool changing) {
    testing::TestConsole console;
    if (!console.loadFile(zund::besideProgram(FIXTURE_BUSY_BIN),
                          testing::loadSettingsFor({.titleNumber = 4000}))) {
        state.SkipWithError(console.error().c_str());
        return;
    }
    System& sys = console.system();
    for (uint32_t i = 0; i < 0x8000; ++i) {
        sys.workRam[i] = uint8_t(i * 13 + 1);
        sys.workRam[0x10000 + i] = uint8_t(i * 29 + 7);
    }
    KPPU::writeIO(sys.ppu, 0x2115, 0x80);
    uint8_t bank = 0x7E;
    vramTransfer(sys, bank);
    benchgoal::atMost(state, "us", changing ? 300 : 50);
    for (auto _ : state) {
        if (changing) bank ^= 0x01;  // alternate between the two sources: every byte changes
        vramTransfer(sys, bank);
    }
}

void BM_VramDma32KChanging(benchmark::State& state) { runVram(state, true); }
void BM_VramDma32KUnchanged(benchmark::State& state) { runVram(state, false); }

// A 512-byte palette to $2122 from work RAM: the block store (title 4000), the data-port store of
// title 4351, and the general loop that both must equal.
void runCgram(benchmark::State& state, uint16_t title, bool generalLoop) {
    testing::TestConsole console;
    if (!console.loadFile(zund::besideProgram(FIXTURE_BUSY_BIN), testing::loadSettingsFor({.titleNumber = title}))) {
        state.SkipWithError(console.error().c_str());
        return;
    }
    System& sys = console.system();
    for (uint32_t i = 0; i < 512; ++i) sys.workRam[i] = uint8_t(i * 37 + 5);
    dma::g_forceGeneralLoop = generalLoop;
    // Titles 4351/4352's palette stored byte by byte is no slower than the general byte loop.
    if (title == 4351 && generalLoop)
        benchgoal::base(state, 1);
    else if (title == 4351)
        benchgoal::timeVsBase(state, 1, 1.0);
    for (auto _ : state) {
        sys.ppu.nCgramAddr = 0;
        transfer(sys, 0, 0x22, 0x7E, 512);
    }
    dma::g_forceGeneralLoop = false;
}

void BM_CgramDma512Block(benchmark::State& state) { runCgram(state, 4000, false); }
void BM_CgramDma512Title4351(benchmark::State& state) { runCgram(state, 4351, false); }
void BM_CgramDma512GeneralLoop(benchmark::State& state) { runCgram(state, 4351, true); }

// One channel, pattern 1 into the sound ports (no rendering), repeated data on every line.
void BM_HdmaOneChannelLine(benchmark::State& state) {
    testing::TestConsole console;
    if (!console.loadFile(zund::besideProgram(FIXTURE_BUSY_BIN),
                          testing::loadSettingsFor({.titleNumber = 4000}))) {
        state.SkipWithError(console.error().c_str());
        return;
    }
    System& sys = console.system();
    uint8_t* table = sys.workRam + 0x2000;
    for (int entry = 0; entry < 2; ++entry) {
        *table++ = 0xF0;
        for (int i = 0; i < 2 * 112; ++i) *table++ = uint8_t(i);
    }
    *table = 0;
    System::DmaChannel& ch = sys.dmaChannels[0];
    ch.pattern = 1;
    ch.bAddress = 0x40;
    ch.aBank = 0x7E;
    ch.aAddress = 0x2000;
    int line = 224;
    int64_t lines = 0;
    benchgoal::atMost(state, "ns", 50);
    for (auto _ : state) {
        if (line == 224) {
            ch.lineCounter = 0;
            ch.tableAddress = ch.aAddress;
            ch.source = nullptr;
            sys.fetchHDMAEntry(ch);
            line = 0;
        }
        holdEvents(sys);
        benchmark::DoNotOptimize(sys.doHDMA_(0));
        ++line;
        ++lines;
    }
    state.SetItemsProcessed(lines);
}

BENCHMARK(BM_VramDma32KChanging)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VramDma32KUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HdmaOneChannelLine)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_CgramDma512Block)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CgramDma512Title4351)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CgramDma512GeneralLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
