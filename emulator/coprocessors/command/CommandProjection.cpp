// The projection family: setup, project a point, plane coordinates and the raster stream. Their
// arithmetic is not built yet: each keeps the port's protocol (its output count, the stream's line
// counter) and returns zero words.
#include "emulator/coprocessors/command/CommandOperations.h"

namespace KMRD::command {

int32_t projectionSetup(CommandCoprocessor& unit, const int16_t*, uint8_t) {
    return setOutputs(unit, {0, 0, 0, 0});
}

int32_t projectPoint(CommandCoprocessor& unit, const int16_t*, uint8_t) {
    return setOutputs(unit, {0, 0, 0});
}

int32_t planeCoordinates(CommandCoprocessor& unit, const int16_t*, uint8_t) {
    return setOutputs(unit, {0, 0});
}

int32_t rasterStream(CommandCoprocessor& unit, const int16_t* parameters, uint8_t) {
    unit.memory[CommandCoprocessor::kRasterLine] = parameters[0];
    rasterLine(unit);
    return 2 * unit.memory[CommandCoprocessor::kOutputCount];
}

void rasterLine(CommandCoprocessor& unit) {
    setOutputs(unit, {0, 0, 0, 0});
    int16_t& line = unit.memory[CommandCoprocessor::kRasterLine];
    line = int16_t(uint16_t(line) + 1);
}

} // namespace KMRD::command
