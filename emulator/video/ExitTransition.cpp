// The exit-to-menu animation: the frame fades, the picture shrinks into a small framed window that slides
// towards the lower left, drawn straight into the framebuffer.
#include <sys/eventfd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "emulator/shell/Emulator.h"
#include "emulator/video/PresentHooks.h"
#include "emulator/video/SdlDisplay.h"
#include "emulator/video/overlay/SpriteAtlas.h"

namespace {

constexpr int32_t kSteps = 109;
constexpr float kStepTime = 0.016666668f;
constexpr float kFadeEnd = 0.6f;
constexpr float kShrinkEnd = 1.3f;

// The window's pieces, centred at these offsets from the window's centre at scale 1.
struct Piece {
    const char* name;
    float dx, dy;
};
constexpr Piece kPieces[] = {{"wing_l", -90, 52}, {"wing_r", 91, 51}, {"frame_t", 1, 54},
                             {"frame_b", 1, -58}, {"frame_l", -66, 0}, {"frame_r", 67, 0}};

} // namespace

void SdlDisplay::PlayExitTransition() {
    if (emu != nullptr && frameBuffer != nullptr) emu->GetFrame(frameBuffer);
    uint32_t* picture = frameBuffer != nullptr ? const_cast<uint32_t*>(presenthooks::applyFlashFilter(*this, frameBuffer))
                                               : nullptr;
    cpuRenderer.watchExitTransition(startTransitionFd, finishTransitionFd);
    if (startTransitionFd >= 0) (void)eventfd_write(startTransitionFd, 1);
    // Without a framebuffer mapping there is nothing to draw into: the menu gets the screen at once.
    if (cpuRenderer.mapped() && picture != nullptr) {
        const int32_t width = sourceRect[2], lines = sourceRect[3];
        const float viewWidth = float(viewport[2]), viewHeight = float(viewport[3]);
        bool swapped = false;
        float t = 0.0f;
        for (int32_t step = 0; step < kSteps; ++step, t += kStepTime) {
            sprites.clear();
            if (t < kFadeEnd) {
                const float luminosity = (1.0f - t / kFadeEnd) * (tintLuminosity ? frameLuminosity : 1.0f);
                cpuRenderer.Render(decorativeFramePixels, viewport[0], viewport[1], tintHue ? frameHue : 0.0f,
                                   tintHue ? frameSaturation : 1.0f, luminosity, picture, width, lines, pixelPerfect,
                                   magFilter, filter > 1, scanlineParams, lowLatency, sprites);
                continue;
            }
            SpriteDraw sprite;
            const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            makeAtlasSprite(sprite, transitionAtlas, "", {640, 360}, black, {1280.0f, 720.0f}, true, false);
            sprites.Push(sprite);
            if (!swapped) {
                // The picture becomes the sprite pixels: bytes blue, green, red, alpha.
                uint8_t* bytes = reinterpret_cast<uint8_t*>(picture);
                for (size_t i = 0; i < size_t(width) * size_t(lines); ++i) std::swap(bytes[i * 4], bytes[i * 4 + 2]);
                swapped = true;
            }
            float sx = 1.0f, sy = 1.0f, shade = 1.0f;
            int32_t cx = 640, cy = 360;
            if (t < kShrinkEnd) {
                const float v = (t - kFadeEnd) / 0.6999999f;
                sx = viewWidth / 117.0f + v * (1.0f - viewWidth / 117.0f);
                sy = viewHeight / 86.0f + v * (1.0f - viewHeight / 86.0f);
                shade = v;
            } else {
                // The accumulated time overshoots 1.8 by a few ulps at the last step; the window must
                // still rest at (101, 90).
                const float u = std::min(2.0f * (t - kShrinkEnd), 1.0f);
                cx = int32_t(640.0f - 539.0f * u);
                cy = int32_t(360.0f - 270.0f * u);
            }
            const float tint[4] = {shade, shade, shade, shade};
            for (const Piece& piece : kPieces) {
                const AtlasPoint at = {cx + int32_t(piece.dx * sx), cy + int32_t(piece.dy * sy)};
                makeAtlasSprite(sprite, transitionAtlas, piece.name, at, tint, {sx, sy}, true, false);
                sprites.Push(sprite);
            }
            SpriteDraw window;
            window.x = cx + int32_t(-58.0f * sx);
            window.y = cy + int32_t(-43.0f * sy);
            window.w = int32_t(117.0f * sx);
            window.h = int32_t(86.0f * sy);
            window.pixels = reinterpret_cast<const uint8_t*>(picture);
            window.atlasWidth = width;
            window.atlasHeight = lines;
            sprites.Push(window);
            cpuRenderer.FinishTask();
            cpuRenderer.PrepareSprites(cpuRenderer.hiddenPage(), sprites, cpuRenderer.workerCount - 1);
            cpuRenderer.FinishTask();
            cpuRenderer.flip();
        }
        cpuRenderer.FinishTask();
    }
    sprites.clear();
    if (finishTransitionFd >= 0) (void)eventfd_write(finishTransitionFd, 1);
}
