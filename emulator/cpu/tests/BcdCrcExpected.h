#pragma once
// What the bcdcrc fixture (tests/fixtures/bcdcrc.s) must leave at $0100 of its results bank, worked out
// here in plain integers: decimal running sums of a BCD table at 8 and 16 bits, CRCs of a data table,
// the bits seen and never seen, and a rotating checksum. The main CPU and the accelerator run the same
// fixture and are held to the same values.

#include <gtest/gtest.h>

#include <cstdint>

namespace KMRD::test {

namespace bcdcrc {

inline uint8_t bcdEntry(int i) {
    const int v = (i * 37 + 13) % 100;
    return uint8_t(v / 10 * 16 + v % 10);
}
inline int decimalValue(uint32_t bcd) {
    int value = 0, place = 1;
    for (; bcd; bcd >>= 4, place *= 10) value += int(bcd & 0xF) * place;
    return value;
}
inline uint32_t toBcd(int value) {
    uint32_t bcd = 0;
    for (int shift = 0; value; value /= 10, shift += 4) bcd |= uint32_t(value % 10) << shift;
    return bcd;
}
inline uint8_t dataEntry(int i) { return uint8_t(i * 73 + 41 + (i >> 2) * 5); }

struct Expected {
    uint8_t sum8, carries;
    uint16_t sum16, difference16, crcMsbFirst, crcReflected;
    uint8_t bitsSeen, bitsNever;
    uint16_t rotateSum;
};

inline Expected expected() {
    Expected e{};
    int sum8 = 0, carries = 0, sum16 = 0;
    for (int i = 0; i < 64; ++i) {
        sum8 += decimalValue(bcdEntry(i));
        if (sum8 >= 100) {
            sum8 -= 100;
            ++carries;
        }
        sum16 += decimalValue(bcdEntry(i));
    }
    e.sum8 = uint8_t(toBcd(sum8));
    e.carries = uint8_t(carries);
    e.sum16 = uint16_t(toBcd(sum16));
    e.difference16 = uint16_t(toBcd(9999 - sum16));
    uint32_t crc = 0xFFFF, reflected = 0, rotate = 0, seen = 0;
    for (int i = 0; i < 256; ++i) {
        const uint8_t b = dataEntry(i);
        crc ^= uint32_t(b) << 8;
        reflected ^= b;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
            reflected = (reflected & 1) ? (reflected >> 1) ^ 0xA001 : reflected >> 1;
        }
        rotate = (((rotate << 1) | (rotate >> 15)) & 0xFFFF) ^ b;
        seen |= b;
    }
    e.crcMsbFirst = uint16_t(crc);
    e.crcReflected = uint16_t(reflected);
    e.bitsSeen = uint8_t(seen);
    e.bitsNever = uint8_t(~seen);
    e.rotateSum = uint16_t(rotate);
    return e;
}

// Every result of the block at `results` (the bytes from $0100 of the results bank) against expected().
inline void expectResults(const uint8_t* results) {
    const Expected e = expected();
    auto word = [&](uint32_t offset) { return uint16_t(results[offset] | results[offset + 1] << 8); };
    EXPECT_EQ(results[0x0], e.sum8) << "8-bit decimal sum";
    EXPECT_EQ(results[0x1], e.carries) << "decimal carries";
    EXPECT_EQ(word(0x2), e.sum16) << "16-bit decimal sum";
    EXPECT_EQ(word(0x4), e.difference16) << "16-bit decimal difference";
    EXPECT_EQ(word(0x6), e.crcMsbFirst) << "CRC-16 with ASL";
    EXPECT_EQ(word(0x8), e.crcMsbFirst) << "CRC-16 with BIT and ROL";
    EXPECT_EQ(word(0xA), e.crcReflected) << "reflected CRC-16 with LSR";
    EXPECT_EQ(results[0xC], e.bitsSeen) << "TSB";
    EXPECT_EQ(results[0xD], e.bitsNever) << "TRB";
    EXPECT_EQ(word(0xE), e.rotateSum) << "ROL A checksum";
}

}  // namespace bcdcrc

}  // namespace KMRD::test
