// Recording fakes of the CPU I/O registers, until the registers themselves exist.

#include "emulator/cpu/System.h"
#include "emulator/stubs/FakeLog.h"

namespace KMRD {

uint8_t System::read8CPU(uint16_t address) { return fakes::FakeLog::read(fakes::Unit::CpuIo, address); }

void System::write8CPU(uint16_t address, uint8_t value) { fakes::FakeLog::write(fakes::Unit::CpuIo, address, value); }

}  // namespace KMRD
