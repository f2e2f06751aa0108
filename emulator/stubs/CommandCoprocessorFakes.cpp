// Recording fakes of the command coprocessor's ports.

#include "emulator/coprocessors/CommandCoprocessor.h"
#include "emulator/stubs/FakeLog.h"

namespace KMRD {

uint8_t CommandCoprocessor::read(uint16_t address) { return fakes::FakeLog::read(fakes::Unit::CommandCoprocessor, address); }

void CommandCoprocessor::write(uint16_t address, uint8_t value) {
    fakes::FakeLog::write(fakes::Unit::CommandCoprocessor, address, value);
}

}  // namespace KMRD
