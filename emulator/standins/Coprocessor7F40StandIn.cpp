// The $7F40 coprocessor: its window reads 0 and ignores writes; program runs are only counted.
#include "emulator/coprocessors/Coprocessor7F40.h"
#include "emulator/standins/StandIns.h"

namespace KMRD {

uint8_t Coprocessor7F40::read8(uint16_t) { return 0; }
void Coprocessor7F40::write8(uint16_t, uint8_t) {}
void Coprocessor7F40::runProgram() { ++standins::g_coprocessor7F40Runs; }

}  // namespace KMRD
