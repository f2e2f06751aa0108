// Placeholders for the renderers that later units draw: these layer renderers draw nothing. Each
// keeps its own address for the registry; a unit that draws one deletes its line here.
#include "emulator/ppu/KPPU.h"

namespace KMRD {

// The band renderers give the same picture as renderer 1; until they land, renderer 1 draws.
void KPPU::renderLines4(KPPU& k) { renderLines1(k); }
void KPPU::renderLines5(KPPU& k) { renderLines1(k); }

#define KMRD_PLACEHOLDER(id) \
    void KPPU::renderLine_##id(KPPU&, ScreenState&, int) {}
KMRD_PLACEHOLDER(0C) KMRD_PLACEHOLDER(0D) KMRD_PLACEHOLDER(13) KMRD_PLACEHOLDER(14) KMRD_PLACEHOLDER(19)
KMRD_PLACEHOLDER(1E) KMRD_PLACEHOLDER(23)
#undef KMRD_PLACEHOLDER

} // namespace KMRD
