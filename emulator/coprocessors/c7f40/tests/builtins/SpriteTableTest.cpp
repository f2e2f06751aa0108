// Entry 0x000, the sprite table builder, against a reference written plainly in the test over object
// lists: mirroring, large parts, kept and dropped y, x bit 8, a high-table byte continued from the
// header, the cut at $6200 and the fill with y = 240. The reference collects each kept sprite's two
// high-table bits in order and packs them afterwards, instead of shifting an accumulator.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "emulator/coprocessors/c7f40/tests/builtins/BuiltinConsole.h"

namespace KMRD::c7f40test {
namespace {

using C7f40Builtins = BuiltinConsole;

// A part takes 4 bytes in its object's list, in this field order, after a leading count byte.
struct Part {
    uint8_t attributes;
    int8_t dx, dy;
    uint8_t tile;
};

// An object occupies a 16-byte slot at 0x220 + 16k, of which writeCase fills the first 10 bytes.
struct Object {
    int16_t x, y;
    uint8_t attributes, tileBase, mirrors;
    uint32_t list; // 24-bit bus address: work RAM ($7E) or ROM bank $03
    std::vector<Part> parts;
};

struct Header {
    int16_t cameraX, cameraY;
    uint8_t accumulator, inAccumulator;
    uint16_t offset;
    uint8_t highOffset;
};

struct SpriteCase {
    const char* what;
    Header header;
    std::vector<Object> objects;
};

// The table is 0x200 bytes of 4-byte entries (128 sprites), followed by 0x20 high-table bytes
// holding four 2-bit pairs each.
constexpr uint32_t kTableBytes = 0x220;

std::vector<Part> manyParts(int count, int seed) {
    std::vector<Part> parts;
    for (int i = 0; i < count; ++i)
        parts.push_back({uint8_t((i * 37 + seed) & 0xEF), int8_t(i - 50), int8_t(i % 60), uint8_t(i + seed)});
    return parts;
}

const SpriteCase kSpriteCases[] = {
    {"mirroring, sizes and x bit 8",
     {100, 50, 0, 0, 0, 0},
     {{120, 60, 0x31, 0x10, 0x00, 0x7E4000, {{0x02, 0, 0, 1}, {0x24, -20, 5, 2}, {0xC8, 3, -3, 3}}},
      {90, 200, 0x20, 0xF8, 0x40, 0x7E4400, {{0x00, 5, 1, 4}, {0x20, -3, 2, 0x0A}}},
      {300, 100, 0x10, 0x00, 0x80, 0x7E4800, {{0x0E, 2, 7, 6}, {0x20, 4, -8, 7}}},
      {40, 60, 0xFF, 0x01, 0xC0, 0x7E4C00, {{0xFF, 0, 0, 8}, {0x00, 1, 1, 9}}}}},
    {"kept and dropped y",
     {0, 0, 0, 0, 0, 0},
     {{10, 0, 0x30, 0, 0, 0x7E4000, {{0, 1, -16, 1}, {0, 2, -15, 2}}},
      {20, 200, 0x30, 0, 0, 0x7E4400, {{0, 3, 24, 3}, {0x20, 4, 25, 4}}},
      {30, 32767, 0x30, 0, 0, 0x7E4800, {{0, 5, 0, 5}}},
      {40, -100, 0x30, 0, 0x80, 0x7E4C00, {{0, 6, -93, 6}, {0x20, 7, -93, 7}, {0, 8, -92, 8}}}}},
    {"a high-table byte continued from the header",
     {0, 0, 0x9F, 2, 0x20, 2},
     {{64, 64, 0x30, 0, 0, 0x7E4000, {{0x20, 0, 0, 1}, {0x00, -100, 0, 2}, {0x20, 0, 8, 3}}}}},
    {"the cut at $6200, part lists in work RAM and in ROM",
     {-20, 0, 0, 0, 0, 0},
     {{0, 100, 0x30, 0, 0, 0x7E4000, manyParts(100, 1)},
      {0, 30, 0x21, 5, 0x40, 0x038000, manyParts(100, 2)}}},
    {"a late first offset and an empty object",
     {0, 0, 0, 0, 0x1F0, 31},
     {{0, 0, 0x30, 0, 0, 0x7E4000, {}}, {50, 50, 0x30, 0, 0, 0x7E4400, manyParts(10, 3)}}},
};

uint8_t pattern(uint32_t offset) {
    return uint8_t(offset * 7 + 3);
}

struct Expected {
    std::array<uint8_t, kTableBytes> table;
    uint32_t offset, highOffset, inAccumulator;
};

Expected reference(const SpriteCase& c) {
    Expected e{};
    // Bytes the routine must not touch keep the pattern, so a stray write shows up as a mismatch.
    for (uint32_t i = 0; i < kTableBytes; ++i)
        e.table[i] = pattern(i);
    const Header& h = c.header;
    uint32_t offset = h.offset;
    std::vector<uint8_t> bits; // two high-table bits a sprite: x bit 8, size
    for (unsigned i = 0; i < h.inAccumulator; ++i)
        bits.push_back(uint8_t(h.accumulator >> (6 - 2 * (h.inAccumulator - 1 - i)) & 3));
    for (const Object& object : c.objects) {
        for (const Part& part : object.parts) {
            // Once the table is full, every later part breaks out at once, including those of
            // later objects.
            if (offset >= 0x200) break;
            const bool large = part.attributes & 0x20;
            const int size = large ? 16 : 8;
            // A mirror bit moves the part to the other side: dx becomes -size - dx. For example,
            // dx 5 on a small part gives -13.
            const int dx = (object.mirrors & 0x40) ? -size - part.dx : part.dx;
            const int dy = (object.mirrors & 0x80) ? -size - part.dy : part.dy;
            const int x = object.x + dx - h.cameraX, y = object.y + dy - h.cameraY;
            e.table[offset] = uint8_t(x);
            e.table[offset + 1] = uint8_t(y);
            if (y < -15 || y > 224) continue;
            e.table[offset + 2] = uint8_t(part.tile + object.tileBase);
            e.table[offset + 3] =
                uint8_t(((object.attributes & 0x3F) | (part.attributes & 0xCE)) ^ (object.mirrors & 0xC0));
            bits.push_back(uint8_t((x >> 8 & 1) | (large ? 2 : 0)));
            offset += 4;
        }
    }
    // Pairs are packed four to a byte with the first pair in bits 0-1. A final partial byte is
    // written too, while highOffset counts only full bytes and inAccumulator the remainder.
    for (size_t byte = 0; byte * 4 < bits.size(); ++byte) {
        uint8_t packed = 0;
        for (size_t k = 0; k < 4 && byte * 4 + k < bits.size(); ++k)
            packed = uint8_t(packed | bits[byte * 4 + k] << 2 * k);
        e.table[0x200 + h.highOffset + byte] = packed;
    }
    e.offset = offset;
    e.highOffset = uint32_t(h.highOffset + bits.size() / 4);
    e.inAccumulator = uint32_t(bits.size() % 4);
    // Only the y byte of each unused entry becomes 240; x, tile and attributes keep their earlier
    // values.
    for (; offset < 0x200; offset += 4)
        e.table[offset + 1] = 240;
    return e;
}

void writeCase(BuiltinConsole& t, const SpriteCase& c) {
    for (uint32_t i = 0; i < kTableBytes; ++i)
        t.setRam(i, {pattern(i)});
    const Header& h = c.header;
    // The header sits at 0x620: object count, camera x and y as 16-bit little-endian values,
    // accumulator, its pair count, table offset and high-table offset.
    t.setRam(0x620, {uint8_t(c.objects.size()), uint8_t(h.cameraX), uint8_t(h.cameraX >> 8),
                     uint8_t(h.cameraY), uint8_t(h.cameraY >> 8), h.accumulator, h.inAccumulator,
                     uint8_t(h.offset), uint8_t(h.offset >> 8), h.highOffset});
    for (size_t k = 0; k < c.objects.size(); ++k) {
        const Object& o = c.objects[k];
        t.setRam(uint32_t(0x220 + 16 * k),
                 {uint8_t(o.x), uint8_t(o.x >> 8), uint8_t(o.y), uint8_t(o.y >> 8), o.attributes, o.tileBase,
                  o.mirrors, uint8_t(o.list), uint8_t(o.list >> 8), uint8_t(o.list >> 16)});
        std::vector<uint8_t> list = {uint8_t(o.parts.size())};
        for (const Part& p : o.parts)
            list.insert(list.end(), {p.attributes, uint8_t(p.dx), uint8_t(p.dy), p.tile});
        // Bank $7E lists go to work RAM. Bank $03 lists go into the ROM image at 3 x 0x8000 plus
        // the address's low 15 bits.
        if (o.list >> 16 == 0x7E) {
            t.setWorkRam(o.list & 0xFFFF, list);
        } else {
            // A failed assertion returns only from writeCase, and the test then goes on with that
            // case.
            ASSERT_EQ(o.list >> 16, 0x03u);
            std::copy(list.begin(), list.end(), t.sys().romImage + 0x18000 + (o.list & 0x7FFF));
        }
    }
}

TEST_F(C7f40Builtins, SpriteTableAgainstReference) {
    for (const SpriteCase& c : kSpriteCases) {
        SCOPED_TRACE(c.what);
        load(kGroupB);
        writeCase(*this, c);
        const Expected e = reference(c);
        start(0, 0);
        ASSERT_GT(stepsUntilIdle(), 0);
        for (uint32_t i = 0; i < kTableBytes; ++i)
            EXPECT_EQ(ram(i), e.table[i]) << "byte $" << std::hex << 0x6000 + i;
        // The three registers report where the builder stopped, so a later call can continue the
        // table.
        EXPECT_EQ(reg(0), e.offset) << "r0: table offset";
        EXPECT_EQ(reg(1), e.highOffset) << "r1: high-table offset";
        EXPECT_EQ(reg(3), e.inAccumulator) << "r3: sprites in the accumulator";
    }
}

} // namespace
} // namespace KMRD::c7f40test
