// The present pipeline of the display: set-up, one present, shutdown and the render thread.
#include <sys/eventfd.h>

#include "emulator/apu/ThreadAffinity.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/Startup.h"
#include <stb_image.h>

#include "emulator/video/DecorativeFrame.h"
#include "emulator/video/PresentHooks.h"
#include "emulator/video/SdlDisplay.h"

namespace {
constexpr uint32_t kRenderCpuMask = 4;  // CPU 2
}

// The CPU renderer is initialised whatever the filter, because presentsOnCpu decides the back end
// at each present. The overlay and exit atlas load only after a successful GL set-up.
// graphicsReady is set even when a back end failed.
void SdlDisplay::InitGraphics() {
    cpuRenderer.Initialize();
    if (filter != 0) {
        if (initGl()) {
            presenthooks::loadOverlay(*this);
            presenthooks::loadTransitionAtlas(*this);
        }
    } else {
        initSdlRenderer();
    }
    if (decorativeFramePath && !decorativeFramePath->empty()) loadDecorativeFrame(*this);
    graphicsReady.store(true);
}

// The CPU renderer is stopped first so that its workers no longer read the frame pixels or sprite
// atlases. GL objects are deleted only while a context exists, but their ids are zeroed in every
// case.
void SdlDisplay::ShutdownGraphics() {
    cpuRenderer.Shutdown();
    presenthooks::releaseOverlay(*this);
    graphicsReady.store(false);
    if (filter != 0) {
        if (glContext != nullptr) {
            glDeleteTextures(1, &gameTexture);
            for (GLuint& shader : shaders) glDeleteShader(shader);
            for (GLuint& program : programs) glDeleteProgram(program);
            if (decorativeFrameTexture != 0) glDeleteTextures(1, &decorativeFrameTexture);
            SDL_GL_DeleteContext(glContext);
        }
        gameTexture = 0;
        for (GLuint& shader : shaders) shader = 0;
        for (GLuint& program : programs) program = 0;
        glContext = nullptr;
    } else if (streamingTexture != nullptr) {
        SDL_DestroyTexture(streamingTexture);
        streamingTexture = nullptr;
    }
    if (decorativeFrameSdlTexture != nullptr) SDL_DestroyTexture(decorativeFrameSdlTexture);
    decorativeFrameSdlTexture = nullptr;
    if (decorativeFrameSurface != nullptr) SDL_FreeSurface(decorativeFrameSurface);
    decorativeFrameSurface = nullptr;
    decorativeFrameTexture = 0;
    // The CPU renderer, the last reader of the frame pixels, has stopped above.
    if (decorativeFramePixels != nullptr) stbi_image_free(decorativeFramePixels);
    decorativeFramePixels = nullptr;
    presenthooks::releaseFlashFilterBuffers(*this);
    if (sdlRenderer != nullptr) SDL_DestroyRenderer(sdlRenderer);
    sdlRenderer = nullptr;
}

// The steps run in order. The picture is fetched into frameBuffer, and the frame tint is measured
// on the unfiltered picture. The flash filter may then return a separate buffer. The rollback
// overlay pushes sprites before the back end draws them. The list is emptied at the end, so each
// present draws its sprites once.
void SdlDisplay::PresentFrame() {
    if (emu != nullptr && frameBuffer != nullptr) emu->GetFrame(frameBuffer);
    const uint32_t* picture = frameBuffer;
    if (decorativeFramePath) {
        if (tintHue || tintSaturation || tintLuminosity)
            updateFrameTint(*this, picture);
        else
            frameLuminosity = 1.0f;
    }
    // With no frameBuffer, picture stays null and no back end runs below.
    if (frameBuffer != nullptr) picture = presenthooks::applyFlashFilter(*this, frameBuffer);
    presenthooks::drawRollbackUi(*this);
    // The descriptor is read only before the first present, because waitBeforeFirstFrame is
    // cleared at the end.
    if (waitBeforeFirstFrame && waitTransitionFd >= 0) {
        eventfd_t value = 0;
        (void)eventfd_read(waitTransitionFd, &value);
    }
    if (picture != nullptr) {
        // Without a framebuffer mapping the CPU renderer cannot show anything: GL or SDL presents instead.
        if (presentsOnCpu())
            cpuRenderer.Render(decorativeFramePixels, viewport[0], viewport[1], tintHue ? frameHue : 0.0f,
                               tintSaturation ? frameSaturation : 1.0f, tintLuminosity ? frameLuminosity : 1.0f,
                               picture, sourceRect[2], sourceRect[3], pixelPerfect, magFilter, filter > 1,
                               scanlineParams, lowLatency, sprites);
        else if (filter == 0)
            presentSdl(picture);
        else
            presentGl(picture);
    }
    waitBeforeFirstFrame = false;
    sprites.clear();
}

// Graphics are started and stopped on this thread, the one that presents. Each requestSem post
// yields one present, or the exit animation, followed by a doneSem post.
int SdlDisplay::RenderThreadMain(void* argument) {
    SdlDisplay& display = *static_cast<SdlDisplay*>(argument);
    KMRD::setThreadAffinity(kRenderCpuMask);
    setSchedulingPolicy(display.schedulingPolicy);
    display.InitGraphics();
    for (;;) {
        SDL_SemWait(display.requestSem);
        // When running has been cleared before a post, the loop ends without posting doneSem and
        // shuts graphics down.
        if (!display.running.load()) break;
        if (display.exitTransitionRequested) {
            display.PlayExitTransition();
            // The animation clears running, so the next request ends the loop.
            display.running.store(false);
        } else {
            display.PresentFrame();
        }
        SDL_SemPost(display.doneSem);
    }
    display.ShutdownGraphics();
    return 0;
}
