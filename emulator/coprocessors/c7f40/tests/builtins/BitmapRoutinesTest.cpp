// The bitmap routines against references written from their description: 0x300 and 0x700 (rotation
// into tiles, 0x700 wrapping within the source), 0xB00 (clear, then scaling) and 0xC00 (the buffer
// fill and the merge of bitmap bytes by row descriptors). The references shift each destination
// pixel into its four plane bytes one at a time, as the description tells it, and merge byte by byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "emulator/coprocessors/c7f40/tests/builtins/BuiltinConsole.h"

namespace KMRD::c7f40test {
namespace {

using C7f40Builtins = BuiltinConsole;
using DataRam = std::array<uint8_t, 4096>;

// One case of the rotation and scaling routines: the test loads r0 to r7 from angle, originX,
// originY, width, scale, sourceWidth, sourceHeight and rows shifted left by 8, in that order.
struct WalkCase {
    const char* what;
    uint16_t key;
    uint32_t angle; // r0, high bits included
    int32_t originX, originY;
    uint32_t width, scale, sourceWidth, sourceHeight, rows;
};

// The angles cover all four quadrants that bits 7 and 8 select. The 0x700 case keeps both source
// sizes powers of two, because the reference wraps by masking.
const WalkCase kWalkCases[] = {
    {"0x300 at angle 0, scale 1: a copy", 0x300, 0, 8, 8, 16, 0x100, 16, 16, 16},
    {"0x300 in quadrant 0, a partial tile column, an odd source width", 0x300, 37, 6, 5, 20, 0x180, 13, 11,
     12},
    {"0x300 in quadrant 1", 0x300, 128 + 45, 10, 3, 24, 0x0E0, 17, 9, 16},
    {"0x300 in quadrant 2, high angle bits", 0x300, 0xFFFE00 | 300, 7, 7, 16, 0x100, 15, 15, 16},
    {"0x300 in quadrant 3, negative scale", 0x300, 511, 5, 6, 16, 0xFFFF00, 12, 12, 8},
    {"0x700 wrapping within the source", 0x700, 64, 3, 2, 32, 0x200, 16, 8, 16},
    {"0xB00 clear and scaling", 0xB00, 99, 4, 4, 24, 0x0C0, 12, 12, 24},
};

// Angles have 512 steps per turn, read from a quarter wave at s_dataRom offset 0x100. Bit 7
// mirrors the index and bit 8 negates the value. For example, angle 173 (0xAD) has step 45 and bit
// 7 set, so it reads entry 128 - 45 = 83 and stays positive.
int32_t sine12(unsigned angle) {
    const unsigned step = angle & 0x7F;
    const int32_t v = Coprocessor7F40::s_dataRom[0x100 + ((angle & 0x80) ? 128 - step : step)];
    return (angle & 0x100) ? -v : v;
}

// Takes the data RAM by value and returns the bytes the routine should leave, starting from the
// same random contents.
DataRam walkReference(const WalkCase& c, DataRam ram) {
    if (c.key == 0xB00)
        for (uint32_t at = 0; at < 0x600; ++at)
            ram[at] = 0;
    // Only 9 bits of r0 count, so the 0xFFFE00 | 300 case turns like angle 300.
    const unsigned angle = c.angle & 0x1FF;
    const int64_t s = sine12(angle), k = sine12(angle + 128);
    // Sign-extends the 24-bit scale: 0xFFFF00 becomes -256, which mirrors the picture.
    const int64_t scale = int32_t(c.scale << 8) >> 8;
    const uint32_t tilesAcross = (c.width + 7) / 8;
    for (uint32_t row = 0; row < c.rows; ++row) {
        for (uint32_t column = 0; column < c.width; ++column) {
            const int64_t dx = int64_t(column) - c.width / 2, dy = int64_t(row) - c.rows / 2;
            int64_t u, v;
            if (c.key == 0xB00) {
                u = c.originX + ((dx * scale) >> 8);
                v = c.originY + ((dy * scale) >> 8);
            } else {
                // The shift by 20 drops the fraction bits of the table value and of the scale
                // together. The hand-worked test below relies on angle 0 and scale 0x100 giving u
                // = originX + dx exactly.
                u = c.originX + (((dx * k - dy * s) * scale) >> 20);
                v = c.originY + (((dx * s + dy * k) * scale) >> 20);
            }
            uint8_t pixel = 0;
            if (c.key == 0x700) {
                // Masking with the size minus 1 acts as a wrap only for power-of-two sizes.
                u &= c.sourceWidth - 1;
                v &= c.sourceHeight - 1;
            }
            if (u >= 0 && v >= 0 && u < c.sourceWidth && v < c.sourceHeight) {
                const uint32_t index = uint32_t(v * c.sourceWidth + u);
                // The source starts at data-RAM offset 0x600, with two pixels per byte and the
                // even pixel in the low nibble. The mask keeps reads inside the 4 KiB array.
                const uint8_t pair = ram[(0x600 + index / 2) & 0xFFF];
                pixel = (index & 1) ? pair >> 4 : pair & 15;
            }
            // Tiles are 32 bytes, with 2 bytes per row for planes 0 and 1 and the other two planes
            // 16 bytes on. For example, width 20 gives 3 tiles across, so pixel (9, 10) lands at
            // 96 + 32 + 4 = 132.
            const uint32_t at = (row / 8) * tilesAcross * 32 + (column / 8) * 32 + (row % 8) * 2;
            const uint32_t planes[4] = {0x00, 0x01, 0x10, 0x11};
            for (int p = 0; p < 4; ++p) {
                uint8_t& byte = ram[(at + planes[p]) & 0xFFF];
                // Shifting each pixel in from the right leaves column 0 of a full tile in bit 7
                // after 8 columns. A partial tile column gets fewer shifts.
                byte = uint8_t(byte << 1 | (pixel >> p & 1));
            }
        }
    }
    return ram;
}

DataRam randomRam(uint32_t seed) {
    std::mt19937 random(seed);
    DataRam ram;
    for (uint8_t& b : ram)
        b = uint8_t(random());
    return ram;
}

// The data RAM against the reference's; the first few differing bytes are named.
void expectDataRam(BuiltinConsole& t, const DataRam& expected) {
    int wrong = 0;
    // Stops after 8 mismatches so that one bad case does not flood the log. Offsets are shown as
    // bus addresses from $6000.
    for (uint32_t at = 0; at < expected.size() && wrong < 8; ++at) {
        if (t.ram(at) == expected[at]) continue;
        ADD_FAILURE() << "byte $" << std::hex << 0x6000 + at << ": " << int(t.ram(at)) << " instead of "
                      << int(expected[at]);
        ++wrong;
    }
}

// The colour of destination pixel (column, row) decoded from its plane bytes.
uint8_t destinationPixel(BuiltinConsole& t, uint32_t width, uint32_t column, uint32_t row) {
    // Uses the same tile layout as walkReference and reads the bit that column % 8 reached after
    // its shifts.
    const uint32_t at = (row / 8) * ((width + 7) / 8) * 32 + (column / 8) * 32 + (row % 8) * 2;
    const int bit = 7 - int(column % 8);
    return uint8_t((t.ram(at) >> bit & 1) | (t.ram(at + 1) >> bit & 1) << 1 |
                   (t.ram(at + 0x10) >> bit & 1) << 2 | (t.ram(at + 0x11) >> bit & 1) << 3);
}

TEST_F(C7f40Builtins, BitmapWalksAgainstReference) {
    uint32_t seed = 1;
    for (const WalkCase& c : kWalkCases) {
        SCOPED_TRACE(c.what);
        load(kGroupA);
        // Each case gets its own seed, so the cases start from different data RAM.
        const DataRam before = randomRam(seed++);
        std::copy(before.begin(), before.end(), cop().window);
        const uint32_t registers[] = {c.angle, uint32_t(c.originX), uint32_t(c.originY), c.width,
                                      c.scale, c.sourceWidth,       c.sourceHeight,      c.rows << 8};
        for (int n = 0; n < 8; ++n)
            setReg(n, registers[n]);
        perform(c.key);
        const DataRam expected = walkReference(c, before);
        expectDataRam(*this, expected);
        // r7 holds the row count in its upper bits, and the routine must hand it back unchanged.
        EXPECT_EQ(reg(7), c.rows << 8) << "the registers stay";
    }
}

// Worked by hand: at angle 0 and scale 1 with the origin at the centre, destination pixel (c, r) is
// source pixel (c, r): byte $6600 + (16 r + c) / 2, its high nibble for odd c.
TEST_F(C7f40Builtins, UnturnedBitmapCopiesItsSource) {
    const DataRam before = randomRam(7);
    std::copy(before.begin(), before.end(), cop().window);
    for (int n = 0; n < 8; ++n)
        setReg(n, 0);
    // With origin (8, 8) and width 16, dx = c - 8, so u = c and v = r.
    setReg(1, 8);
    setReg(2, 8);
    setReg(3, 16);
    setReg(4, 0x100);
    setReg(5, 16);
    setReg(6, 16);
    setReg(7, 16 << 8);
    perform(0x300);
    const struct { uint32_t column, row; } pixels[] = {{0, 0}, {1, 0}, {7, 3}, {8, 3}, {15, 15}, {9, 12}};
    for (const auto& p : pixels) {
        const uint8_t pair = before[0x600 + (16 * p.row + p.column) / 2];
        EXPECT_EQ(destinationPixel(*this, 16, p.column, p.row), (p.column & 1) ? pair >> 4 : pair & 15)
            << "pixel (" << p.column << ", " << p.row << ")";
    }
}

struct PackCase {
    const char* what;
    uint32_t descriptorOffset; // r1
    std::vector<uint8_t> counts;
};

// In the wrapping case, descriptors 0xFF8 to 0xFFF hold eight rows. The ninth read wraps to offset
// 0, which the fill has just set to 0x00, so it ends the list. A count of 40 merges 120 bytes,
// spilling over the next rows' 16-byte strides.
const PackCase kPackCases[] = {
    {"descriptors at $6B10", 0x10, {1, 5, 2, 0, 7}},
    {"descriptors near $6FFF wrap to $6000", 0x4F8, {3, 3, 3, 3, 3, 3, 3, 3}},
    {"a count past its row", 0x100, {40, 1, 0}},
};

constexpr uint32_t kBitmapBus = 0x7E5000;

// The fill runs before any descriptor is read, so descriptors that wrap into the first 0xA00 bytes
// read filled values. Each count merges 3 bytes into its row's 16-byte stride, keeping the fill's
// top two bits, for at most 160 rows. The value in used counts the bitmap bytes consumed.
DataRam packReference(const PackCase& c, DataRam ram, const std::vector<uint8_t>& bitmap, uint32_t& used) {
    for (uint32_t at = 0; at < 0xA00; ++at)
        ram[at] = (at & 1) ? 0xFF : 0x00;
    used = 0;
    const uint32_t descriptors = 0xB00 | c.descriptorOffset;
    for (uint32_t row = 0; row < 160; ++row) {
        const uint8_t count = ram[(descriptors + row) & 0xFFF];
        if (count == 0) break;
        for (uint32_t byte = 0; byte < 3u * count; ++byte) {
            uint8_t& b = ram[(row * 16 + byte) & 0xFFF];
            b = uint8_t((b & 0xC0) | (bitmap[used++] & 0x3F));
        }
    }
    return ram;
}

TEST_F(C7f40Builtins, BitmapPackingAgainstReference) {
    std::vector<uint8_t> bitmap(4096);
    std::mt19937 random(11);
    for (uint8_t& b : bitmap)
        b = uint8_t(random());
    // These three fixed bytes feed the worked check at the end of the test.
    bitmap[0] = 0xFF;
    bitmap[1] = 0x12;
    bitmap[2] = 0x80;
    for (const PackCase& c : kPackCases) {
        SCOPED_TRACE(c.what);
        load(kGroupB);
        DataRam before = randomRam(21);
        for (size_t i = 0; i < c.counts.size(); ++i)
            before[((0xB00 | c.descriptorOffset) + i) & 0xFFF] = c.counts[i];
        std::copy(before.begin(), before.end(), cop().window);
        setWorkRam(kBitmapBus & 0xFFFF, bitmap);
        setReg(0, kBitmapBus);
        setReg(1, c.descriptorOffset);
        perform(0xC00);
        uint32_t used = 0;
        const DataRam expected = packReference(c, before, bitmap, used);
        expectDataRam(*this, expected);
        // The routine must leave its bus address just past the last bitmap byte it merged.
        EXPECT_EQ(uint32_t(cop().busAddress), kBitmapBus + used) << "past the bitmap bytes read";
        // Worked by hand: row 0's first group, 0xFF 0x12 0x80 over the fill's 0x00 0xFF 0x00.
        EXPECT_EQ(ram(0), 0x3F);
        // The merges work out as 0x00 & 0xC0 | 0xFF & 0x3F = 0x3F, 0xFF & 0xC0 | 0x12 = 0xD2, and
        // 0x80 & 0x3F = 0x00.
        EXPECT_EQ(ram(1), 0xD2);
        EXPECT_EQ(ram(2), 0x00);
    }
}

} // namespace
} // namespace KMRD::c7f40test
