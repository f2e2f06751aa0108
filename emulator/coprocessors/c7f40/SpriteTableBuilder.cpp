// Entry 0x000: the sprite table builder. It turns a list of objects, each drawn from a list of parts
// in the cartridge, into the picture unit's sprite table in data RAM ($6000-$61FF, four bytes a
// sprite) and its high table ($6200 on, two bits a sprite), ready for one DMA of $6000-$621F.
//
// Reads: the header at $6620-$6629 (object count; camera x and y, signed 16 bits each; high-table
// accumulator and the count of sprites already in it; first sprite-table offset, 16 bits; high-table
// offset), the objects (16-byte records from $6220: x and y signed 16 bits, attribute bits, tile
// base, mirror flags in bits 6-7, 24-bit bus address of the part list) and each part list through the
// bus (a count, then four bytes a part: attributes with bit 5 = large, signed x and y offsets, tile).
// A mirrored offset is -16 or -8 (by the part's size) minus the offset. A part is kept when its y
// lies in -15..224; a dropped one still leaves its x and y bytes in the entry it would have taken.
// Writes: the sprite entries from the first offset up to $6200, the high-table bytes, y = 240 in every
// entry left over; r0-r3 end as the table offset, the high-table offset, the accumulator and its
// count, the other registers as they were.
// Stands for 20 instructions, 14 an object, 16 a part (28 a kept one), 3 a high-table byte and 2 an
// entry filled at the end.
#include "emulator/coprocessors/Coprocessor7F40.h"

#include "emulator/coprocessors/c7f40/BuiltinMath.h"

namespace KMRD {

namespace {

enum : uint32_t {
    kSpriteTableEnd = 0x200, // data-RAM offsets
    kHighTable = 0x200,
    kObjects = 0x220,
    kObjectSize = 16,
    kHeader = 0x620,
};

constexpr uint8_t kHiddenY = 240;
constexpr int kLowestKeptY = -15, kHighestKeptY = 224;
constexpr uint8_t kLargePart = 0x20;
constexpr uint8_t kPartAttributes = 0xCE; // palette and flips; priority and name table are the object's
constexpr uint8_t kMirrors = 0xC0;        // bit 6 horizontal, bit 7 vertical
constexpr uint8_t kObjectAttributes = 0x3F;

constexpr uint32_t kSetupInstructions = 20, kObjectInstructions = 14, kPartInstructions = 16,
                   kKeptPartInstructions = 12, kHighByteInstructions = 3, kFillInstructions = 2;

} // namespace

void Coprocessor7F40::builtin000() {
    using c7f40::toSigned16;
    loadRegisterCache();
    const auto word = [this](uint32_t at) { return int32_t(ramByte(at) | ramByte(at + 1) << 8); };
    const unsigned objectCount = ramByte(kHeader);
    const int32_t cameraX = toSigned16(word(kHeader + 1)), cameraY = toSigned16(word(kHeader + 3));
    uint8_t accumulator = ramByte(kHeader + 5);
    unsigned inAccumulator = ramByte(kHeader + 6) & 3;
    uint32_t offset = uint32_t(word(kHeader + 7));
    uint32_t highOffset = ramByte(kHeader + 9);
    chargeInstructions(kSetupInstructions);

    for (unsigned object = 0; object < objectCount && offset < kSpriteTableEnd; ++object) {
        const uint32_t record = kObjects + object * kObjectSize;
        const int32_t objectX = toSigned16(word(record)), objectY = toSigned16(word(record + 2));
        const uint8_t attributes = ramByte(record + 4) & kObjectAttributes;
        const uint8_t tileBase = ramByte(record + 5);
        const uint8_t mirrors = ramByte(record + 6) & kMirrors;
        busAddress = int32_t(ramByte(record + 7) | ramByte(record + 8) << 8 | ramByte(record + 9) << 16);
        chargeInstructions(kObjectInstructions);
        const unsigned partCount = nextBusByte();
        for (unsigned part = 0; part < partCount && offset < kSpriteTableEnd; ++part) {
            const uint8_t partAttributes = nextBusByte();
            int32_t dx = int8_t(nextBusByte()), dy = int8_t(nextBusByte());
            const uint8_t tile = nextBusByte();
            const bool large = (partAttributes & kLargePart) != 0;
            const int32_t size = large ? 16 : 8;
            if (mirrors & 0x40) dx = -size - dx;
            if (mirrors & 0x80) dy = -size - dy;
            const int32_t x = dx + objectX - cameraX, y = dy + objectY - cameraY;
            storeRamByte(offset, uint8_t(x));
            storeRamByte(offset + 1, uint8_t(y));
            chargeInstructions(kPartInstructions);
            if (y < kLowestKeptY || y > kHighestKeptY) continue;
            storeRamByte(offset + 2, uint8_t(tile + tileBase));
            storeRamByte(offset + 3, uint8_t((attributes | (partAttributes & kPartAttributes)) ^ mirrors));
            accumulator = uint8_t(accumulator >> 2 | (x >> 8 & 1) << 6 | (large ? 0x80 : 0));
            if (++inAccumulator == 4) {
                storeRamByte(kHighTable + highOffset++, accumulator);
                inAccumulator = 0;
                chargeInstructions(kHighByteInstructions);
            }
            offset += 4;
            chargeInstructions(kKeptPartInstructions);
        }
    }

    // A partly filled high-table byte moves its sprites down to their places; the sprites after them
    // are small with x bit 8 clear.
    if (inAccumulator != 0) {
        storeRamByte(kHighTable + highOffset, uint8_t(accumulator >> 2 * (4 - inAccumulator)));
        chargeInstructions(kHighByteInstructions);
    }
    registerCache[0] = int32_t(offset & c7f40::kValueMask);
    registerCache[1] = int32_t(highOffset);
    registerCache[2] = accumulator;
    registerCache[3] = int32_t(inAccumulator);
    for (; offset < kSpriteTableEnd; offset += 4) {
        storeRamByte(offset + 1, kHiddenY);
        chargeInstructions(kFillInstructions);
    }
    writeBackRegisters(16);
}

} // namespace KMRD
