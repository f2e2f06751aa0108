#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace platform::gl {

// GL_OES_get_program_binary entry points. The driver library exports only the core ES 2.0 functions, so
// these come from the context's function lookup; each answers GL_INVALID_OPERATION (through
// LastProgramBinaryError) when the driver has no such entry point.
void ProgramBinary(GLuint program, GLenum format, const void* binary, GLint length);
void GetProgramBinary(GLuint program, GLsizei bufferSize, GLsizei* length, GLenum* format, void* binary);

// The GL error of the last call above when the entry point was missing, else glGetError.
GLenum LastProgramBinaryError();

} // namespace platform::gl
