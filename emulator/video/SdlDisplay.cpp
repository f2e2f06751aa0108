/*
 * Defines the emulator's one display object and its start-up and teardown of the window and the
 * two hand-off semaphores. requestSem starts at 0, so the render thread waits for the first post.
 * doneSem starts at 1, so the main loop's first wait passes at once.
 */
#include "emulator/video/SdlDisplay.h"

gamescreen g_gamescreen;

bool SdlDisplay::createWindowAndSemaphores(int32_t scheduling) {
    schedulingPolicy = scheduling;
    requestSem = SDL_CreateSemaphore(0);
    doneSem = SDL_CreateSemaphore(1);
    // The GL path asks for an ES 2.0 context; the attributes must be set before the window exists.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (showMinimized) flags |= SDL_WINDOW_MINIMIZED;
    window = SDL_CreateWindow("Ravik-KMRD 2.2.0426.0", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, screenWidth,
                              screenHeight, flags);
    // On failure the objects that were made stay stored, so destroyWindowAndSemaphores still
    // releases them.
    return requestSem != nullptr && doneSem != nullptr && window != nullptr;
}

void SdlDisplay::destroyWindowAndSemaphores() {
    if (window != nullptr) SDL_DestroyWindow(window);
    if (requestSem != nullptr) SDL_DestroySemaphore(requestSem);
    if (doneSem != nullptr) SDL_DestroySemaphore(doneSem);
    // The handles are nulled, so a second call finds nothing to destroy.
    window = nullptr;
    requestSem = nullptr;
    doneSem = nullptr;
}
