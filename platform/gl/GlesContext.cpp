/*
 * Starts and stops SDL's video subsystem with an OpenGL ES 2.0 context requested, and swaps a
 * window's buffers. When SDL runs its offscreen video driver, the GL queue is finished after each
 * swap.
 */
#include "platform/gl/GlesContext.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <cstring>

namespace platform::gl {

bool StartVideoForGles2() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    return true;
}

void StopVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SwapWindow(SDL_Window* window) {
    SDL_GL_SwapWindow(window);
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "offscreen") == 0) {
        glFinish();
    }
}

} // namespace platform::gl
