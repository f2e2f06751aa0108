/*
 * Creates a GL shader object for one stage, trying a prebuilt driver binary at "<source>.bin"
 * before compiling the source text. compileShader stores the driver's first listed binary format
 * on the Program before the binary attempt, and CompileFromBinary reads the format from there. A
 * failed binary attempt leaves no shader object, so the source compile starts clean.
 */
#include "engine/resources/render/BinaryFile.h"
#include "engine/resources/render/Program.h"

#include "engine/app/files/FileUtils.h"

#include <cstdio>
#include <vector>

namespace dwen::gfx {

namespace {

constexpr std::size_t kShaderPathCapacity = 256;

// A driver-built shader from "<source>.bin"; false (nothing left behind) when any step fails.
bool CompileFromBinary(const Program& program, GLenum type, const char* sourcePath, GLuint& shader) {
    char binaryPath[kShaderPathCapacity];
    const int length = std::snprintf(binaryPath, sizeof binaryPath, "%s.bin", sourcePath);
    // A path of 256 or more characters would be truncated, so it drops to the source route
    // instead.
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof binaryPath) {
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (zund::IsFailure(readBinaryFile(binaryPath, bytes))) {
        return false;
    }
    const GLuint created = glCreateShader(type);
    glShaderBinary(1, &created, static_cast<GLenum>(program.shaderBinaryFormat), bytes.data(),
                   static_cast<GLsizei>(bytes.size()));
    // Any queued GL error counts as failure here, including one left by an earlier call.
    if (glGetError() != GL_NO_ERROR) {
        glDeleteShader(created);
        return false;
    }
    shader = created;
    return true;
}

} // namespace

zund::Result compileShader(Program& program, GLenum type, const char* sourcePath, GLuint& shader) {
    // Drivers without shader binaries list no format: the binary path then fails in glShaderBinary.
    GLint formatCount = 0;
    glGetIntegerv(GL_NUM_SHADER_BINARY_FORMATS, &formatCount);
    // The format stays 0 when the driver lists none.
    program.shaderBinaryFormat = 0;
    if (formatCount > 0) {
        std::vector<GLint> formats(static_cast<std::size_t>(formatCount));
        glGetIntegerv(GL_SHADER_BINARY_FORMATS, formats.data());
        program.shaderBinaryFormat = formats[0];
    }
    if (CompileFromBinary(program, type, sourcePath, shader)) {
        return zund::kResultSuccess;
    }

    Vector<std::uint8_t> source;
    std::uint64_t size = 0;
    const zund::Result read = FileUtils::readWholeFile(sourcePath, source, &size);
    if (zund::IsFailure(read)) {
        return read;
    }
    const GLuint created = glCreateShader(type);
    const auto* text = reinterpret_cast<const GLchar*>(source.data());
    // The length comes from the read size, so the source text needs no terminating null.
    const auto textLength = static_cast<GLint>(size);
    glShaderSource(created, 1, &text, &textLength);
    glCompileShader(created);
    GLint compiled = 0;
    glGetShaderiv(created, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        glDeleteShader(created);
        return kResultGraphicsFailure;
    }
    shader = created;
    return zund::kResultSuccess;
}

} // namespace dwen::gfx
