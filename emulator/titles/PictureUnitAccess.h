#pragma once
// The per-title code's way into the picture unit: colour RAM, video RAM, the tilemap screens and the
// register values last written. Each is a read of the unit's own fields or a call of the write
// routine its register page calls, so the derived colour copies and the tile caches stay right and
// no state is kept twice. The line the last range of a frame started at is the unit's field
// KPPU::rangeSample.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "emulator/cpu/System.h"
#include "emulator/ppu/KPPU.h"

namespace KMRD::titles {

// ---- Colour RAM: entry n is colour n, entry 256 the fixed colour.

// The raw copy (as written) of entry `index`; an index past 256 reads entry 256.
inline uint16_t rawColour(const KPPU& k, unsigned index) {
    return k.aCgram[std::min(index, 256u)];
}

// Points the data port at colour `index` (0-255): the byte address 2 x index, where the next port or
// block write starts.
inline void setColourAddress(KPPU& k, unsigned index) {
    k.nCgramAddr = static_cast<uint16_t>((index & 0xFF) * 2);
}

// One colour through the data port ($2122), low byte then high byte.
inline void writeColourThroughPort(KPPU& k, uint16_t colour) {
    KPPU::writeCGRAMData(k, colour & 0xFF);
    KPPU::writeCGRAMData(k, colour >> 8);
}

// Colour bytes (low, high, ...) from the byte address on, as one DMA to $2122 sends them; at most 512
// bytes are taken.
inline void writeColourBlock(KPPU& k, std::span<const uint8_t> bytes) {
    KPPU::writeCGRAMBlock(k, bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 512)));
}

// ---- Video RAM: 32 K words.

inline uint16_t vramWord(const KPPU& k, uint16_t wordAddress) {
    const uint8_t* word = k.pVram + 2u * (wordAddress & 0x7FFFu);
    return static_cast<uint16_t>(word[0] | word[1] << 8);
}

// The port's step and remap exactly as a $2115 write of `value` sets them ($80: one word after the
// high byte, no remap).
inline void setVramPortMode(KPPU& k, uint8_t value) {
    KPPU::writeVramControl(k, value);
}

// The port's word address, as $2116 and $2117 writes set it.
inline void setVramAddress(KPPU& k, uint16_t wordAddress) {
    KPPU::writeVramAddressLow(k, wordAddress & 0xFF);
    KPPU::writeVramAddressHigh(k, wordAddress >> 8);
}

// One word through the data ports, $2118 then $2119.
inline void writeVramWordThroughPort(KPPU& k, uint16_t word) {
    KPPU::writeVramDataLow(k, word & 0xFF);
    KPPU::writeVramDataHigh(k, word >> 8);
}

// One word at `wordAddress` through the ports, the address set first; the port mode stays as it is.
inline void writeVramWordAt(KPPU& k, uint16_t wordAddress, uint16_t word) {
    setVramAddress(k, wordAddress & 0x7FFF);
    writeVramWordThroughPort(k, word);
}

// One pixel of a tile row word (bit planes `low` and `low` + 1, `bit` = 7 - the pixel's column in the
// tile) takes colour bits `low` and `low` + 1: the word read from video RAM and written back through
// the ports.
inline void writeTileRowPixel(KPPU& k, uint16_t wordAddress, int bit, uint8_t colour, int low) {
    const uint16_t mask = static_cast<uint16_t>(0x0101u << bit);
    const uint16_t set = static_cast<uint16_t>(((colour >> low) & 1u) << bit | ((colour >> (low + 1)) & 1u) << (bit + 8));
    writeVramWordAt(k, wordAddress, static_cast<uint16_t>((vramWord(k, wordAddress) & ~mask) | set));
}

// ---- Tilemap screens

// Screen `quadrant` (0 top left, 1 top right, 2 bottom left, 3 bottom right) of BG1-BG4 (`bg` 0-3),
// as the last $2107-$210A write placed it: 32 x 32 entries of one word, 32 to a row. `bg` and
// `quadrant` are clamped to 0-3. The screens are placed modulo 64 KiB, so every one lies whole inside
// video RAM.
inline const uint16_t* bgScreenPointers(const KPPU& k, int bg, int quadrant) {
    return k.layers[std::clamp(bg, 0, 3)].apMapQuadrant[std::clamp(quadrant, 0, 3)];
}

// ---- Register values last written

struct LastRegisterValues {
    uint8_t bgMode;              // $2105 bits 0-2
    uint16_t bg1ScrollX;         // $210D, masked by BG1's scroll mask
    uint16_t bg1ScrollY;         // $210E, masked the same way (the value written, not the drawn line)
    uint16_t bg2ScrollY;         // $2110, the word its two writes formed
    uint16_t bg3MapBase;         // byte address of BG3's first screen in video RAM
    bool forcedBlank;            // bit 7 of $2100
    uint8_t mainLayers;          // $212C
    uint8_t subLayers;           // $212D
    uint8_t mainWindowLayers;    // $212E
    uint8_t subWindowLayers;     // $212F
    uint8_t windowSelect[3];     // $2123-$2125
    uint8_t windowLogic[2];      // $212A, $212B
    uint8_t colourMathSelect;    // $2130
    uint8_t colourMathLayers;    // $2131
    uint16_t fixedColour;        // the 15-bit colour $2132 writes made
    uint8_t mosaicSize;          // (last $2106 >> 4) + 1
};

// Decoded values from the picture unit's fields; whole register bytes from the register shadow,
// which keeps every byte written to the page (by the CPU, DMA or HDMA) as it was written.
inline LastRegisterValues lastRegisterValues(const System& sys) {
    const KPPU& k = sys.ppu;
    const uint8_t* r = sys.ioShadow;
    const KPPU::LayerState& bg1 = k.layers[0];
    return {
        .bgMode = static_cast<uint8_t>(k.nBgMode & 7),
        .bg1ScrollX = static_cast<uint16_t>(bg1.nHofs & bg1.nHMask),
        .bg1ScrollY = static_cast<uint16_t>(bg1.nVofs & bg1.nVMask),
        .bg2ScrollY = k.layers[1].nVofs,
        .bg3MapBase = k.layers[2].nMapBase,
        .forcedBlank = k.bForcedBlank != 0,
        .mainLayers = r[0x212C],
        .subLayers = r[0x212D],
        .mainWindowLayers = r[0x212E],
        .subWindowLayers = r[0x212F],
        .windowSelect = {r[0x2123], r[0x2124], r[0x2125]},
        .windowLogic = {r[0x212A], r[0x212B]},
        .colourMathSelect = r[0x2130],
        .colourMathLayers = r[0x2131],
        .fixedColour = static_cast<uint16_t>(k.aCgram[256] & 0x7FFF),
        .mosaicSize = k.nMosaicSize,
    };
}

}  // namespace KMRD::titles
