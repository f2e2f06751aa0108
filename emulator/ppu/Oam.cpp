// OAM and the decoded sprite records: the ports $2101-$2104 and $2138, OAM DMA and the decoding
// that keeps every drawn sprite's record ready for the sprite renderers.
#include <algorithm>
#include <cstring>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/PpuInternal.h"
#include "emulator/ppu/SpriteClip.h"

namespace KMRD {

namespace {

// Sprite sizes by OBSEL bits 5-7: small width, large width, small height, large height.
constexpr uint8_t kObjSizes[8][4] = {
    {8, 16, 8, 16}, {8, 32, 8, 32}, {8, 64, 8, 64}, {16, 32, 16, 32},
    {16, 64, 16, 64}, {32, 64, 32, 64}, {16, 32, 32, 64}, {16, 32, 32, 32},
};

// Four bytes for each of the 128 sprites. Byte offsets from 512 upward belong to the high table.
constexpr int kLowTableBytes = 512;
constexpr int kOamAddressSpace = 1024;

// The high table (32 bytes) repeats through addresses 512-1023.
uint16_t oamIndexOf(uint16_t address) {
    // A high-table address keeps bit 9 and bits 0-4 and drops bits 5-8, so 512-1023 fold onto
    // 512-543. For example, 0x3FF gives 0x21F (543).
    return static_cast<uint16_t>(address & 0x200 ? address & ~0x1E0 : address);
}

// Every address change goes through here, so the address, the index into aOam and the first sprite
// stay in step.
void setOamAddress(KPPU::SpriteUnit& u, uint32_t address) {
    u.nOamAddr = static_cast<uint16_t>(address & 0x3FF);
    u.nOamIndex = oamIndexOf(u.nOamAddr);
    // With the rotate bit set, the first sprite is the address over four, modulo 128. For example,
    // 0x104 gives 65. With the bit clear it is always 0.
    u.nFirstSprite = static_cast<uint8_t>(((u.nOamAddr >> 2) * u.bOamPriorityRotate) & 0x7F);
}

// Fields taken from OAM bytes 2-3 (tile and attributes).
void decodeAttributes(KPPU& k, int i) {
    KPPU::SpriteUnit& u = k.sprites;
    KPPU::SpriteRecord& s = u.aSprite[i];
    const uint8_t* oam = &u.aOam[4 * i];
    const uint8_t attributes = oam[3];
    s.nTile = oam[2];
    s.nTileOffset = static_cast<uint16_t>(s.nTile * 32);
    s.nNameTable = attributes & 1;
    s.nPalette = (attributes >> 1) & 7;
    // Priority bits 4-5 give depths 9, 17, 25 and 33.
    s.nDepth = static_cast<uint8_t>(((attributes >> 4) & 3) * 8 + 9);
    s.bFlipH = (attributes >> 6) & 1;
    s.nFlipV = attributes >> 7;
    // Gives 1 when not flipped. A flipped sprite 16 wide gives 15 ^ 1 = 14.
    s.nColumnStep = static_cast<uint8_t>(((s.nWidth - 1) * s.bFlipH) ^ 1);
    s.nRowFlip = static_cast<uint8_t>(s.nFlipV ? s.nHeight - 1 : 0);
    ppu::setSpritePointers(k, i);
}

bool onScreenVertically(const KPPU::SpriteRecord& s) { return s.nY < 0xF0 || s.nY + s.nHeight > 256; }

// Leaves nVisibleColumns at 0 for a sprite that is off screen. Its later fields then keep whatever
// an earlier decode left in them.
void decodeSprite(KPPU& k, int i) {
    KPPU::SpriteUnit& u = k.sprites;
    KPPU::SpriteRecord& s = u.aSprite[i];
    // Each high-table byte holds two bits for each of four sprites. Bit 0 is X bit 8 and bit 1 is
    // the size.
    const int high = (u.aOam[kLowTableBytes + (i >> 2)] >> (2 * (i & 3))) & 3;
    s.bLarge = static_cast<uint8_t>(high >> 1);
    s.nWidth = u.aObjSize[s.bLarge];
    s.nVisibleColumns = 0;
    // With X bit 8 set, a low byte of 0xF0 gives -16.
    s.nX = static_cast<int16_t>(u.aOam[4 * i] - 256 * (high & 1));
    if (s.nX <= -int(s.nWidth)) return;
    s.nY = u.aOam[4 * i + 1];
    s.nHeight = static_cast<int8_t>(u.aObjSize[2 + s.bLarge]);
    if (!onScreenVertically(s)) return;
    s.nColumns = s.nWidth / 8;
    decodeAttributes(k, i);
    titleClipSpriteRow(k, s);
}

} // namespace

// All the decode and data-write paths clip through this pointer. It starts out as clipSpriteRow.
SpriteClipFn titleClipSpriteRow = clipSpriteRow;

// Counts the visible 8-pixel columns. A partly visible column is kept.
void clipSpriteRow(KPPU&, KPPU::SpriteRecord& s) {
    if (s.nX <= -int(s.nWidth)) {
        s.nVisibleColumns = 0;
        return;
    }
    s.nRight = static_cast<int16_t>(s.nX + s.nWidth);
    int columns = s.nColumns;
    // For nX = -12, 12 >> 3 drops one column. For nX = 250 with width 16, nRight is 266 and (266 -
    // 257) >> 3 drops one of the two columns.
    if (s.nX < 0) columns -= (-s.nX) >> 3;
    else if (s.nRight > 256) columns -= (s.nRight - 257) >> 3;
    s.nVisibleColumns = static_cast<uint8_t>(std::max(columns, 0));
}

void KPPU::decodeSprites(KPPU& k, int first, int end) {
    // Out-of-range or reversed ranges shrink to an empty or partial range, so nothing outside
    // 0-127 is decoded.
    first = std::clamp(first, 0, 128);
    end = std::clamp(end, first, 128);
    for (int i = first; i < end; ++i) decodeSprite(k, i);
}

void KPPU::setObjectSelect(KPPU& k, uint32_t value) {
    SpriteUnit& u = k.sprites;
    // Called before any sprite state changes.
    renderPending(k);
    const uint8_t low = value & 0x1F;
    const uint8_t size = value & 0xE0;
    if (low != u.nObjSelLow) {
        u.nObjSelLow = low;
        // The name bases first: the region mask is taken from the new ones.
        u.nObjNameBase = (value & 3) * 0x4000;
        u.nObjNameStep = (((value >> 3) & 3) + 1) * 0x2000;
        const uint32_t first = (u.nObjNameBase >> 13) & 7;
        const uint32_t second = ((u.nObjNameBase + u.nObjNameStep) >> 13) & 7;
        // Marks the two 8 KB regions that the two name tables start in. For example, base 0xC000
        // with step 0x8000 gives regions 6 and (0x14000 >> 13) & 7 = 2.
        k.aRegionMask[4] = (4u << (4 * first)) | (4u << (4 * second));
        updateTileCacheNeed(k);
        // When only the name bits changed, a pointer refresh is enough. A size change falls
        // through to the full decode, which sets the pointers of the sprites it decodes.
        if (size == u.nObjSelSize) {
            for (int i = 0; i < 128; ++i) ppu::setSpritePointers(k, i);
            return;
        }
    }
    if (size != u.nObjSelSize) {
        u.nObjSelSize = size;
        std::memcpy(u.aObjSize, kObjSizes[size >> 5], sizeof u.aObjSize);
        decodeSprites(k, 0, 128);
        u.bSpriteListsDirty = 1;
    }
}

void KPPU::writeOAMAddressLow(SpriteUnit& u, uint32_t value) {
    // The byte is a word address: it fills bits 1-8, and bit 9 comes from the high write. Clearing
    // the latch makes the next data write a low byte again.
    u.nOamReload = static_cast<uint16_t>((u.nOamReload & 0x200) | ((value & 0xFF) << 1));
    setOamAddress(u, u.nOamReload);
    u.bOamLatchFull = 0;
    u.bSpriteListsDirty = 1;
}

void KPPU::writeOAMAddressHigh(SpriteUnit& u, uint32_t value) {
    u.bOamPriorityRotate = static_cast<uint8_t>((value >> 7) & 1);
    u.nOamReload = static_cast<uint16_t>((u.nOamReload & 0x1FE) | ((value & 1) << 9));
    setOamAddress(u, u.nOamReload);
    u.bOamLatchFull = 0;
    u.bSpriteListsDirty = 1;
}

// Unlike setOamAddress, leaves nFirstSprite and the latch as they are.
void KPPU::reloadOamAddress(SpriteUnit& u) {
    u.nOamAddr = u.nOamReload & 0x3FF;
    u.nOamIndex = oamIndexOf(u.nOamAddr);
}

// The first write of a pair is only latched. The second stores both bytes.
void KPPU::writeOAMData(KPPU& k, uint32_t value) {
    settleLineBackdrops(k);
    SpriteUnit& u = k.sprites;
    u.nOamLatch[u.bOamLatchFull & 1] = static_cast<uint8_t>(value);
    if (!u.bOamLatchFull) {
        u.bOamLatchFull = 1;
        return;
    }
    u.bOamLatchFull = 0;

    // The word holding the address: after a $2138 read or an odd-sized block the address can be
    // odd, and the high table's last byte has no byte after it.
    const int index = u.nOamIndex & 0x3FE;
    // Rewriting identical bytes decodes nothing and leaves the sprite lists clean.
    if (u.aOam[index] != u.nOamLatch[0] || u.aOam[index + 1] != u.nOamLatch[1]) {
        u.aOam[index] = u.nOamLatch[0];
        u.aOam[index + 1] = u.nOamLatch[1];
        u.bSpriteListsDirty = 1;
        if (index >= kLowTableBytes) {
            // A high-table word covers eight sprites, four per byte. For example, index 514 gives
            // sprites 8-15.
            const int first = (index - kLowTableBytes) * 4;
            decodeSprites(k, first, first + 8);
        } else {
            const int i = index >> 2;
            SpriteRecord& s = u.aSprite[i];
            if ((index & 2) == 0) {
                s.nX = static_cast<int16_t>((s.nX & 0xFF00) | u.nOamLatch[0]);
                s.nY = u.nOamLatch[1];
                // A visible sprite only needs re-clipping. A hidden one is fully decoded, since
                // the new position may bring it on screen.
                if (s.nVisibleColumns) titleClipSpriteRow(k, s);
                else decodeSprite(k, i);
            } else if (s.nVisibleColumns) {
                // Attributes of a hidden sprite are skipped. They are decoded when a later write
                // makes the sprite visible.
                decodeAttributes(k, i);
                titleClipSpriteRow(k, s);
            }
        }
    }
    // Moves on one word and wraps at 1024, so 0x3FE goes to 0.
    setOamAddress(u, (u.nOamAddr + 2) & 0x3FE);
}

// Copies only the middle run between an equal prefix and an equal suffix. The second scan stops
// because the byte at first differs. Equal or empty input returns {count, count}.
KPPU::ChangedSpan KPPU::copyChangedSpan(uint8_t* destination, const uint8_t* source, int count) {
    int first = 0;
    while (first < count && destination[first] == source[first]) ++first;
    if (first == count) return {count, count};
    int end = count;
    while (destination[end - 1] == source[end - 1]) --end;
    std::memcpy(destination + first, source + first, end - first);
    return {first, end};
}

void KPPU::writeOAMBlock(KPPU& k, const uint8_t* source, int count) {
    settleLineBackdrops(k);
    SpriteUnit& u = k.sprites;
    if (count <= 0) return;
    u.bSpriteListsDirty = 1;
    const uint16_t start = u.nOamAddr;
    // Only the last 1024 bytes of a longer block survive the wrap round the address space.
    int skip = std::max(count - kOamAddressSpace, 0);
    // For example, 1100 bytes skip the first 76 and start 76 bytes past the address.
    int address = (start + skip) & 0x3FF;
    const uint8_t* bytes = source + skip;
    int remaining = count - skip;

    if (address + remaining <= kLowTableBytes) {
        const ChangedSpan span = copyChangedSpan(&u.aOam[address], bytes, remaining);
        // Only the sprites touched by the changed bytes are decoded. For example, address 8 with
        // span 2-6 covers bytes 10-13, which are sprites 2-3.
        if (span.first != span.end)
            decodeSprites(k, (address + span.first) >> 2, ((address + span.end - 1) >> 2) + 1);
    } else {
        while (remaining > 0) {
            if (address < kLowTableBytes) {
                const int piece = std::min(remaining, kLowTableBytes - address);
                std::memcpy(&u.aOam[address], bytes, piece);
                address += piece;
                bytes += piece;
                remaining -= piece;
            } else {
                // The high-table area: only the last write of each of the 32 bytes stays.
                const int piece = std::min(remaining, kOamAddressSpace - address);
                const int kept = std::min(piece, 32);
                for (int j = piece - kept; j < piece; ++j)
                    u.aOam[kLowTableBytes + ((address + j) & 31)] = bytes[j];
                address = (address + piece) & 0x3FF;
                bytes += piece;
                remaining -= piece;
            }
        }
        decodeSprites(k, 0, 128);
    }
    // setOamAddress masks the end address to 10 bits.
    setOamAddress(u, uint32_t(start) + uint32_t(count));
}

// Reads through the folded index, so high-table mirrors return the real byte. A single step can
// leave the address odd, which writeOAMData allows for.
uint8_t KPPU::readOAMData(KPPU& k) {
    SpriteUnit& u = k.sprites;
    const uint8_t byte = u.aOam[u.nOamIndex];
    setOamAddress(u, u.nOamAddr + 1);
    u.bSpriteListsDirty = 1;
    k.nPpu1OpenBus = byte;
    return byte;
}

} // namespace KMRD
