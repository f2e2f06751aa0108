#pragma once
// The command coprocessor behind page kind 5. Its state lives outside the System record.

#include <cstdint>

namespace KMRD {

struct CommandCoprocessor {
    uint8_t status[2];      // power-on 1
    uint8_t parameters[8];  // power-on 0

    // $6000-$6FFF read the data port, the rest the status.
    uint8_t read(uint16_t address);
    // Writes to $4000-$5FFF, $7000-$7FFF and $C000-$FFFF are ignored.
    void write(uint16_t address, uint8_t value);
};

// The one command coprocessor of the process.
inline CommandCoprocessor g_commandCoprocessor{};

}  // namespace KMRD
