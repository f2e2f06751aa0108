// VRAM data ports and the three decoded tile caches. Every VRAM write updates all three caches and
// the non-zero counters at once, so renderers never see bit planes; the dirty ranges only carry
// work left by a state load.
#include <bit>
#include <cstring>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/VramTables.h"

namespace KMRD {

// store16 and store32 copy native words into the caches, and the spread tables give their bits as
// little-endian word values. On a big-endian host, pixels would land in the wrong bytes.
static_assert(std::endian::native == std::endian::little, "the caches are written as little-endian words");

namespace {

using vram::kSpread2bpp;
using vram::kSpread4bpp;
using vram::kSpread8bpp;

// memcpy loads and stores allow cache addresses of any alignment without aliasing a byte array
// through wider pointers.
inline uint16_t load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Stores a changed byte at VRAM address t (0-0xFFFF) and patches its plane in all three caches.
inline void storeChangedByte(KPPU& k, uint32_t t, uint32_t value, uint32_t old) {
    KPPU::settleLineBackdrops(k);
    k.pVram[t] = static_cast<uint8_t>(value);
    // The non-zero tables count the non-zero bytes of each 16-, 32- and 64-byte tile. delta is +1
    // when a zero byte becomes non-zero, -1 the other way and otherwise 0, so a count above 0
    // means the tile has a set byte.
    const int delta = int(value != 0) - int(old != 0);
    k.aNonZero2bpp[t >> 4] = static_cast<uint8_t>(k.aNonZero2bpp[t >> 4] + delta);
    k.aNonZero4bpp[t >> 5] = static_cast<uint8_t>(k.aNonZero4bpp[t >> 5] + delta);
    k.aNonZero8bpp[t >> 6] = static_cast<uint8_t>(k.aNonZero8bpp[t >> 6] + delta);

    // A VRAM byte holds one plane of eight pixels. The high nibble (pixels 0-3) goes into the
    // first byte or word of the cache row and the low nibble (pixels 4-7) into the second.
    const uint32_t high = value >> 4, low = value & 15;
    const uint32_t odd = t & 1;

    // A 2-bpp cache row sits at the even address of its byte pair. An even byte is plane 0 (bits
    // 6, 4, 2, 0), so keep2 0xAA keeps plane 1's bits, and 0x55 keeps plane 0's for an odd byte.
    uint8_t* c2 = k.pTiles2bpp + (t & 0xFFFE);
    const uint8_t keep2 = odd ? 0x55 : 0xAA;
    c2[0] = static_cast<uint8_t>((c2[0] & keep2) | kSpread2bpp[odd][high]);
    c2[1] = static_cast<uint8_t>((c2[1] & keep2) | kSpread2bpp[odd][low]);

    // Each 16-byte half of a 32-byte tile holds a plane pair, and rows are 4 bytes. Example:
    // t=0x1235 gives tile 0x1220, plane 2*1+1=3, row (0x4)/2=2, cache bytes at 0x1228.
    const uint32_t plane4 = 2 * ((t >> 4) & 1) + odd;
    uint8_t* c4 = k.pTiles4bpp + (t & 0xFFE0) + ((t & 0xE) * 2);
    // Each nibble of the 16-bit word holds one pixel's four planes, so 0x1111 << plane selects
    // that plane in all four pixels.
    const uint16_t keep4 = static_cast<uint16_t>(~(0x1111u << plane4));
    store16(c4, static_cast<uint16_t>((load16(c4) & keep4) | kSpread4bpp[plane4][high]));
    store16(c4 + 2, static_cast<uint16_t>((load16(c4 + 2) & keep4) | kSpread4bpp[plane4][low]));

    // Each 16-byte quarter of a 64-byte tile holds a plane pair, and rows are 8 bytes of one pixel
    // per byte. Example: t=0x0037 gives plane 2*3+1=7 and row 3 at cache byte 24.
    const uint32_t plane8 = 2 * ((t >> 4) & 3) + odd;
    uint8_t* c8 = k.pTiles8bpp + (t & 0xFFC0) + ((t & 0xE) * 4);
    const uint32_t keep8 = ~(0x01010101u << plane8);
    store32(c8, (load32(c8) & keep8) | kSpread8bpp[plane8][high]);
    store32(c8 + 4, (load32(c8 + 4) & keep8) | kSpread8bpp[plane8][low]);
}

// An unchanged byte leaves the counters, the caches and the backdrop settling untouched.
inline void writeByte(KPPU& k, uint32_t t, uint32_t value) {
    const uint32_t old = k.pVram[t];
    if (value != old) storeChangedByte(k, t, value, old);
}

// Remaps 1, 2 and 3 rotate address bits 1-8, 1-9 or 1-10 left by three and drop bit 0, so the
// result is even and the high port adds 1. Example for remap 1: 0x0040 becomes 0x0002, and 0x0002
// becomes 0x0010.
template <int Remap>
inline uint32_t translate(uint32_t b) {
    if constexpr (Remap == 0) return b;
    else if constexpr (Remap == 1) return (b & 0xFE00) + ((b & 0x3E) * 8) + ((b >> 5) & 0xE);
    else if constexpr (Remap == 2) return (b & 0xFC00) + ((b & 0x7E) * 8) + ((b >> 6) & 0xE);
    else return (b & 0xF800) + ((b & 0xFE) * 8) + ((b >> 7) & 0xE);
}

inline uint32_t translateAny(uint32_t remap, uint32_t b) {
    switch (remap & 3) {
    case 0: return translate<0>(b);
    case 1: return translate<1>(b);
    case 2: return translate<2>(b);
    default: return translate<3>(b);
    }
}

// Pairs of bytes through the low and the high port, the translation fixed per call.
template <int Remap>
void writePairs(KPPU& k, const uint8_t* source, int pairs, int sourceStep) {
    // Works on a local copy of the address and stores it once at the end. Each pair follows the
    // same sequence as writeVramDataLow followed by writeVramDataHigh: translate, step by stepLow,
    // translate plus 1, step by stepHigh.
    uint32_t address = k.nVramAddr;
    const uint32_t stepLow = k.nVramStepLow, stepHigh = k.nVramStepHigh;
    for (int i = 0; i < pairs; ++i) {
        uint32_t t = translate<Remap>(address) & 0xFFFF;
        address = (address + stepLow) & 0xFFFF;
        writeByte(k, t, source[0]);
        t = (translate<Remap>(address) + 1) & 0xFFFF;
        address = (address + stepHigh) & 0xFFFF;
        writeByte(k, t, source[sourceStep]);
        // Bytes are read sourceStep apart; with sourceStep 0, every write takes source[0].
        source += 2 * sourceStep;
    }
    k.nVramAddr = static_cast<uint16_t>(address);
}

// Rebuilds the rows of tiles [start, end) of one cache from VRAM.
void rebuild2bpp(KPPU& k, uint32_t start, uint32_t end) {
    const uint8_t* v = k.pVram;
    uint8_t* c = k.pTiles2bpp;
    // start is tile-aligned by takeDirtyRange, and end is rounded up to 16 by the caller, so only
    // whole byte pairs and tiles are rebuilt.
    for (uint32_t a = start; a < end; a += 2) {
        const uint32_t p0 = v[a], p1 = v[a + 1];
        c[a] = static_cast<uint8_t>(kSpread2bpp[0][p0 >> 4] | kSpread2bpp[1][p1 >> 4]);
        c[a + 1] = static_cast<uint8_t>(kSpread2bpp[0][p0 & 15] | kSpread2bpp[1][p1 & 15]);
    }
}

// `tile` is the tile's byte address (a multiple of 32), not its number. Rows are rebuilt whole
// from plane p of row r at 16*(p>>1)+2r+(p&1), the same layout storeChangedByte patches.
void rebuild4bppTile(KPPU& k, uint32_t tile) {
    const uint8_t* v = k.pVram + tile;
    uint8_t* c = k.pTiles4bpp + tile;
    for (int r = 0; r < 8; ++r) {
        uint32_t high = 0, low = 0;
        for (int plane = 0; plane < 4; ++plane) {
            const uint32_t b = v[16 * (plane >> 1) + 2 * r + (plane & 1)];
            high |= kSpread4bpp[plane][b >> 4];
            low |= kSpread4bpp[plane][b & 15];
        }
        store16(c + 4 * r, static_cast<uint16_t>(high));
        store16(c + 4 * r + 2, static_cast<uint16_t>(low));
    }
}

void rebuild8bppTile(KPPU& k, uint32_t tile) {
    const uint8_t* v = k.pVram + tile;
    uint8_t* c = k.pTiles8bpp + tile;
    for (int r = 0; r < 8; ++r) {
        uint32_t high = 0, low = 0;
        for (int plane = 0; plane < 8; ++plane) {
            const uint32_t b = v[16 * (plane >> 1) + 2 * r + (plane & 1)];
            high |= kSpread8bpp[plane][b >> 4];
            low |= kSpread8bpp[plane][b & 15];
        }
        store32(c + 8 * r, high);
        store32(c + 8 * r + 4, low);
    }
}

// Takes the dirty range of (depth, region) and marks it clean; false when it was clean.
bool takeDirtyRange(KPPU& k, int depth, int region, uint32_t tileSize, uint32_t& start, uint32_t& end) {
    // Depth 0, 1 and 2 are 2, 4 and 8 bpp. A clean range is start 0xFFFF, end 0. Example: start
    // 0x2013, end 0x2040 at 32-byte tiles becomes start 0x2000, and the loop rebuilds tiles 0x2000
    // and 0x2020.
    region &= 7;
    start = k.aDirtyStart[depth][region];
    end = k.aDirtyEnd[depth][region];
    if (end <= start) return false;
    start &= ~(tileSize - 1);
    k.aDirtyStart[depth][region] = 0xFFFF;
    k.aDirtyEnd[depth][region] = 0;
    if (end > KPPU::kVramSize) end = KPPU::kVramSize;
    return true;
}

} // namespace

uint32_t KPPU::translateVramAddress(const KPPU& k) { return translateAny(k.nVramRemap, k.nVramAddr) & 0xFFFF; }

uint32_t KPPU::remapMode1(const KPPU& k) { return translate<1>(k.nVramAddr); }

void KPPU::writeVramDataLow(KPPU& k, uint32_t value) {
    const uint32_t t = translateVramAddress(k);
    // The byte goes to the address translated before the step, and the step applies to the
    // untranslated address.
    k.nVramAddr = static_cast<uint16_t>(k.nVramAddr + k.nVramStepLow);
    writeByte(k, t, value & 0xFF);
}

void KPPU::writeVramDataHigh(KPPU& k, uint32_t value) {
    const uint32_t t = (translateVramAddress(k) + 1) & 0xFFFF;
    k.nVramAddr = static_cast<uint16_t>(k.nVramAddr + k.nVramStepHigh);
    writeByte(k, t, value & 0xFF);
}

// pendingHigh carries over between calls. If a block ends after a low byte, the next call's first
// byte goes to the high port. Example: count 5 writes two pairs plus a low byte and sets
// pendingHigh; then count 3 writes one high byte and one pair and clears it.
void KPPU::writeVramBlock(KPPU& k, const uint8_t* source, int count, int sourceStep, uint8_t& pendingHigh) {
    if (count <= 0) return;
    if (pendingHigh) {
        writeVramDataHigh(k, source[0]);
        source += sourceStep;
        --count;
        pendingHigh = 0;
    }
    if (count & 1) pendingHigh = 1;
    const int pairs = count >> 1;
    switch (k.nVramRemap & 3) {
    case 0: writePairs<0>(k, source, pairs, sourceStep); break;
    case 1: writePairs<1>(k, source, pairs, sourceStep); break;
    case 2: writePairs<2>(k, source, pairs, sourceStep); break;
    default: writePairs<3>(k, source, pairs, sourceStep); break;
    }
    // ptrdiff_t keeps the product 2*pairs*sourceStep from overflowing int.
    if (count & 1) writeVramDataLow(k, source[static_cast<ptrdiff_t>(2) * pairs * sourceStep]);
}

void KPPU::dmaWriteVramLow(KPPU& k, uint32_t newByte, uint32_t oldByte, uint32_t address) {
    // There is no equality check here, and the counters are adjusted from oldByte, so the caller
    // must pass the byte currently at that address. The address is taken as already translated.
    storeChangedByte(k, address & 0xFFFF, newByte & 0xFF, oldByte & 0xFF);
}

void KPPU::dmaWriteVramHigh(KPPU& k, uint32_t newByte, uint32_t oldByte, uint32_t address) {
    storeChangedByte(k, address & 0xFFFF, newByte & 0xFF, oldByte & 0xFF);
}

void KPPU::flushTileCache2bpp(KPPU& k, int region) {
    uint32_t start, end;
    if (!takeDirtyRange(k, 0, region, 16, start, end)) return;
    rebuild2bpp(k, start, (end + 15) & ~15u);
}

void KPPU::flushTileCache4bpp(KPPU& k, int region) {
    uint32_t start, end;
    if (!takeDirtyRange(k, 1, region, 32, start, end)) return;
    // Tiles starting before end are rebuilt whole, so a partial last tile is covered.
    for (uint32_t tile = start; tile < end; tile += 32) rebuild4bppTile(k, tile);
}

void KPPU::flushTileCache8bpp(KPPU& k, int region) {
    uint32_t start, end;
    if (!takeDirtyRange(k, 2, region, 64, start, end)) return;
    for (uint32_t tile = start; tile < end; tile += 64) rebuild8bppTile(k, tile);
}

void KPPU::markAllTileCachesDirty(KPPU& k) {
    for (int depth = 0; depth < 3; ++depth)
        for (int region = 0; region < 8; ++region) {
            // Each of the eight regions is 8 KB. With end 0x1FFF, the rounding and tile loops of
            // each flush still reach the region's last tile, so every tile is rebuilt when
            // updateTileCacheNeed next needs that region.
            k.aDirtyStart[depth][region] = static_cast<uint16_t>(region * 0x2000);
            k.aDirtyEnd[depth][region] = static_cast<uint16_t>(region * 0x2000 + 0x1FFF);
        }
}

} // namespace KMRD
