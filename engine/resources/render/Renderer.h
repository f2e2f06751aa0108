#pragma once

#include "base/Allocator.h"
#include "base/Result.h"
#include "engine/app/EventListenerMap.h"
#include "engine/app/Screen.h"
#include "engine/resources/render/Program.h"
#include "engine/resources/render/SamplerState.h"
#include "engine/resources/render/Texture.h"
#include "engine/resources/render/VertexBuffer.h"
#include "engine/resources/render/VertexLayout.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace dwen::gfx {

struct RenderTarget;
class CameraList;

// Drawables without a texture draw with it: 2 x 2 white pixels (R8G8B8).
extern Texture s_whiteTexture;

// The GLES2 renderer: owns the display windows, the one GL context, the screen records, the default
// program with its unit quad, and the boxes drawing goes into.
class Renderer {
public:
    ~Renderer();

    // Builds the default program from "<shaderDirectory>/default.vsh" and ".fsh" (cache
    // "<binaryDirectory>/default-program.bin"), the unit quad, the white texture and the default sampler
    // state. Any failing step runs shutdown and returns that step's code.
    zund::Result initDefaultProgram(const char* shaderDirectory, const char* binaryDirectory);

    // In this order: sampler states, white texture, default program, screens (their window listeners
    // first), vertex buffers, windows, context. Every step runs; the first failure is returned. Safe to call
    // with nothing created.
    zund::Result shutdown();

    // Boxes in pixels: inside the current screen with a top-left origin (clipped to the screen, moved into
    // its window area, flipped for GL, doubled with pixel doubling), or unchanged for a bound render
    // target. Nothing happens without either.
    void setViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // Also enables the scissor test.
    void setScissor(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

    // Draws every running camera of the list whose target screen is `screenId`, in list order: target,
    // projection, view, viewport and scissor, clear, then its batches.
    void drawCameras(CameraList& cameras, std::int32_t screenId);

    // SDL_GL_MakeCurrent and SDL_GL_SwapWindow for every window, in creation order (without a display
    // the frame is also finished: platform::gl::SwapWindow).
    void present();

    // Pixel doubling on: every window twice its size and every screen's scale 2.0; off: windows halved
    // (integer halves) and scales 1.0. The scales change even without windows.
    void togglePixelDoubling();

    // The allocator of the screen records: the renderer's own, else the global or default one.
    zund::Allocator* screenAllocator() const;

    zund::Allocator* allocator = nullptr;
    std::vector<SDL_Window*> windows;
    SDL_GLContext context = nullptr;
    std::vector<Screen*> screens;
    std::int32_t pixelDoubling = 0;
    std::int32_t currentScreen = -1;
    std::uint8_t verticalSync = 0;
    EventListenerMap* eventListeners = nullptr;
    // Set when the renderer brought SDL's video subsystem up.
    bool videoStarted = false;

    Program defaultProgram;
    VertexLayout defaultLayout;
    VertexBuffer defaultVertexBuffer;
    Program* currentProgram = nullptr;
    GLint projectionLocation = -1;
    GLint modelViewLocation = -1;
    // Row-major ([row][column] at row * 4 + column); re-sent with the two values below at every bind.
    float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float textureCoordinateScale[2] = {1.0f, 1.0f};
    float alphaTexture = 0.0f;
    SamplerState* defaultSamplerState = nullptr;
    // The render target drawn into, null for the window's framebuffer.
    RenderTarget* currentRenderTarget = nullptr;
    GLint defaultFramebuffer = 0;
    std::vector<VertexBuffer*> vertexBuffers;

private:
    // The box in GL window coordinates, or false when there is nowhere to put it.
    bool windowBox(std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height) const;
};

} // namespace dwen::gfx
