// The coprocessor's colour and pixel instructions and the pixel address tables. Pixel plotting is
// not built yet: the instructions take their step and clear the prefix state as a no-operation
// does, the span stays empty and no writer is chosen.

#include "emulator/coprocessors/rzp/RZP.h"

namespace KMRD {

uint32_t RZP::plot(uint32_t opcode) { return noOperation(opcode); }

uint32_t RZP::readPixel(uint32_t opcode) { return noOperation(opcode); }

uint32_t RZP::colour(uint32_t opcode) { return noOperation(opcode); }

uint32_t RZP::plotOption(uint32_t opcode) { return noOperation(opcode); }

uint32_t RZP::colourFromRom(uint32_t opcode) { return noOperation(opcode); }

void RZP::updatePlotMode() {}

// Before each slice: the tables follow the screen base, height and colour depth.
void RZP::updatePixelTables() {}

void RZP::flushSpan() {}

}  // namespace KMRD
