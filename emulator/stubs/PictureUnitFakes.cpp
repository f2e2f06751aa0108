// Recording fakes of the picture unit's I/O page.

#include "emulator/ppu/KPPU.h"
#include "emulator/stubs/FakeLog.h"

namespace KMRD {

uint16_t KPPU::readIO(KPPU&, uint32_t address) { return fakes::FakeLog::read(fakes::Unit::PictureUnit, uint16_t(address)); }

uint32_t KPPU::writeIO(KPPU&, uint32_t address, uint32_t value) {
    fakes::FakeLog::write(fakes::Unit::PictureUnit, uint16_t(address), uint8_t(value));
    return 0;
}

}  // namespace KMRD
