#pragma once

struct SDL_Window;

namespace platform::gl {

// Brings SDL's video subsystem up and asks for an OpenGL ES 2.0 context for the windows made afterwards.
// The console's driver offers only ES; desktop SDL would otherwise hand out a desktop GL context. GL
// attributes need a running video subsystem, which is why the two go together. False when video cannot
// start (SDL_GetError tells why).
bool StartVideoForGles2();

// Undoes StartVideoForGles2 once the windows are gone.
void StopVideo();

// SDL_GL_SwapWindow for the window whose context is current. Without a display (SDL's offscreen video
// driver) the swap neither shows the frame nor waits for a vertical sync, so nothing would stop the GL
// queue from piling up frames that the next glFinish (at the program's exit) must all draw first: there
// the frame is finished before the call returns, as a display's sync would hold it.
void SwapWindow(SDL_Window* window);

} // namespace platform::gl
