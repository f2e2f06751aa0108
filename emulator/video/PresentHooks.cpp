// Stand-ins of the present stages that later units fill: each does nothing yet.
#include "emulator/video/PresentHooks.h"

namespace presenthooks {

void loadOverlay(SdlDisplay&) {}
void loadTransitionAtlas(SdlDisplay&) {}
void releaseOverlay(SdlDisplay&) {}
const uint32_t* applyFlashFilter(SdlDisplay&, uint32_t* picture) {
    return picture;
}
void releaseFlashFilterBuffers(SdlDisplay&) {}
void drawRollbackUi(SdlDisplay&) {}

} // namespace presenthooks
