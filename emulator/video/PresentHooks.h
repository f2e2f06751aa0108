#pragma once
// Optional stages of a present that other units fill: the flash filters, the rollback overlay and the
// exit animation's atlas.

#include <cstdint>

class SdlDisplay;

namespace presenthooks {

void loadOverlay(SdlDisplay& display);             // set-up step 3 (GL branch)
void loadTransitionAtlas(SdlDisplay& display);     // set-up step 4 (GL branch)
void releaseOverlay(SdlDisplay& display);
// Prepare step for -fp 1: the two LqPhoto pictures. When they cannot be had, one log line and the
// run goes on as with -fp 0 (flashFilterMode becomes 0); false then.
bool allocateFlashFilterBuffers(SdlDisplay& display);
// The flash filter chosen by -fp; returns the picture to present (the input or a filtered copy).
const uint32_t* applyFlashFilter(SdlDisplay& display, uint32_t* picture);
void releaseFlashFilterBuffers(SdlDisplay& display);
void drawRollbackUi(SdlDisplay& display);

} // namespace presenthooks
