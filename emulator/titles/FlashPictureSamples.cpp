/*
 * Copies the picture unit's last-written BG mode, mosaic size and BG1 scroll into the hook
 * record's sample fields through hookStore.
 */
#include "emulator/titles/FlashPictureSamples.h"

#include "emulator/titles/PictureUnitAccess.h"

namespace KMRD::titles {

void publishFlashPictureSamples(System& sys) {
    const LastRegisterValues last = lastRegisterValues(sys);
    TitleHookState& h = sys.titleHooks;
    hookStore(h.sampleBgMode, last.bgMode);
    hookStore(h.sampleMosaicSize, last.mosaicSize);
    // Packs Y above X: X 0x0010 and Y 0x0020 give 0x00200010.
    hookStore(h.sampleBg1Scroll, uint32_t(last.bg1ScrollY) << 16 | last.bg1ScrollX);
    hookStore(h.sampleBg1ScrollX, int16_t(last.bg1ScrollX));
    hookStore(h.sampleBg1ScrollY, int16_t(last.bg1ScrollY));
}

}  // namespace KMRD::titles
