// Shared test support: an owner stand-in for the picture unit, a slow reference decoder of the tile
// caches and a recording line-range renderer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD::test {

// Sets a setting word for one scope and restores it after.
struct SettingScope {
    uint32_t& setting;
    uint32_t saved;
    SettingScope(uint32_t& s, uint32_t value) : setting(s), saved(s) { s = value; }
    ~SettingScope() { setting = saved; }
};

// Loads a title number for one scope.
struct TitleScope {
    int32_t saved = nTitleNumber;
    explicit TitleScope(int32_t title) { nTitleNumber = title; }
    ~TitleScope() { nTitleNumber = saved; }
};

// Stands in for the console record: the fields the picture unit reaches through its owner.
struct PpuOwner {
    uint8_t openBus;
    uint8_t registerShadow[0x8000];
    uint8_t workRam[0x20000];
    int16_t currentLine;
    KPPU ppu;
};

// A zero-filled owner with the picture unit powered on.
std::unique_ptr<PpuOwner> makePoweredOn(uint16_t visibleLines = 224);

// One pixel of a tile at the given depth (2, 4 or 8 bpp), decoded from the bit planes.
int slowPixel(const uint8_t* vram, int bitsPerPixel, uint32_t tile, int row, int x);

// The whole cache of one depth decoded pixel by pixel from VRAM.
std::vector<uint8_t> slowCache(const uint8_t* vram, int bitsPerPixel);
// Re-decodes, into an existing slow cache, the tile that holds one VRAM byte.
void slowCacheTile(const uint8_t* vram, int bitsPerPixel, uint32_t address, std::vector<uint8_t>& cache);
// Non-zero byte counts of blocks of the given size.
std::vector<uint8_t> recount(const uint8_t* vram, int blockSize);

// VRAM words of one 8x8 tile (2, 4 or 8 bpp) whose pixel (row, column) has the given value.
std::vector<uint16_t> encodeTile(int bpp, const std::function<int(int, int)>& value);
// Writes such a tile as tile `tile` of the character base at word `charBaseWord`.
void putTile(KPPU& k, int bpp, int charBaseWord, int tile, const std::function<int(int, int)>& value);
// Writes a tilemap entry at (column, row) of a map at word `mapWord` (64x64 quadrant layout).
void putMapEntry(KPPU& k, int mapWord, int column, int row, uint16_t entry);
// CGRAM entry n holds colour n (n = 1-255), so a drawn entry tells its palette index.
void identityPalette(KPPU& k);

// Random VRAM with some empty 64-byte blocks, random CGRAM.
void randomMemories(KPPU& k, std::mt19937& rng);

// Recording line-range renderer: stamps each drawn line with its line number in its first pixel.
struct RenderCall {
    int from;
    int to;
};
extern std::vector<RenderCall> g_renderCalls;
void recordingRenderer(KPPU& k);

// The picture unit with the recording renderer installed and the renderer choice disabled.
struct FrameRingOwner {
    KPPU::Decoders savedDecoders;
    std::unique_ptr<PpuOwner> owner;
    KPPU& ppu;
    explicit FrameRingOwner(uint16_t visibleLines = 224);
    ~FrameRingOwner();
};

} // namespace KMRD::test
