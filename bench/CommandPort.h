// The command coprocessor's data port as the benchmarks drive it.
#pragma once

#include <cstdint>

#include "emulator/coprocessors/CommandCoprocessor.h"

namespace command_bench {

inline constexpr uint16_t kPort = 0x6000;

// A parameter word, low byte first.
inline void writeWord(KMRD::CommandCoprocessor& unit, uint16_t word) {
    unit.write(kPort, uint8_t(word));
    unit.write(kPort, uint8_t(word >> 8));
}

} // namespace command_bench
