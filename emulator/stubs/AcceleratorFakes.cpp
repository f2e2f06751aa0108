// Recording fakes of the accelerator: its register file and the CPU operations the console uses.

#include "emulator/accelerator/KX1.h"
#include "emulator/stubs/FakeLog.h"

namespace KMRD {

uint8_t KX1::readRegister(uint16_t address) { return fakes::FakeLog::read(fakes::Unit::AcceleratorRegisters, address); }

void KX1::writeRegister(uint16_t address, uint8_t value) {
    fakes::FakeLog::write(fakes::Unit::AcceleratorRegisters, address, value);
}

using KX1Cpu = KX1_CPU65816<KX1Core>;

void KX1Cpu::reset(KX1&) { fakes::FakeLog::call("KX1::reset()"); }
void KX1Cpu::enterNmi(KX1&) { fakes::FakeLog::call("KX1::enterNmi()"); }
void KX1Cpu::enterIrq(KX1&) { fakes::FakeLog::call("KX1::enterIrq()"); }
uint16_t KX1Cpu::pull16(KX1&) { return 0; }
uint32_t KX1Cpu::pull24(KX1&) { return 0; }

}  // namespace KMRD
