#pragma once
// What the calls fixture (fixtures/calls.s) leaves behind, worked out here: its result block and
// its copy region, wherever the processor running it put them.

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>

namespace KMRD::test {

inline uint32_t callsFibonacci(uint32_t n, uint32_t& calls) {
    ++calls;
    return n < 2 ? n : callsFibonacci(n - 1, calls) + callsFibonacci(n - 2, calls);
}

inline uint8_t callsPatternByte(uint32_t i) { return uint8_t(i * 37 + 11 + (i >> 3)); }

// `results`: the 22-byte result block; `copies`: the $500 bytes of the copy region; `stackTop`: the
// stack top the program was built with.
inline void expectCallsResults(const uint8_t* results, const uint8_t* copies, uint16_t stackTop) {
    const auto word = [results](uint32_t offset) { return uint32_t(results[offset] | results[offset + 1] << 8); };
    uint32_t calls = 0;
    const uint32_t fib20 = callsFibonacci(20, calls);
    uint32_t unused = 0;
    EXPECT_EQ(word(0x00), fib20) << "fib(20) through JSR/RTS";
    EXPECT_EQ(word(0x02), calls) << "calls made";
    EXPECT_EQ(word(0x04), fib20) << "fib(20) through JSL/RTL";
    EXPECT_EQ(word(0x06), callsFibonacci(15, unused)) << "fib(15) through PER";
    EXPECT_EQ(word(0x08), 0x4B1Du) << "JSR (a,x)";
    EXPECT_EQ(word(0x0A), 3u) << "native BRK entries";
    EXPECT_EQ(word(0x0C), 0x11u + 0x22 + 0x33) << "BRK signatures";
    EXPECT_EQ(word(0x0E), 2u) << "native COP entries";
    EXPECT_EQ(word(0x10), 0x05u + 0x07) << "COP signatures";
    EXPECT_EQ(results[0x12], 2) << "emulation BRK entries";
    EXPECT_EQ(results[0x13], 1) << "emulation COP entries";
    EXPECT_EQ(word(0x14), stackTop) << "S after the native part";
    int wrong = 0;
    for (uint32_t i = 0; i < 0x500 && wrong < 8; ++i) {
        // MVN put the 1 KiB pattern at the region's start; MVP moved it up by $100 over itself.
        const uint8_t expected = callsPatternByte(i < 0x100 ? i : i - 0x100);
        if (copies[i] != expected) {
            ++wrong;
            ADD_FAILURE() << "copy byte $" << std::hex << i << " = " << int(copies[i]) << ", expected " << int(expected);
        }
    }
}

}  // namespace KMRD::test
