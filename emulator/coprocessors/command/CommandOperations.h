#pragma once
// The command table of the command coprocessor: per command byte 0x00-0x3F its parameter words and
// its operation. An operation reads the parameter words, leaves its output words and their count in
// the internal memory and returns the result bytes it announces to the port.

#include <cstdint>
#include <initializer_list>

#include "emulator/coprocessors/CommandCoprocessor.h"

namespace KMRD::command {

// An operation's return for the set-matrix commands: the port keeps its pending result count.
inline constexpr int32_t kKeepResultCount = -1;

using Operation = int32_t (*)(CommandCoprocessor& unit, const int16_t* parameters, uint8_t command);

struct CommandRow {
    uint8_t parameterWords;
    Operation operation;
};

inline constexpr int kCommandCount = 64;
extern const CommandRow kCommandTable[kCommandCount];

// Stores the output words (each taken to 16 bits) and their count; returns their bytes.
int32_t setOutputs(CommandCoprocessor& unit, std::initializer_list<int32_t> words);

// The projection family (setup, project, plane coordinates, raster stream).
int32_t projectionSetup(CommandCoprocessor& unit, const int16_t* parameters, uint8_t command);
int32_t projectPoint(CommandCoprocessor& unit, const int16_t* parameters, uint8_t command);
int32_t planeCoordinates(CommandCoprocessor& unit, const int16_t* parameters, uint8_t command);
int32_t rasterStream(CommandCoprocessor& unit, const int16_t* parameters, uint8_t command);
// The raster stream's next line: four output words, and the line counter moved on.
void rasterLine(CommandCoprocessor& unit);

} // namespace KMRD::command
