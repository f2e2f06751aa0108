/*
 * Links a Program either from a driver program binary cached on disk or by compiling and linking
 * the two shader sources, then looks up the four standard uniforms. linkProgram first records the
 * driver's first program binary format, which LinkFromCache passes to the driver. A missing or
 * rejected cache falls through to compiling, and a fresh link rewrites the cache file with the
 * driver's binary. Pending GL errors are drained before each binary call, so the check that
 * follows reflects only that call.
 */
#include "engine/resources/render/BinaryFile.h"
#include "engine/resources/render/Program.h"
#include "engine/resources/render/VertexLayout.h"

#include "platform/gl/ProgramBinary.h"

#include <vector>

namespace dwen::gfx {

namespace {

// The program from the cache file when the driver accepts it and it can be made current. A missing,
// unreadable or rejected cache is no error: only a failed close is reported.
zund::Result LinkFromCache(Program& program, const char* binaryPath, bool& accepted) {
    // Cleared first so that every early return tells the caller to compile instead.
    accepted = false;
    std::vector<std::uint8_t> bytes;
    zund::Result closed = zund::kResultSuccess;
    // When the read fails, the result is whatever closed holds, usually success, so the caller
    // falls back to compiling.
    if (zund::IsFailure(readBinaryFile(binaryPath, bytes, &closed))) {
        return closed;
    }
    // Drains errors left by earlier calls so the checks below concern only this binary load.
    while (glGetError() != GL_NO_ERROR) {
    }
    const GLuint created = glCreateProgram();
    platform::gl::ProgramBinary(created, static_cast<GLenum>(program.programBinaryFormat), bytes.data(),
                                static_cast<GLint>(bytes.size()));
    if (platform::gl::LastProgramBinaryError() == GL_NO_ERROR) {
        // Making the program current is part of the acceptance test. On success s_currentProgram
        // is set by hand, because this glUseProgram bypassed useProgram.
        glUseProgram(created);
        if (glGetError() == GL_NO_ERROR) {
            s_currentProgram = created;
            program.program = created;
            accepted = true;
            return closed;
        }
    }
    // The program object of a rejected attempt is deleted, so a failed load leaves no GL program
    // behind.
    glDeleteProgram(created);
    return closed;
}

// Stores the linked program's driver binary as the cache; failures are not reported.
void WriteCache(const Program& program, const char* binaryPath) {
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint length = 0;
    glGetProgramiv(program.program, GL_PROGRAM_BINARY_LENGTH_OES, &length);
    // A zero length, or an error from the query, leaves the existing cache file untouched.
    if (glGetError() != GL_NO_ERROR || length <= 0) {
        return;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    GLsizei written = 0;
    GLenum format = 0;
    platform::gl::GetProgramBinary(program.program, length, &written, &format, bytes.data());
    // A written count outside 1..length is treated as a failure, and nothing is saved.
    if (platform::gl::LastProgramBinaryError() != GL_NO_ERROR || written <= 0 || written > length) {
        return;
    }
    writeBinaryFile(binaryPath, bytes.data(), static_cast<std::uint32_t>(written));
}

void LookUpStandardUniforms(Program& program) {
    program.projectionLocation = program.getUniformLocation("uProjection");
    program.modelViewLocation = program.getUniformLocation("uModelView");
    program.textureCoordinateScaleLocation = program.getUniformLocation("uTextureCoordinateScale");
    program.useAlphaTextureLocation = program.getUniformLocation("uUseAlphaTexture");
}

} // namespace

zund::Result linkProgram(Program& program, const VertexLayout& layout, const char* vertexPath,
                         const char* fragmentPath, const char* binaryPath) {
    GLint formatCount = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &formatCount);
    program.programBinaryFormat = 0;
    if (formatCount > 0) {
        // All formatCount formats are read but only the first is kept. With none, the format stays
        // 0.
        std::vector<GLint> formats(static_cast<std::size_t>(formatCount));
        glGetIntegerv(GL_PROGRAM_BINARY_FORMATS_OES, formats.data());
        program.programBinaryFormat = formats[0];
    }

    bool fromCache = false;
    const zund::Result cache = LinkFromCache(program, binaryPath, fromCache);
    // Only a failed close of the cache file stops linking; a missing or rejected cache leads to
    // compiling.
    if (zund::IsFailure(cache)) {
        return cache;
    }
    if (!fromCache) {
        zund::Result result = compileShader(program, GL_VERTEX_SHADER, vertexPath, program.vertexShader);
        if (zund::IsFailure(result)) {
            return result;
        }
        result = compileShader(program, GL_FRAGMENT_SHADER, fragmentPath, program.fragmentShader);
        if (zund::IsFailure(result)) {
            // The vertex shader has already compiled; release deletes it along with anything else
            // that exists.
            program.release();
            return result;
        }
        program.program = glCreateProgram();
        glAttachShader(program.program, program.vertexShader);
        glAttachShader(program.program, program.fragmentShader);
        // Layout slot i is bound to attribute location i. Bindings take effect only at
        // glLinkProgram, so they must come before it.
        for (std::uint32_t i = 0; i < layout.count; ++i) {
            glBindAttribLocation(program.program, i, layout.slots[i].name);
        }
        glLinkProgram(program.program);
        GLint linked = 0;
        glGetProgramiv(program.program, GL_LINK_STATUS, &linked);
        // On failure both shaders remain in the Program; a later release deletes them.
        if (linked != GL_TRUE) {
            glDeleteProgram(program.program);
            // No GL program: bind reports it instead of using program 0.
            program.program = kNoGlName;
            return kResultGraphicsFailure;
        }
        // Only a fresh link writes the cache; a program loaded from the cache is not written back.
        WriteCache(program, binaryPath);
    }
    // Runs on both paths, once a linked program exists, since glGetUniformLocation needs one.
    LookUpStandardUniforms(program);
    return zund::kResultSuccess;
}

} // namespace dwen::gfx
