// The SDL 2D back end (-filter 0): a streaming texture copied into the viewport, no sprites.
#include <cstdio>

#include "emulator/video/PictureCopy.h"
#include "emulator/video/SdlDisplay.h"

namespace {
// Height of the streaming texture; at most this many picture rows are copied.
constexpr int32_t kTextureRows = 256;
}

// If the window or renderer is missing, the function logs and returns, leaving sdlRenderer or
// streamingTexture null so presentSdl returns at once. The texture width is sourceRect[2], so it
// must be set before InitGraphics.
void SdlDisplay::initSdlRenderer() {
    if (window == nullptr) {
        std::fprintf(stderr, "[SdlDisplay] no window: nothing will be presented\n");
        return;
    }
    // A software renderer is created without the vsync flag; the accelerated one presents on
    // vertical sync.
    const Uint32 flags = renderSoft ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC;
    sdlRenderer = SDL_CreateRenderer(window, -1, flags);
    if (sdlRenderer == nullptr) {
        std::fprintf(stderr, "[SdlDisplay] no SDL renderer (%s): nothing will be presented\n", SDL_GetError());
        return;
    }
    streamingTexture = SDL_CreateTexture(sdlRenderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                         sourceRect[2], kTextureRows);
    if (streamingTexture == nullptr)
        std::fprintf(stderr, "[SdlDisplay] no streaming texture (%s)\n", SDL_GetError());
}

void SdlDisplay::presentSdl(const uint32_t* picture) {
    if (sdlRenderer == nullptr || streamingTexture == nullptr) return;
    void* pixels = nullptr;
    int pitch = 0;
    // When locking fails, the copy is skipped, but the texture is still drawn with its previous
    // contents.
    if (SDL_LockTexture(streamingTexture, nullptr, &pixels, &pitch) == 0) {
        // Row by row: the texture's pitch may be wider than a picture row.
        const size_t rowBytes = size_t(sourceRect[2]) * 4;
        // The row count comes from the framebuffer size: a width of 256 gives 1024-byte rows, and
        // 245,760 bytes give 240 rows. A zero width gives 0 rows.
        size_t rows = rowBytes != 0 ? frameBufferBytes / rowBytes : 0;
        if (rows > size_t(kTextureRows)) rows = kTextureRows;
        copyPictureRows(static_cast<uint8_t*>(pixels), size_t(pitch), reinterpret_cast<const uint8_t*>(picture),
                        rowBytes, rows);
        SDL_UnlockTexture(streamingTexture);
    }
    // The frame covers the whole screen first, and the game picture is then drawn over it in the
    // viewport.
    if (decorativeFrameSdlTexture != nullptr) {
        const SDL_Rect whole = {0, 0, screenWidth, screenHeight};
        SDL_RenderCopy(sdlRenderer, decorativeFrameSdlTexture, &whole, &whole);
    }
    const SDL_Rect source = {sourceRect[0], sourceRect[1], sourceRect[2], sourceRect[3]};
    const SDL_Rect target = {viewport[0], viewport[1], viewport[2], viewport[3]};
    SDL_RenderCopy(sdlRenderer, streamingTexture, &source, &target);
    SDL_RenderPresent(sdlRenderer);
}
