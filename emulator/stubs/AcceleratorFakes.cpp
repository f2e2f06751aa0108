// Recording fakes of the accelerator's register file.

#include "emulator/accelerator/KX1.h"
#include "emulator/stubs/FakeLog.h"

namespace KMRD {

uint8_t KX1::readRegister(uint16_t address) { return fakes::FakeLog::read(fakes::Unit::AcceleratorRegisters, address); }

void KX1::writeRegister(uint16_t address, uint8_t value) {
    fakes::FakeLog::write(fakes::Unit::AcceleratorRegisters, address, value);
}

}  // namespace KMRD
