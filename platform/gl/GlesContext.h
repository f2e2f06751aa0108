#pragma once

namespace platform::gl {

// Brings SDL's video subsystem up and asks for an OpenGL ES 2.0 context for the windows made afterwards.
// The console's driver offers only ES; desktop SDL would otherwise hand out a desktop GL context. GL
// attributes need a running video subsystem, which is why the two go together. False when video cannot
// start (SDL_GetError tells why).
bool StartVideoForGles2();

// Undoes StartVideoForGles2 once the windows are gone.
void StopVideo();

} // namespace platform::gl
