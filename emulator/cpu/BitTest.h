#pragma once
// The BIT, TSB and TRB operations, shared by the default bit-test handlers (BitTest.cpp) and the
// per-title bodies (DefaultBodies.h). A is never changed.

#include <cstdint>

#include "emulator/cpu/AluOperands.h"

namespace KMRD::bittest {

// BIT in memory modes: N and V from the value, Z from A AND value.
inline void bitMemory(CPU& cpu, uint32_t address24) {
    if (cpu.accumulatorIs8()) {
        const uint8_t value = addressing::readData8(cpu, address24);
        cpu.flagZ = (uint8_t(cpu.a) & value) == 0;
        cpu.flagN = value >> 7;
        cpu.flagV = (value >> 6) & 1;
    } else {
        const uint16_t value = addressing::readData16(cpu, address24);
        cpu.flagZ = (cpu.a & value) == 0;
        cpu.flagN = uint8_t(value >> 15);
        cpu.flagV = (value >> 14) & 1;
    }
    cpu.pStale = 1;
}

// BIT #: Z only; N, V and the open-bus byte keep their values.
inline void bitImmediate(CPU& cpu) {
    if (cpu.accumulatorIs8())
        cpu.flagZ = (uint8_t(cpu.a) & alu::immediate8(cpu)) == 0;
    else
        cpu.flagZ = (cpu.a & alu::immediate16(cpu)) == 0;
    cpu.pStale = 1;
}

enum class BitOperation : uint8_t { SetBits, ResetBits };

// TSB and TRB: Z from the test, then one write back.
template <BitOperation op>
struct TestAndModify {
    static uint8_t apply8(CPU& cpu, uint8_t old) {
        const uint8_t a = uint8_t(cpu.a);
        cpu.flagZ = (a & old) == 0;
        cpu.pStale = 1;
        return op == BitOperation::SetBits ? uint8_t(old | a) : uint8_t(old & ~a);
    }
    static uint16_t apply16(CPU& cpu, uint16_t old) {
        cpu.flagZ = (cpu.a & old) == 0;
        cpu.pStale = 1;
        return op == BitOperation::SetBits ? uint16_t(old | cpu.a) : uint16_t(old & ~cpu.a);
    }
};

using Tsb = TestAndModify<BitOperation::SetBits>;
using Trb = TestAndModify<BitOperation::ResetBits>;

}  // namespace KMRD::bittest
