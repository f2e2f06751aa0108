// The empty layer renderers (combinations the picture unit never draws) and id 0x0A, which forwards
// to the plain 2-bpp renderer: offset-per-tile has no effect on 2-bpp 8-pixel tiles.
#include "emulator/ppu/KPPU.h"

namespace KMRD {

void KPPU::renderEmpty(KPPU&, ScreenState&, int) {}

void KPPU::renderLine_01(KPPU& k, ScreenState& screen, int layer) { renderEmpty(k, screen, layer); }
void KPPU::renderLine_0B(KPPU& k, ScreenState& screen, int layer) { renderEmpty(k, screen, layer); }
void KPPU::renderLine_1C(KPPU& k, ScreenState& screen, int layer) { renderEmpty(k, screen, layer); }
void KPPU::renderLine_1D(KPPU& k, ScreenState& screen, int layer) { renderEmpty(k, screen, layer); }
void KPPU::renderLine_22(KPPU& k, ScreenState& screen, int layer) { renderEmpty(k, screen, layer); }
void KPPU::renderLine_24(KPPU& k, ScreenState& screen, int layer) { renderEmpty(k, screen, layer); }
void KPPU::renderLine_25(KPPU& k, ScreenState& screen, int layer) { renderEmpty(k, screen, layer); }
void KPPU::renderLine_26(KPPU& k, ScreenState& screen, int layer) { renderEmpty(k, screen, layer); }
void KPPU::renderLine_27(KPPU& k, ScreenState& screen, int layer) { renderEmpty(k, screen, layer); }

void KPPU::renderLine_0A(KPPU& k, ScreenState& screen, int layer) { renderLine_08(k, screen, layer); }

} // namespace KMRD
