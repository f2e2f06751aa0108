#pragma once
// The game display: its options, the window and the two semaphores of the render hand-off. The
// present pipeline, the back ends and the render thread join this object with their units.

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

class Emu;

class SdlDisplay {
public:
    static constexpr int32_t kScreenWidth = 1280;
    static constexpr int32_t kScreenHeight = 720;

    virtual ~SdlDisplay() = default;

    bool waitBeforeFirstFrame = true;
    int32_t waitTransitionFd = -1;                     // --wait-transition-fd
    int32_t startTransitionFd = -1;                    // --start-transition-fd
    int32_t finishTransitionFd = -1;                   // --finish-transition-fd
    std::optional<std::string> transitionSpritePath;   // --transition-to-menu-sprite
    bool transitionFromMenu = false;                   // stored only
    bool lowLatency = false;
    bool lowLatencyExplicit = false;                   // -lowlatency or -no-lowlatency was given
    bool showMinimized = false;
    bool glFinishAfterSwap = true;
    bool renderSoft = false;
    int32_t filter = 1;                                // 0 none, 1 OpenGL, 2 scanlines, 3 CRT
    int32_t magFilter = 0;                             // 1 when filter > 1 unless -magfilter says
    bool pixelPerfect = false;
    int32_t flashFilterMode = 100;                     // -fp; 100 = chosen per title
    int32_t scanlineParams[4] = {120, -20, 85, 10};
    std::optional<std::string> decorativeFramePath;    // --use-decorative-frame
    std::optional<std::string> rollbackUiPath;         // --rollback-ui
    bool tintHue = false;
    bool tintSaturation = false;
    bool tintLuminosity = false;
    float saturationFloor = 0.2f;
    float luminosityFloor = 0.3f;
    bool cpuRender = true;
    int32_t screenWidth = kScreenWidth;
    int32_t screenHeight = kScreenHeight;
    int32_t schedulingPolicy = 0;                      // applied by the render thread to itself

    bool exitTransitionRequested = false;
    std::atomic<bool> running{false};
    std::atomic<bool> graphicsReady{false};
    SDL_Thread* renderThread = nullptr;
    uint32_t* frameBuffer = nullptr;                   // rows of 256 x widthFactor RGBA pixels
    uint32_t frameBufferBytes = 0;                     // 0: no present prepared
    int32_t viewport[4] = {};                          // game area on the screen: x, y, width, height
    int32_t sourceRect[4] = {};                        // 0, 0, picture width, visible lines
    Emu* emu = nullptr;                                // where presents fetch the picture

    SDL_Window* window = nullptr;
    SDL_sem* requestSem = nullptr;                     // main loop -> render thread, starts at 0
    SDL_sem* doneSem = nullptr;                        // render thread -> main loop, starts at 1

    // Start-up step 8: the semaphores and the window "Ravik-KMRD 2.2.0426.0" (minimised with
    // showMinimized). False when one of them could not be made.
    bool createWindowAndSemaphores(int32_t scheduling);
    // Destroys what createWindowAndSemaphores made.
    void destroyWindowAndSemaphores();

    // The back end's start and end; they set and clear graphicsReady.
    void InitGraphics();
    void ShutdownGraphics();
    // One present: the picture into frameBuffer, the wait descriptor read before the first one.
    void PresentFrame();
    // The exit-to-menu animation; until it exists: fetch the picture, write start then finish.
    void PlayExitTransition();
    // "RendererSdlDisplay": presents one frame per requestSem post until running is cleared.
    static int RenderThreadMain(void* display);
};

class gamescreen final : public SdlDisplay {};

// The emulator's one display object.
extern gamescreen g_gamescreen;
