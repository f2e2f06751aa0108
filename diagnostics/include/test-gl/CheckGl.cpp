/*
 * Takes one pending GL error per call and logs it with the caller's line and source name, without
 * stopping.
 */
#include "diagnostics/include/test-gl/CheckGl.h"

#include <GLES2/gl2.h>
#include <cstdio>

namespace zund::diag {

void checkGl(int line, const char* file) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        std::fprintf(stderr, "error: gl operation failed (glerr:0x%08x line:%d file:%s)\n", error, line, file);
    }
}

} // namespace zund::diag
