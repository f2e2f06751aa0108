#pragma once
// The coprocessor behind registers $7F40-$7F5F (page kind 6), a member of the System record.

#include <cstdint>

namespace KMRD {

struct Coprocessor7F40 {
    // The byte of its memory window, or the status byte at $7F5E.
    uint8_t read8(uint16_t address);
    // Stores into the window and runs the register action of $7F47-$7F5D.
    void write8(uint16_t address, uint8_t value);
    // Advances a running program by one slice of its budget; returns at once otherwise.
    void runProgram();
};

}  // namespace KMRD
