// The picture-unit operations the frame tests need beside the unit's real record, frame ring and
// power-on: its I/O page (reads 0, writes ignored) and the colour-math fix of titles 4292-4293
// (counted).

#include "emulator/ppu/KPPU.h"
#include "emulator/stubs/StandIns.h"

namespace KMRD {

uint16_t KPPU::readIO(KPPU&, uint32_t) { return 0; }
uint32_t KPPU::writeIO(KPPU&, uint32_t, uint32_t) { return 0; }
void KPPU::titleColourMathFix(KPPU&) { ++standins::g_colourMathFixCalls; }

}  // namespace KMRD
