// Recording fakes of the $7F40 coprocessor's window and registers.

#include "emulator/coprocessors/Coprocessor7F40.h"
#include "emulator/stubs/FakeLog.h"

namespace KMRD {

uint8_t Coprocessor7F40::read8(uint16_t address) { return fakes::FakeLog::read(fakes::Unit::Coprocessor7F40, address); }

void Coprocessor7F40::write8(uint16_t address, uint8_t value) {
    fakes::FakeLog::write(fakes::Unit::Coprocessor7F40, address, value);
}

void Coprocessor7F40::runProgram() { fakes::FakeLog::call("Coprocessor7F40::runProgram()"); }

}  // namespace KMRD
