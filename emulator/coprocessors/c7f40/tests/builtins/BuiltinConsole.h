#pragma once
// The test console for the native routines: titles of both groups, data-RAM and work-RAM pokes, and
// a start at an entry key with the runner stepped until the routine's results are in.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "emulator/coprocessors/c7f40/tests/C7f40Console.h"

namespace KMRD::c7f40test {

constexpr uint16_t kGroupA = 4370, kGroupB = 4412, kNoRoutines = 4000;
constexpr uint32_t kStepDeadline = 4'000'000; // runner steps; only catches a coprocessor that never idles

class BuiltinConsole : public C7f40Console {
public:
    void SetUp() override { load(kGroupB); }

    uint8_t ram(uint32_t offset) { return cop().window[offset & 0xFFF]; }
    void setRam(uint32_t offset, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            cop().window[offset++ & 0xFFF] = b;
    }
    void fillRam(uint32_t from, uint32_t to, uint8_t value) {
        for (uint32_t at = from; at < to; ++at)
            cop().window[at & 0xFFF] = value;
    }
    int32_t ram24(uint32_t offset) {
        return int32_t(uint32_t(ram(offset) | ram(offset + 1) << 8 | ram(offset + 2) << 16) << 8) >> 8;
    }
    int32_t ram16(uint32_t offset) { return int16_t(uint16_t(ram(offset) | ram(offset + 1) << 8)); }
    // Bytes into work RAM at `offset` (bus bank $7E).
    void setWorkRam(uint32_t offset, const std::vector<uint8_t>& bytes) {
        for (uint8_t b : bytes)
            sys().workRam[offset++ % System::kWorkRamSize] = b;
    }
    int32_t signedReg(int n) { return int32_t(reg(n) << 8) >> 8; }

    // Starts the program at the entry key and takes the step that performs its routine.
    void perform(uint16_t key) {
        start(uint16_t(key >> 8), uint8_t(key));
        steps(1);
    }
    // Steps until the coprocessor idles: the steps taken, or -1 past the deadline.
    int64_t stepsUntilIdle() {
        for (int64_t n = 1; n <= kStepDeadline; ++n) {
            cop().runProgram();
            if (cop().busy == 0) return n;
        }
        return -1;
    }
};

} // namespace KMRD::c7f40test
