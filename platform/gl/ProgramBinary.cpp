/*
 * Wraps the two program-binary extension calls. Each call looks up its function through SDL every
 * time it runs, and records GL_INVALID_OPERATION in a file-wide variable when the lookup fails.
 */
#include "platform/gl/ProgramBinary.h"

#include <SDL.h>

namespace platform::gl {

namespace {

GLenum s_missingEntryError = GL_NO_ERROR;

template <class Function> Function Lookup(const char* name) {
    return reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
}

} // namespace

void ProgramBinary(GLuint program, GLenum format, const void* binary, GLint length) {
    auto function = Lookup<PFNGLPROGRAMBINARYOESPROC>("glProgramBinaryOES");
    if (function == nullptr) {
        s_missingEntryError = GL_INVALID_OPERATION;
        return;
    }
    function(program, format, binary, length);
}

void GetProgramBinary(GLuint program, GLsizei bufferSize, GLsizei* length, GLenum* format, void* binary) {
    auto function = Lookup<PFNGLGETPROGRAMBINARYOESPROC>("glGetProgramBinaryOES");
    if (function == nullptr) {
        s_missingEntryError = GL_INVALID_OPERATION;
        return;
    }
    function(program, bufferSize, length, format, binary);
}

GLenum LastProgramBinaryError() {
    // A recorded missing entry takes priority over glGetError. glGetError is still called, so the
    // GL error flag is cleared either way, and the recorded value is reset on each read.
    const GLenum missing = s_missingEntryError;
    s_missingEntryError = GL_NO_ERROR;
    const GLenum error = glGetError();
    return missing != GL_NO_ERROR ? missing : error;
}

} // namespace platform::gl
