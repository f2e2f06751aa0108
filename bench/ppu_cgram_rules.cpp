// CGRAM block writes of listed titles whose references almost match: each reference equals the
// block up to its last compared value, the worst case of the recognition. Goal: at most 2 us per
// 512-byte block. Title 0 (no processing) is the standard store alone.
#include <memory>
#include <random>

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include "emulator/cpu/System.h"
#include "emulator/ppu/CgramTitleData.h"
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"

namespace {

using KMRD::KPPU;
using KMRD::System;
namespace cd = KMRD::ppu::cgramdata;

// Reads a little-endian 16-bit colour from the block; entry 3 uses bytes 6 and 7, so 0x34, 0x12
// gives 0x1234.
uint16_t colourAt(const uint8_t* block, int entry) { return uint16_t(block[2 * entry] | block[2 * entry + 1] << 8); }

// Fills every reference table from the block and flips the low bit of the last compared value.
// Each comparison then runs to its end and fails.
void installNearMisses(const uint8_t* block, KPPU& k) {
    cd::clearAll();
    for (auto& title : cd::g_referencePalettes)
        for (auto& ref : title) {
            ref.present = true;
            std::copy(block, block + 256, ref.bytes.begin());
            ref.bytes[255] ^= 1;
        }
    for (auto& d : cd::g_opTables) {
        d.present = true;
        std::copy(block, block + 160, d.reference1.begin());
        std::copy(block, block + 160, d.reference2.begin());
        // The first operation reference differs only at byte 127, the second only at byte 159.
        d.reference1[127] ^= 1;
        d.reference2[159] ^= 1;
    }
    for (auto& d : cd::g_tintRows) {
        d.present = true;
        // Tint rows compare colour entries 64 to 143.
        for (int i = 0; i < 80; ++i) d.reference[i] = colourAt(block, 64 + i);
        d.reference[79] ^= 1;
    }
    for (auto& d : cd::g_flashRuns) {
        d.present = true;
        for (int i = 0; i < 48; ++i) d.pattern[i] = colourAt(block, 192 + i);
        // pattern2 takes entries 192 to 207 and then 224 to 239; i = 16 gives entry 224.
        for (int i = 0; i < 32; ++i) d.pattern2[i] = colourAt(block, i < 16 ? 192 + i : 208 + i);
        d.pattern[47] ^= 1;
        d.pattern2[31] ^= 1;
    }
    for (auto& d : cd::g_lightening) {
        d.present = true;
        // The listed pairs hold an index and a colour for entries 0 to 31; the marked entries are
        // 33 to 69.
        for (int i = 0; i < 32; ++i) d.listed[i] = {uint16_t(i), colourAt(block, i)};
        d.listed[31][1] ^= 1;
        for (int i = 0; i < 37; ++i) d.marked[i] = uint16_t(33 + i);
    }
    k.nBrightenLevel = 13;
    for (auto& d : cd::g_whiteBlend) {
        d.present = true;
        d.white.fill(-1);
        // After fill(-1), the first 120 slots hold 60 pairs of index and colour. Slot 119 is entry
        // 59's colour. The vram words come from the 64 VRAM bytes starting at 0xB000.
        for (int i = 0; i < 60; ++i) d.white[2 * i] = i, d.white[2 * i + 1] = colourAt(block, i);
        d.white[119] ^= 1;
        for (int i = 0; i < 32; ++i) d.vram[i] = uint16_t(k.pVram[0xB000 + 2 * i] | k.pVram[0xB001 + 2 * i] << 8);
        d.vram[31] ^= 1;
    }
    for (auto& d : cd::g_dimRows) {
        d.present = true;
        const int starts[4] = {17, 33, 49, 81};
        for (int r = 0; r < 4; ++r)
            for (int i = 0; i < 15; ++i) d.rows[r][i] = colourAt(block, starts[r] + i);
        d.rows[3][14] ^= 1;
    }
}

void blockWrite(benchmark::State& state) {
    auto sys = std::make_unique<System>();
    KPPU& k = sys->ppu;
    KPPU::powerOn(k, sys.get(), 224);
    // Rendering only advances nRenderedLine, so no drawing cost enters the block-write timing.
    k.pRenderLines = [](KPPU& p) { p.nRenderedLine = p.nTargetLine; };
    uint8_t block[512];
    std::mt19937 random(5);
    for (uint8_t& b : block) b = uint8_t(random());
    // The title number is global, so it is saved here, restored afterwards, and the tables are
    // cleared so that later runs start clean.
    const int32_t saved = KMRD::nTitleNumber;
    KMRD::nTitleNumber = int32_t(state.range(0));
    installNearMisses(block, k);
    if (state.range(0) != 0) benchgoal::atMost(state, "us", 2);
    for (auto _ : state) {
        // Resetting the address makes every pass write the same 512 bytes from entry 0.
        k.nCgramAddr = 0;
        KPPU::writeCGRAMBlock(k, block, 512);
        benchmark::DoNotOptimize(k.aCgram[100]);
    }
    KMRD::nTitleNumber = saved;
    cd::clearAll();
}
BENCHMARK(blockWrite)->Arg(0)->Arg(4150)->Arg(4170)->Arg(4230)->Arg(4271)->Arg(4319)->Arg(4327)->Arg(4361)->Arg(4370);

} // namespace
