// Placeholders for the renderers that later units draw: the layer renderers draw nothing, the
// line-range renderers fill the pending lines with the backdrop (black while force-blanked), so
// frames still fill. Each keeps its own address for the registry; a unit that draws one deletes
// its line here.
#include <algorithm>

#include "emulator/ppu/KPPU.h"

namespace KMRD {

namespace {

void fillPendingLines(KPPU& k) {
    const int entries = 256 * k.nRenderState;
    const uint16_t fill = k.bForcedBlank ? 0x8000 : k.nBackdrop;
    for (int line = k.nRenderedLine; line < k.nTargetLine && line < 240; ++line) {
        std::fill_n(k.mainScreen.pOut, entries, fill);
        k.mainScreen.pOut += k.nLineStep;
    }
    k.nRenderedLine = k.nTargetLine;
}

} // namespace

void KPPU::renderLines1(KPPU& k) { fillPendingLines(k); }
void KPPU::renderLines2(KPPU& k) { fillPendingLines(k); }
void KPPU::renderLines3(KPPU& k) { fillPendingLines(k); }
void KPPU::renderLines4(KPPU& k) { fillPendingLines(k); }
void KPPU::renderLines5(KPPU& k) { fillPendingLines(k); }

#define KMRD_PLACEHOLDER(id) \
    void KPPU::renderLine_##id(KPPU&, ScreenState&, int) {}
KMRD_PLACEHOLDER(02) KMRD_PLACEHOLDER(03) KMRD_PLACEHOLDER(04) KMRD_PLACEHOLDER(05)
KMRD_PLACEHOLDER(06) KMRD_PLACEHOLDER(07) KMRD_PLACEHOLDER(08) KMRD_PLACEHOLDER(09)
KMRD_PLACEHOLDER(0C) KMRD_PLACEHOLDER(0D) KMRD_PLACEHOLDER(0E) KMRD_PLACEHOLDER(0F)
KMRD_PLACEHOLDER(10) KMRD_PLACEHOLDER(11) KMRD_PLACEHOLDER(12) KMRD_PLACEHOLDER(13)
KMRD_PLACEHOLDER(14) KMRD_PLACEHOLDER(15) KMRD_PLACEHOLDER(16) KMRD_PLACEHOLDER(17)
KMRD_PLACEHOLDER(18) KMRD_PLACEHOLDER(19) KMRD_PLACEHOLDER(1A) KMRD_PLACEHOLDER(1B)
KMRD_PLACEHOLDER(1E) KMRD_PLACEHOLDER(1F) KMRD_PLACEHOLDER(20) KMRD_PLACEHOLDER(21)
KMRD_PLACEHOLDER(23) KMRD_PLACEHOLDER(28) KMRD_PLACEHOLDER(29) KMRD_PLACEHOLDER(2A)
KMRD_PLACEHOLDER(2B)
#undef KMRD_PLACEHOLDER

} // namespace KMRD
