#pragma once
// The game display: its options, the window, the back ends (CPU framebuffer renderer, GLES2, SDL 2D)
// and the two semaphores of the render hand-off.

#include <GLES2/gl2.h>
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "emulator/video/SpriteDraw.h"
#include "emulator/video/cpu/CpuRenderer.h"
#include "emulator/video/overlay/SpriteAtlas.h"

class Emu;
struct RollbackOverlayState;

class SdlDisplay {
public:
    static constexpr int32_t kScreenWidth = 1280;
    static constexpr int32_t kScreenHeight = 720;

    enum Shader { kQuadVertex, kScanlineVertex, kTexturedFragment, kAntiAliasedNearestFragment, kScanlineFragment,
                  kTintFragment, kShaderCount };
    enum Program { kDecorativeFrameProgram, kPlainProgram, kAntiAliasedNearestProgram, kScanlineProgram,
                   kProgramCount };

    virtual ~SdlDisplay() = default;

    bool waitBeforeFirstFrame = true;
    int32_t waitTransitionFd = -1;                     // --wait-transition-fd
    int32_t startTransitionFd = -1;                    // --start-transition-fd
    int32_t finishTransitionFd = -1;                   // --finish-transition-fd
    std::optional<std::string> transitionSpritePath;   // --transition-to-menu-sprite
    SpriteAtlas transitionAtlas;                       // pieces of the exit animation's window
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
    uint32_t* lqPhotoBuffers[2] = {};                  // -fp 1: working and output pictures, 1 MiB each
    int32_t scanlineParams[4] = {120, -20, 85, 10};
    std::atomic<int32_t> meshRebuildRequest{0};        // 1: the next GL present rebuilds the scanline mesh
    std::optional<std::string> decorativeFramePath;    // --use-decorative-frame
    uint8_t* decorativeFramePixels = nullptr;          // decoded frame image, 1280 x 720
    std::optional<std::string> rollbackUiPath;         // --rollback-ui
    RollbackOverlayState* rollbackOverlay = nullptr;   // the rollback recorder's overlay state, when it exists
    bool tintHue = false;
    bool tintSaturation = false;
    bool tintLuminosity = false;
    float saturationFloor = 0.2f;
    float luminosityFloor = 0.3f;
    bool cpuRender = true;
    CpuRenderer cpuRenderer;
    // The CPU renderer presents only with a mapped framebuffer; otherwise GL or SDL presents, and the
    // textures are made for them.
    bool presentsOnCpu() const { return cpuRender && cpuRenderer.mapped(); }
    int32_t screenWidth = kScreenWidth;
    int32_t screenHeight = kScreenHeight;
    int32_t schedulingPolicy = 0;                      // applied by the render thread to itself

    bool exitTransitionRequested = false;
    std::atomic<bool> running{false};
    std::atomic<bool> graphicsReady{false};
    SDL_Thread* renderThread = nullptr;
    uint32_t* frameBuffer = nullptr;                   // rows of 256 x widthFactor RGBA pixels
    uint32_t frameBufferBytes = 0;                     // 0: no present prepared
    float fadeTime = 1.0f;                             // decorative frame fade-in clock
    int32_t viewport[4] = {};                          // game area on the screen: x, y, width, height
    int32_t sourceRect[4] = {};                        // 0, 0, picture width, visible lines
    Emu* emu = nullptr;                                // where presents fetch the picture

    SDL_Window* window = nullptr;
    SDL_Renderer* sdlRenderer = nullptr;
    SDL_Texture* streamingTexture = nullptr;
    SDL_GLContext glContext = nullptr;
    float frameHue = 0.0f;
    float frameSaturation = 0.0f;
    float frameLuminosity = 0.0f;
    GLuint shaders[kShaderCount] = {};
    GLuint programs[kProgramCount] = {};
    GLuint gameTexture = 0;
    GLuint decorativeFrameTexture = 0;
    SDL_Texture* decorativeFrameSdlTexture = nullptr;
    SDL_Surface* decorativeFrameSurface = nullptr;
    SpriteList sprites;                                // overlay and exit-animation sprites of this present

    SDL_sem* requestSem = nullptr;                     // main loop -> render thread, starts at 0
    SDL_sem* doneSem = nullptr;                        // render thread -> main loop, starts at 1

    // Start-up step 8: the semaphores and the window "Ravik-KMRD 2.2.0426.0" (minimised with
    // showMinimized). False when one of them could not be made.
    bool createWindowAndSemaphores(int32_t scheduling);
    // Destroys what createWindowAndSemaphores made.
    void destroyWindowAndSemaphores();

    // The back end's start and end on the presenting thread; they set and clear graphicsReady.
    void InitGraphics();
    void ShutdownGraphics();
    // One present: fetch, tint, flash filter, overlay, first-frame wait, back end, sprite list emptied.
    void PresentFrame();
    // The exit-to-menu animation (109 steps on the framebuffer), between the start and finish writes.
    void PlayExitTransition();
    // "RendererSdlDisplay": presents one frame per requestSem post until running is cleared.
    static int RenderThreadMain(void* display);

    // GL helpers. CompileShader and LinkProgram log a failure once with the GL info log and return false.
    static bool CompileShader(GLuint shader, const char* source);
    static bool LinkProgram(GLuint program, GLuint vertexShader, GLuint fragmentShader);
    static void CreateTexture(GLuint* id);
    // Draws with one program and restores the previous one. positions, texCoords: 2 floats a vertex;
    // scanline and indices optional; colour null for white.
    void DrawMesh(GLenum mode, GLsizei count, const float* positions, const float* texCoords, const float* scanline,
                  const uint16_t* indices, GLuint program, GLuint texture, bool tint, const float* colour);

private:
    bool initGl();
    void initSdlRenderer();
    void presentGl(const uint32_t* picture);
    void presentSdl(const uint32_t* picture);
    void drawDecorativeFrameBands();
    void drawSprites();
};

class gamescreen final : public SdlDisplay {};

// The emulator's one display object.
extern gamescreen g_gamescreen;
