#pragma once
// What the main CPU does to the graphics coprocessor in the tests of its cache: register writes,
// lines placed in the cache memory, starts, and the register file read back.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "emulator/coprocessors/rzp/RZP.h"

namespace KMRD::test {

inline void hostWrite(uint16_t address, uint8_t value) { g_rzp.writeRegister(address, value); }

// Bytes at $3100 on, as the main CPU writes them, padded with no-operations to whole lines.
inline void placeInCache(std::vector<uint8_t> bytes) {
    const size_t lines = (bytes.size() + RZP::kCacheLineBytes - 1) / RZP::kCacheLineBytes;
    bytes.resize(lines * RZP::kCacheLineBytes, 0x01);
    for (size_t i = 0; i < bytes.size(); ++i) hostWrite(uint16_t(0x3100 + i), bytes[i]);
}

// R15 through $301E/$301F in the program bank it holds: the start runs a slice at once.
inline void startHere(uint16_t address) {
    g_rzp.ranThisSlice = 0;
    hostWrite(0x301E, uint8_t(address));
    hostWrite(0x301F, uint8_t(address >> 8));
}

inline void startAtZero() { startHere(0x0000); }

// $3034, then a start.
inline void startAt(uint8_t bank, uint16_t address) {
    hostWrite(0x3034, bank);
    startHere(address);
}

inline bool coprocessorRunning() { return g_rzp.regs[0x30] & 0x20; }
inline uint16_t fileRegister(int n) { return uint16_t(g_rzp.regs[2 * n] | g_rzp.regs[2 * n + 1] << 8); }
inline uint16_t windowBase() { return uint16_t(g_rzp.regs[0x3E] | g_rzp.regs[0x3F] << 8); }

// iwt r1,#value; stop; nop
inline std::vector<uint8_t> setR1Program(uint16_t value) {
    return {0xF1, uint8_t(value), uint8_t(value >> 8), 0x00, 0x01};
}

inline constexpr uint8_t kCacheFlagBits = 0x1E;  // zero, carry, sign, overflow

// iwt r1,#$7FFF; iwt r0,#$8001; with r1; adc r0; stop; nop, padded with no-operations to the whole
// 16-byte line (a line is valid once its last byte is written). R1 = $7FFF + $8001 = $0000, carry
// and zero set: the flag byte $06.
inline const std::vector<uint8_t> kCacheProgram = {0xF1, 0xFF, 0x7F, 0xF0, 0x01, 0x80, 0x21, 0x3D,
                                                   0x50, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};

inline void writeProgramToCache() {
    for (size_t i = 0; i < kCacheProgram.size(); ++i) hostWrite(uint16_t(0x3100 + i), kCacheProgram[i]);
}

inline void expectCacheProgramResults() {
    EXPECT_FALSE(coprocessorRunning());
    EXPECT_EQ(fileRegister(1), 0x0000);
    EXPECT_EQ(fileRegister(0), 0x8001);
    EXPECT_EQ(g_rzp.regs[0x30] & kCacheFlagBits, 0x06);
}

}  // namespace KMRD::test
