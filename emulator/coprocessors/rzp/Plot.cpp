// The coprocessor's pixels: a screen of bit-plane tiles in the cartridge RAM, the two address
// tables that map a pixel to its tile row, the colour and plot option state, the pixel writers and
// the span that gathers consecutive plots on a row so that they are drawn a tile byte at a time.
//
// The byte of plane pair 0/1 for pixel (x, y) is at rowBase[y >> 3] + columnOffset[x >> 3] +
// 2 (y AND 7), its bit 7 - (x AND 7). A screen base near the top of the register's range, or a read
// beyond the screen's height, addresses up to 319 KiB past the RAM's start: every byte address
// wraps inside the 128 KiB RAM.

#include <algorithm>
#include <iterator>

#include "emulator/coprocessors/rzp/RZP.h"

namespace KMRD {

namespace {

constexpr uint32_t kRzpRamMask = RZP::kRamBytes - 1;
constexpr uint32_t kRzpOptionNoTransparency = 0x01, kRzpOptionDither = 0x02, kRzpOptionHighNibble = 0x04,
                   kRzpOptionFreezeHigh = 0x08, kRzpOptionObjectLayout = 0x10;

// Plane p's byte of a tile row, from the row's plane 0 byte.
constexpr uint32_t kRzpPlaneOffset[8] = {0, 1, 16, 17, 32, 33, 48, 49};

// By colour depth: bits per pixel (the tile spacing) and the planes the writers draw.
constexpr uint32_t kRzpBitsPerPixel[4] = {2, 4, 8, 8};
constexpr uint32_t kRzpPlanes[4] = {2, 4, 4, 8};
constexpr int32_t kRzpScreenHeight[4] = {128, 160, 192, 256};

// The layout key: screen base x 1024 reaches bit 17, so the height index sits above it (a key
// that let base 64 and height index 1 meet would keep tables built for the other layout).
constexpr int32_t kRzpHeightKeyUnit = 1 << 18;

// The normal and the dithered writer of depths 0-2 (depth 2 draws four planes, like depth 1).
struct RzpWriterPair {
    RZP::PixelWriter normal;
    RZP::PixelWriter dithered;
};
constexpr RzpWriterPair kRzpWriters[3] = {
    {&RZP::plotSpan2bpp, &RZP::plotSpanDither2bpp},
    {&RZP::plotSpan4bpp, &RZP::plotSpanDither4bpp},
    {&RZP::plotSpan4bpp, &RZP::plotSpanDither4bpp},
};

}  // namespace

// ---------------------------------------------------------------- instructions

// A plot that continues the pending span only moves its end: drawing waits for the span's end.
uint32_t RZP::plot(uint32_t) {
    const int32_t position = int32_t((r[2] & 0xFFu) << 16 | (r[1] & 0xFFu));
    if (position == spanEnd + 1) {
        spanEnd = position;
    } else {
        flushSpan();
        spanStart = spanEnd = position;
    }
    advance();
    r[1] = uint16_t(r[1] + 1);
    return done();
}

// No test against the screen's height: a row beyond it reads whatever RAM the tables reach.
uint32_t RZP::readPixel(uint32_t) {
    flushSpan();
    const uint32_t x = r[1] & 0xFF, y = r[2] & 0xFF;
    const uint32_t address = rowBase[y >> 3] + uint32_t(columnOffset[x >> 3]) + 2 * (y & 7);
    const uint32_t bit = 7 - (x & 7);
    const uint32_t planes = kRzpPlanes[regs[0x3A] & 3];
    uint32_t value = 0;
    for (uint32_t p = 0; p < planes; ++p) value |= (ram[(address + kRzpPlaneOffset[p]) & kRzpRamMask] >> bit & 1u) << p;
    return toDestinationWithResult(uint16_t(value));
}

uint32_t RZP::colour(uint32_t) { return applyColour(source() & 0xFF); }

uint32_t RZP::colourFromRom(uint32_t) { return applyColour(romByteAt14()); }

uint32_t RZP::applyColour(uint32_t v) {
    flushSpan();
    if (plotFlags & kRzpOptionHighNibble) v = (plotFlags >> 16 & 0xF0) | v >> 4;
    const uint32_t word = (plotFlags & kRzpOptionFreezeHigh) ? (plotFlags & ~0xFF0F0000u) | (v & 0x0F) << 16
                                                             : (plotFlags & 0xFFFF) | v << 16;
    // The stale marker a stop leaves makes the first colour after it differ, whatever its value.
    if (word != plotFlags) {
        plotFlags = word;
        updatePlotMode();
    }
    advance();
    return done();
}

// Clears the stale marker and keeps the colour; bit 4 changes the layout at once.
uint32_t RZP::plotOption(uint32_t) {
    flushSpan();
    plotFlags = (plotFlags & 0x7FFF0000u) | (source() & 0xFF);
    updatePixelTables();
    updatePlotMode();
    advance();
    return done();
}

// ---------------------------------------------------------------- writer choice and tables

void RZP::updatePlotMode() {
    const uint32_t c = plotFlags >> 16 & 0xFF;
    const uint32_t lo = c & 0x0F;
    const int32_t hi = int32_t(plotFlags) >> 20;  // the high nibble; a stale marker makes it non-zero
    const uint32_t option = plotFlags & 0xFF;
    const uint32_t depth = regs[0x3A] & 3;
    std::fill(std::begin(patternA), std::end(patternA), 0);
    std::fill(std::begin(patternB), std::end(patternB), 0);
    lowNibbleZero = lo == 0 ? 1 : 0;

    // Eight planes: A holds planes 0-3, B planes 4-7; no dither.
    if (depth == 3) {
        const uint32_t drawn = (option & kRzpOptionFreezeHigh) ? 0x0F : 0xFF;
        pixelWriter = (option & kRzpOptionNoTransparency) || (c & drawn) ? &RZP::plotSpan8bpp : &RZP::plotNothing;
        for (uint32_t p = 0; p < 4; ++p) {
            patternA[p] = (c >> p & 1) ? 0xFF : 0;
            patternB[p] = (c >> (p + 4) & 1) ? 0xFF : 0;
        }
        return;
    }

    const RzpWriterPair& writers = kRzpWriters[depth];
    const bool dither = option & kRzpOptionDither;
    if (option & kRzpOptionNoTransparency)
        pixelWriter = writers.normal;
    else if (!dither)
        pixelWriter = lo == 0 ? &RZP::plotNothing : writers.normal;
    else if (lo == 0 && hi == 0)
        pixelWriter = &RZP::plotNothing;
    else if (lo != 0 && hi != 0)
        pixelWriter = writers.normal;
    else
        pixelWriter = writers.dithered;

    // Dither: even rows take the low nibble on even pixels (bit 7 is x = 0), odd rows on odd ones, so
    // pixel (x, y) shows the low nibble when x + y is even.
    for (uint32_t p = 0; p < kRzpPlanes[depth]; ++p) {
        if (dither) {
            const bool low = lo >> p & 1, high = uint32_t(hi) >> p & 1;
            patternA[p] = uint8_t((low ? 0xAA : 0) | (high ? 0x55 : 0));
            patternB[p] = uint8_t((low ? 0x55 : 0) | (high ? 0xAA : 0));
        } else {
            patternA[p] = patternB[p] = (c >> p & 1) ? 0xFF : 0;
        }
    }
}

void RZP::updatePixelTables() {
    const uint32_t mode = regs[0x3A];
    const uint32_t depth = mode & 3;
    const uint32_t height = (plotFlags & kRzpOptionObjectLayout) ? 3 : (mode >> 2 & 1) | (mode >> 4 & 2);
    const uint32_t start = uint32_t(regs[0x38]) * 1024;
    const int32_t key = int32_t(start) + int32_t(height) * kRzpHeightKeyUnit + int32_t(depth);
    if (key == rowKey) return;
    rowKey = key;
    screenHeight = kRzpScreenHeight[height];
    ++pixelTableBuilds;
    const uint32_t b = kRzpBitsPerPixel[depth];
    for (uint32_t k = 0; k < 32; ++k) {
        if (height == 3) {  // the object layout: four blocks of 16 x 16 tiles
            rowBase[k] = start + ((k & 16) * 256 + (k & 15) * 128) * b;
            columnOffset[k] = int32_t(((k & 15) + (k & 16) * 16) * 8 * b);
        } else {  // tiles numbered down the columns
            rowBase[k] = start + k * 8 * b;
            columnOffset[k] = int32_t(k * uint32_t(screenHeight) * b);
        }
    }
}

// ---------------------------------------------------------------- drawing

void RZP::flushSpan() {
    if (spanEnd == kNoSpan) return;
    (this->*pixelWriter)();
    spanEnd = kNoSpan;
}

// One tile row per column from x0 to x1: each plane byte takes the pattern under the mask of the
// span's pixels in that tile. The first and last tiles are partial; the middle ones are whole and,
// without dither, written without reading. A tile whose bytes would run past the RAM's end takes
// the wrapping path byte by byte.
template <uint32_t Planes, bool Dithered>
void RZP::drawSpan() {
    const uint32_t y = uint32_t(spanStart) >> 16;
    if (y >= uint32_t(screenHeight)) return;
    uint8_t pattern[Planes];
    for (uint32_t p = 0; p < Planes; ++p)
        pattern[p] = Planes == 8 ? (p < 4 ? patternA[p] : patternB[p - 4]) : (y & 1 ? patternB[p] : patternA[p]);
    const uint8_t rowMask = !Dithered ? 0xFF : ((y + lowNibbleZero) & 1) ? 0x55 : 0xAA;
    const uint32_t x0 = uint32_t(spanStart) & 0xFF, x1 = uint32_t(spanEnd) & 0xFF;
    const uint32_t first = x0 >> 3, last = x1 >> 3;
    const uint32_t row = rowBase[y >> 3] + 2 * (y & 7);
    for (uint32_t column = first; column <= last; ++column) {
        uint32_t mask = 0xFF;
        if (column == first) mask &= 0xFFu >> (x0 & 7);
        if (column == last) mask &= 0xFFu << (7 - (x1 & 7));
        mask &= rowMask;
        const uint8_t keep = uint8_t(~mask);
        const uint32_t address = row + uint32_t(columnOffset[column]);
        if (address + kRzpPlaneOffset[Planes - 1] < kRamBytes) {
            uint8_t* const bytes = ram + address;
            if (!Dithered && mask == 0xFF) {
                for (uint32_t p = 0; p < Planes; ++p) bytes[kRzpPlaneOffset[p]] = pattern[p];
            } else {
                for (uint32_t p = 0; p < Planes; ++p) {
                    uint8_t& byte = bytes[kRzpPlaneOffset[p]];
                    byte = uint8_t((byte & keep) | (pattern[p] & mask));
                }
            }
        } else {
            for (uint32_t p = 0; p < Planes; ++p) {
                uint8_t& byte = ram[(address + kRzpPlaneOffset[p]) & kRzpRamMask];
                byte = uint8_t((byte & keep) | (pattern[p] & mask));
            }
        }
    }
}

void RZP::plotSpan2bpp() { drawSpan<2, false>(); }
void RZP::plotSpan4bpp() { drawSpan<4, false>(); }
void RZP::plotSpan8bpp() { drawSpan<8, false>(); }
void RZP::plotSpanDither2bpp() { drawSpan<2, true>(); }
void RZP::plotSpanDither4bpp() { drawSpan<4, true>(); }
void RZP::plotNothing() {}

}  // namespace KMRD
