#pragma once
// A linked GLES2 program of the test programs: its two shaders and the locations of the attributes and
// uniforms named at build time, in that order (-1 for a name the linked program lacks).

#include <GLES2/gl2.h>
#include <vector>

namespace zund::diag {

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram() = default;  // GL objects go with their context; release() while it is current
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles, links and looks up the names; false after logging what failed.
    bool build(const char* vertexSource, const char* fragmentSource, int attributeCount,
               const char* const* attributeNames, int uniformCount, const char* const* uniformNames);
    void release();

    // The drawing pattern: use the program and enable the attribute arrays it has; end undoes both.
    void beginDraw() const;
    void endDraw() const;

    GLuint program = 0;
    GLuint vertexShader = 0;
    GLuint fragmentShader = 0;
    std::vector<GLint> attributes;
    std::vector<GLint> uniforms;
};

// The colour program of gfxprobe and lagprobe: attributes "a_vertex" (vec2) and "a_color" (vec3), the
// colour passed through unchanged.
extern const char* const kColorVertexShader;
extern const char* const kColorFragmentShader;
inline constexpr const char* kColorAttributes[] = {"a_vertex", "a_color"};

} // namespace zund::diag
