// Placeholders for what later units build.
#include "emulator/ppu/KPPU.h"

namespace KMRD {

// Flash smoothing is not built yet: the line stays as drawn.
void KPPU::smoothFixedColourLine(KPPU& k) {
    k.mainScreen.pOut += k.nLineStep;
    k.subScreen.pOut += 256 * k.nRenderState;
}

} // namespace KMRD
