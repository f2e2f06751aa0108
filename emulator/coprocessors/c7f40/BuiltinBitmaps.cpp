// The bitmap routines: a packed 4-bit bitmap at $6600 on, rotated (0x300, 0x700) or scaled (0xB00)
// into 4-bit-plane tiles from $6000, and the tile buffer fill with bitmap packing (0xC00).
//
// The destination walk (0x300, 0x700, 0xB00) reads r0 (angle, 9 bits of 512 steps a turn: bits 0-6
// within the quarter, bits 7-8 the quadrant), r1 and r2 (the source point at the destination's
// centre, whole pixels), r3 (destination width in pixels, low 8 bits), r4 (scale: source pixels a
// destination pixel, 8 fraction bits), r5 and r6 (source width and height, low 16 bits) and r7
// (destination rows in bits 8-15). Destination pixel (column c, row j) is (dx, dy) = (c - width / 2,
// j - rows / 2) from the centre; its source pixel is the origin plus (dx, dy) turned by the angle
// (sines as 12-bit fractions) and times the scale. Outside the source rectangle the pixel is 0 for
// 0x300 and 0xB00; 0x700 wraps the coordinates within the source instead (sizes of a power of two).
// The pixel's four bits are shifted into bit 0 of the row's four plane bytes at (j / 8) x the tiles
// across x 32 + (c / 8) x 32 + (j mod 8) x 2 + 0, 1, 0x10 and 0x11, so eight columns fill a byte.
// The registers stay. Stands for 24 instructions, 6 a row and 16 a pixel (10 unrotated); 0xB00's
// clear 3 a pair of bytes.
#include "emulator/coprocessors/Coprocessor7F40.h"

#include <algorithm>

#include "emulator/coprocessors/c7f40/BuiltinMath.h"

namespace KMRD {

using c7f40::kValueMask;
using c7f40::Multiplier;
using c7f40::toSigned24;

namespace {

constexpr uint32_t kSourceBitmap = 0x600; // data-RAM offsets
constexpr uint32_t kTileBytes = 32;
constexpr uint32_t kPlaneOffsets[4] = {0x00, 0x01, 0x10, 0x11};
constexpr uint32_t kWalkSetupInstructions = 24, kRowInstructions = 6, kRotatedPixelInstructions = 16,
                   kScaledPixelInstructions = 10;

// 0xB00 clears $6000-$65FF; 0xC00 fills $6000-$69FF in 16-byte rows and takes row descriptors
// from $6B00 | r1.
constexpr uint32_t kClearEnd = 0x600, kClearPairInstructions = 3;
constexpr uint32_t kBufferEnd = 0xA00, kBufferRow = 16, kBufferRows = kBufferEnd / kBufferRow;
constexpr uint32_t kDescriptors = 0xB00;
constexpr uint32_t kKeptBufferBits = 0xC0C0C0, kBitmapBits = 0x3F3F3F;
constexpr uint32_t kFillRowInstructions = 12, kDescriptorInstructions = 6, kGroupInstructions = 9;

} // namespace

void Coprocessor7F40::builtin300() {
    bitmapIntoTiles(BitmapWalk::Rotated);
}

void Coprocessor7F40::builtin700() {
    bitmapIntoTiles(BitmapWalk::RotatedWrapping);
}

void Coprocessor7F40::builtinB00() {
    for (uint32_t at = kClearEnd; at != 0; at -= 2) {
        storeRamByte(at - 1, 0);
        storeRamByte(at - 2, 0);
        chargeInstructions(kClearPairInstructions);
    }
    bitmapIntoTiles(BitmapWalk::Scaled);
}

void Coprocessor7F40::bitmapIntoTiles(BitmapWalk walk) {
    loadRegisterCache();
    Multiplier multiply;
    const bool rotated = walk != BitmapWalk::Scaled;
    const unsigned angle = unsigned(registerCache[0]) & 0x1FF;
    const int32_t sine = rotated ? c7f40::sineOf(c7f40::kSine12, angle) : 0;
    const int32_t cosine = rotated ? c7f40::cosineOf(c7f40::kSine12, angle) : 0x1000;
    const int32_t originX = toSigned24(registerCache[1]), originY = toSigned24(registerCache[2]);
    const int32_t width = registerCache[3] & 0xFF, rows = (registerCache[7] >> 8) & 0xFF;
    const int32_t scale = registerCache[4];
    const uint32_t sourceWidth = uint32_t(registerCache[5]) & 0xFFFF;
    const uint32_t sourceHeight = uint32_t(registerCache[6]) & 0xFFFF;
    const uint32_t tilesAcross = uint32_t(width + 7) / 8;
    chargeInstructions(kWalkSetupInstructions);

    const auto sourcePixel = [&](int32_t u, int32_t v) -> uint8_t {
        if (walk == BitmapWalk::RotatedWrapping) {
            u &= int32_t(sourceWidth) - 1;
            v &= int32_t(sourceHeight) - 1;
        } else if (u < 0 || v < 0 || uint32_t(u) >= sourceWidth || uint32_t(v) >= sourceHeight) {
            return 0;
        }
        const uint32_t index = uint32_t(v) * sourceWidth + uint32_t(u);
        const uint8_t pair = ramByte(kSourceBitmap + index / 2);
        return (index & 1) ? pair >> 4 : pair & 0x0F;
    };

    // The rows are counted up from -rows to 0, as the program's loop counter runs.
    for (int32_t counter = -rows; counter < 0; ++counter) {
        const int32_t row = counter + rows;
        const int32_t dy = row - rows / 2;
        const uint32_t rowBase = uint32_t(row / 8) * tilesAcross * kTileBytes + uint32_t(row % 8) * 2;
        for (int32_t first = 0; first < width; first += 8) {
            const int32_t columns = std::min(8, width - first);
            uint8_t planes[4] = {};
            for (int32_t column = first; column < first + columns; ++column) {
                const int32_t dx = column - width / 2;
                int32_t u, v;
                if (rotated) {
                    const int64_t turnedX = multiply(dx, cosine) - multiply(dy, sine);
                    const int64_t turnedY = multiply(dx, sine) + multiply(dy, cosine);
                    u = toSigned24(originX + (multiply(turnedX, scale) >> 20));
                    v = toSigned24(originY + (multiply(turnedY, scale) >> 20));
                } else {
                    u = toSigned24(originX + (multiply(dx, scale) >> 8));
                    v = toSigned24(originY + (multiply(dy, scale) >> 8));
                }
                const uint8_t pixel = sourcePixel(u, v);
                for (int plane = 0; plane < 4; ++plane)
                    planes[plane] = uint8_t(planes[plane] << 1 | (pixel >> plane & 1));
            }
            // Each plane byte has taken `columns` shifts, the new bits at the bottom.
            const uint32_t at = rowBase + uint32_t(first / 8) * kTileBytes;
            for (int plane = 0; plane < 4; ++plane) {
                const uint32_t byte = at + kPlaneOffsets[plane];
                storeRamByte(byte, uint8_t(ramByte(byte) << columns | planes[plane]));
            }
            chargeInstructions(uint32_t(columns) *
                               (rotated ? kRotatedPixelInstructions : kScaledPixelInstructions));
        }
        chargeInstructions(kRowInstructions);
    }
    keepProduct(multiply.last);
    writeBackRegisters(16);
}

// 0xC00. Fills $6000-$69FF from the top down, 16-byte rows of 0x00 at even and 0xFF at odd offsets.
// Then row descriptors from $6B00 | r1, a count byte each (0 ends them; at most one per buffer row):
// row k's count c merges c three-byte groups of bitmap bytes, read through the bus from r0 on, into
// the buffer at $6000 + 16 k on, each group as (buffer & 0xC0C0C0) | (bitmap & 0x3F3F3F); every
// descriptor adds 16 to the row address. busAddress ends past the bitmap bytes read; the registers
// stay. Stands for 12 instructions a buffer row, 6 a descriptor and 9 a group.
void Coprocessor7F40::builtinC00() {
    loadRegisterCache();
    for (uint32_t row = kBufferEnd; row != 0; row -= kBufferRow) {
        for (uint32_t i = 0; i < kBufferRow; ++i)
            storeRamByte(row - kBufferRow + i, (i & 1) ? 0xFF : 0x00);
        chargeInstructions(kFillRowInstructions);
    }
    busAddress = int32_t(uint32_t(registerCache[0]) & kValueMask);
    const uint32_t descriptors = kDescriptors | (uint32_t(registerCache[1]) & 0xFFF);
    for (uint32_t row = 0; row < kBufferRows; ++row) {
        const uint8_t groups = ramByte(descriptors + row);
        if (groups == 0) break;
        uint32_t at = row * kBufferRow;
        for (uint8_t group = 0; group < groups; ++group, at += 3) {
            const uint32_t bitmap = nextBusBytes(3);
            const uint32_t kept = uint32_t(ramWord24(at)) & kKeptBufferBits;
            storeRam24(at, int32_t(kept | (bitmap & kBitmapBits)));
            chargeInstructions(kGroupInstructions);
        }
        chargeInstructions(kDescriptorInstructions);
    }
    writeBackRegisters(16);
}

} // namespace KMRD
