#pragma once

#include "base/Result.h"
#include "engine/resources/render/GlNames.h"

#include <map>
#include <string>

namespace dwen::gfx {

class Renderer;
struct VertexLayout;

// The GL program last passed to glUseProgram by this layer; every program change goes through it.
extern GLuint s_currentProgram;

// Makes the program current unless it already is.
void useProgram(GLuint program);

// A linked GL program with the locations of the four standard uniforms and a cache of the others.
struct Program {
    // The cached location, else glGetUniformLocation's answer (also -1), cached from then on.
    GLint getUniformLocation(const char* uniform);
    // Makes the program the renderer's current one and sends it the renderer's projection, texture
    // coordinate scale and alpha-texture flag. 0 for a null program, 0x80640009 without a GL program.
    static zund::Result bind(Renderer& renderer, Program* program);
    // Nothing for location -1; otherwise the program goes in use and gets the value. Matrices are
    // row-major here and transposed for GL.
    void setUniformMatrix4(GLint location, const float* rowMajor);
    void setUniform2(GLint location, float x, float y);
    void setUniform1(GLint location, float x);
    // Deletes the shaders and the program that exist.
    zund::Result release();

    GLint projectionLocation = -1;
    GLint modelViewLocation = -1;
    GLint textureCoordinateScaleLocation = -1;
    GLint useAlphaTextureLocation = -1;
    std::map<std::string, GLint> uniformLocations;
    GLuint program = kNoGlName;
    GLuint vertexShader = kNoGlName;
    GLuint fragmentShader = kNoGlName;
    GLint shaderBinaryFormat = 0;
    GLint programBinaryFormat = 0;
};

// Compiles a shader, from "<sourcePath>.bin" when the driver takes that binary, else from the source.
// The source file's read code when it cannot be read, 0x80640002 when it does not compile.
zund::Result compileShader(Program& program, GLenum type, const char* sourcePath, GLuint& shader);

// Links the program from the program-binary cache when the driver accepts it, else from the two shader
// sources with the layout's attributes at locations 0..n-1, and then rewrites the cache.
zund::Result linkProgram(Program& program, const VertexLayout& layout, const char* vertexPath,
                         const char* fragmentPath, const char* binaryPath);

} // namespace dwen::gfx
