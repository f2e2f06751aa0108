/*
 * Wraps a linked GL program: it caches uniform locations by name and sends the renderer's shared
 * uniforms on bind. Program changes go through useProgram, so s_currentProgram mirrors the current
 * program and repeated switches are skipped. Each setter makes its own program current first, so a
 * value always reaches the program it was meant for, even though the current program may change as
 * a side effect.
 */
#include "engine/resources/render/Program.h"

#include "engine/resources/render/Renderer.h"

namespace dwen::gfx {

// 0 is GL's no-program state. Code that calls glUseProgram directly must also update this, or
// useProgram may later skip a switch it needs.
GLuint s_currentProgram = 0;

void useProgram(GLuint program) {
    if (s_currentProgram != program) {
        glUseProgram(program);
        s_currentProgram = program;
    }
}

GLint Program::getUniformLocation(const char* uniform) {
    const auto found = uniformLocations.find(uniform);
    if (found != uniformLocations.end()) {
        return found->second;
    }
    const GLint location = glGetUniformLocation(program, uniform);
    // Misses are cached as well, including -1, so a name the shader lacks is queried from GL only
    // once.
    uniformLocations.emplace(uniform, location);
    return location;
}

zund::Result Program::bind(Renderer& renderer, Program* program) {
    // Recorded before the checks, so a null or GL-less program still becomes the renderer's
    // current one.
    renderer.currentProgram = program;
    if (program == nullptr) {
        return zund::kResultSuccess;
    }
    if (program->program == kNoGlName) {
        return kResultNoProgram;
    }
    useProgram(program->program);
    program->setUniformMatrix4(program->projectionLocation, renderer.projection);
    program->setUniform2(program->textureCoordinateScaleLocation, renderer.textureCoordinateScale[0],
                         renderer.textureCoordinateScale[1]);
    program->setUniform1(program->useAlphaTextureLocation, renderer.alphaTexture);
    return zund::kResultSuccess;
}

void Program::setUniformMatrix4(GLint location, const float* rowMajor) {
    if (location == -1) {
        return;
    }
    // Transposes the matrix: element [row][column] goes to column * 4 + row. E.g. row-major index
    // 3 (row 0, column 3) lands at 12. This also lets GL ES 2.0 receive transpose GL_FALSE, the
    // only value it accepts.
    float columnMajor[16];
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            columnMajor[column * 4 + row] = rowMajor[row * 4 + column];
        }
    }
    useProgram(program);
    glUniformMatrix4fv(location, 1, GL_FALSE, columnMajor);
}

void Program::setUniform2(GLint location, float x, float y) {
    if (location == -1) {
        return;
    }
    useProgram(program);
    glUniform2f(location, x, y);
}

void Program::setUniform1(GLint location, float x) {
    if (location == -1) {
        return;
    }
    useProgram(program);
    glUniform1f(location, x);
}

zund::Result Program::release() {
    if (vertexShader != kNoGlName) {
        glDeleteShader(vertexShader);
        vertexShader = kNoGlName;
    }
    if (fragmentShader != kNoGlName) {
        glDeleteShader(fragmentShader);
        fragmentShader = kNoGlName;
    }
    if (program != kNoGlName) {
        if (s_currentProgram == program) {
            // GL keeps a deleted program alive while it is current; let it go.
            useProgram(0);
        }
        glDeleteProgram(program);
        program = kNoGlName;
    }
    // The cached locations belonged to the deleted program, so they are dropped before any later
    // link.
    uniformLocations.clear();
    return zund::kResultSuccess;
}

} // namespace dwen::gfx
