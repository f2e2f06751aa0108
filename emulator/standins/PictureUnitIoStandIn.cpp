// The picture unit's I/O page: reads 0, writes ignored.
#include "emulator/ppu/KPPU.h"

namespace KMRD {

uint16_t KPPU::readIO(KPPU&, uint32_t) { return 0; }
uint32_t KPPU::writeIO(KPPU&, uint32_t, uint32_t) { return 0; }

}  // namespace KMRD
