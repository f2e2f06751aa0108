// Optional present stages: the flash filter chosen by -fp and its buffers, the exit animation's atlas and
// the rollback overlay.
#include "emulator/video/PresentHooks.h"

#include "base/Allocator.h"
#include "emulator/shell/ShellUtilities.h"
#include "emulator/video/SdlDisplay.h"
#include "emulator/video/flash/TarzicDriver.h"
#include "emulator/video/flash/lqphoto/ApplyLqPhoto.h"
#include "emulator/video/overlay/RollbackOverlay.h"
#include "emulator/video/overlay/SpriteAtlasLoad.h"

namespace presenthooks {

namespace {
// 512 × 512 × 4 = 1,048,576 bytes for each of the two pictures.
constexpr uint32_t kLqPhotoBufferBytes = 512 * 512 * 4;
constexpr uint32_t kLqPhotoBufferAlignment = 16;
} // namespace

namespace {
// The overlay is used only when a non-empty --rollback-ui path was given, the overlay state exists
// and its replay flag is set.
bool overlayShown(const SdlDisplay& display) {
    return display.rollbackUiPath && !display.rollbackUiPath->empty() && display.rollbackOverlay != nullptr &&
           display.rollbackOverlay->replay;
}
} // namespace

void loadOverlay(SdlDisplay& display) {
    if (!overlayShown(display)) return;
    // The atlas is kept as CPU pixels when the CPU renderer presents, and as GL textures
    // otherwise.
    loadRollbackUi(*display.rollbackOverlay, display.rollbackUiPath->c_str(),
                   display.presentsOnCpu() ? AtlasTexture::CpuPixels : AtlasTexture::Gl);
}

void loadTransitionAtlas(SdlDisplay& display) {
    if (!display.transitionSpritePath || display.transitionSpritePath->empty()) return;
    const std::string& path = *display.transitionSpritePath;
    logMessage("Loading menu transition sprite from '%s'.\n", path.c_str());
    // The option gives a stem: for "exit" the atlas reads "exit.json" and "exit.png".
    loadSpriteTexture(display.transitionAtlas, (path + ".json").c_str(), (path + ".png").c_str(),
                      display.presentsOnCpu() ? AtlasTexture::CpuPixels : AtlasTexture::Gl);
}

void releaseOverlay(SdlDisplay& display) {
    releaseSpriteAtlas(display.transitionAtlas);
    if (display.rollbackOverlay != nullptr) releaseRollbackUiAtlas(*display.rollbackOverlay);
}

bool allocateFlashFilterBuffers(SdlDisplay& display) {
    // Only -fp 1 needs the buffers, and a second call after a successful one keeps them and
    // returns true.
    if (display.flashFilterMode != 1 || display.lqPhotoBuffers[0] != nullptr) return true;
    for (uint32_t*& buffer : display.lqPhotoBuffers) {
        buffer = static_cast<uint32_t*>(
            zund::GlobalOrDefaultAllocator()->Allocate(kLqPhotoBufferBytes, kLqPhotoBufferAlignment, 0));
        // If either allocation fails, any buffer already made is freed and the mode drops to 0, so
        // later presents skip the filter.
        if (buffer == nullptr) {
            releaseFlashFilterBuffers(display);
            logMessage("Flash compensation unavailable (no memory for its pictures); running without it\n");
            display.flashFilterMode = 0;
            return false;
        }
    }
    return true;
}

// For modes above 1 the filter works in place and the input pointer is returned. Mode 1 with both
// buffers returns LqPhoto's output buffer. Any other case returns the picture untouched.
const uint32_t* applyFlashFilter(SdlDisplay& display, uint32_t* picture) {
    // The set exists from the prepare step on (a failed build turns -fp to 0); a display never
    // prepared keeps its "per title" 100 and presents unfiltered.
    if (display.flashFilterMode > 1) {
        if (flash::flashFiltersOf(display) != nullptr) flash::ApplyTarzic(display, reinterpret_cast<uint8_t*>(picture));
    } else if (display.flashFilterMode == 1 && display.lqPhotoBuffers[0] != nullptr &&
               display.lqPhotoBuffers[1] != nullptr) {
        // The width goes in as the picture width divided by 256, so 256 gives 1 and 512 gives 2.
        const uint8_t* result =
            lqphoto::ApplyLqPhoto(reinterpret_cast<const uint8_t*>(picture), display.sourceRect[2] / 256,
                                  display.sourceRect[3], {display.lqPhotoBuffers[0], display.lqPhotoBuffers[1]},
                                  display.emu);
        return reinterpret_cast<const uint32_t*>(result);
    }
    return picture;
}

// Each pointer is nulled, so a later call, such as the one in ShutdownGraphics after a failed
// allocation, frees nothing twice.
void releaseFlashFilterBuffers(SdlDisplay& display) {
    for (uint32_t*& buffer : display.lqPhotoBuffers) {
        if (buffer != nullptr) zund::GlobalOrDefaultAllocator()->Free(buffer);
        buffer = nullptr;
    }
}

void drawRollbackUi(SdlDisplay& display) {
    // The global qualifier selects the drawing function outside this namespace; without it the
    // call would resolve to this function itself.
    if (overlayShown(display)) ::drawRollbackUi(display.sprites, *display.rollbackOverlay);
}

} // namespace presenthooks
