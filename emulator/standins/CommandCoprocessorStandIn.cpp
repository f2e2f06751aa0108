// The command coprocessor's ports: reads 0, writes ignored.
#include "emulator/coprocessors/CommandCoprocessor.h"

namespace KMRD {

uint8_t CommandCoprocessor::read(uint16_t) { return 0; }
void CommandCoprocessor::write(uint16_t, uint8_t) {}

}  // namespace KMRD
