/*
 * Builds and drives the GLES2 program used by the test programs. build compiles the vertex shader,
 * then the fragment shader, links them, detaches both and records the attribute and uniform
 * locations in the order they were asked for. beginDraw and endDraw bracket each draw, and release
 * deletes the objects while the context is current. Each GL call is followed by checkGl, which
 * only logs, so only the status queries and the final glGetError decide whether build fails.
 */
#include "diagnostics/include/test-gl/GlProgram.h"

#include <cstdio>

#include "diagnostics/include/test-gl/CheckGl.h"

namespace zund::diag {

const char* const kColorVertexShader = R"(
attribute vec2 a_vertex;
attribute vec3 a_color;
varying vec4 v_color;
void main() {
    gl_Position = vec4(a_vertex, 0.0, 1.0);
    v_color = vec4(a_color, 1.0);
}
)";

const char* const kColorFragmentShader = R"(
precision mediump float;
varying vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

namespace {

// True when the shader's or program's status is set; otherwise "error: <failure>\ndetails: <its log>", the
// log fetched into a zero-filled buffer of the length GL reports.
template <typename GetParameter, typename GetLog>
bool glStatusSet(GLuint object, GLenum status, GetParameter getParameter, GetLog getLog, const char* failure) {
    // Starting at GL_FALSE means a query that writes nothing counts as a failure.
    GLint value = GL_FALSE;
    getParameter(object, status, &value);
    if (value == GL_TRUE) return true;
    GLint length = 0;
    getParameter(object, GL_INFO_LOG_LENGTH, &length);
    // The buffer has one byte more than the reported length and is zero-filled, so the log prints
    // terminated; with a reported length of 0 the details are empty.
    std::vector<char> log(std::size_t(length > 0 ? length : 0) + 1, '\0');
    if (length > 0) getLog(object, length, nullptr, log.data());
    std::fprintf(stderr, "error: %s\ndetails: %s\n", failure, log.data());
    return false;
}

bool compileGlShader(GLenum kind, const char* source, GLuint& shader) {
    shader = glCreateShader(kind);
    // glCreateShader returns 0 when it cannot create the object, so there is nothing to compile or
    // log.
    if (shader == 0) {
        std::fputs(kind == GL_VERTEX_SHADER ? "error: failed creating vertex shader\n"
                                            : "error: failed creating fragment shader\n",
                   stderr);
        return false;
    }
    glShaderSource(shader, 1, &source, nullptr);
    checkGl(__LINE__, kTestGlSource);
    glCompileShader(shader);
    checkGl(__LINE__, kTestGlSource);
    return glStatusSet(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, "failed compiling shader");
}

} // namespace

bool GlProgram::build(const char* vertexSource, const char* fragmentSource, int attributeCount,
                      const char* const* attributeNames, int uniformCount, const char* const* uniformNames) {
    // If a later step fails, the shaders already created stay in the members, and release()
    // deletes any nonzero ones.
    if (!compileGlShader(GL_VERTEX_SHADER, vertexSource, vertexShader)) return false;
    if (!compileGlShader(GL_FRAGMENT_SHADER, fragmentSource, fragmentShader)) return false;
    program = glCreateProgram();
    if (program == 0) {
        std::fputs("error: failed creating program\n", stderr);
        return false;
    }
    glAttachShader(program, vertexShader);
    checkGl(__LINE__, kTestGlSource);
    glAttachShader(program, fragmentShader);
    checkGl(__LINE__, kTestGlSource);
    glLinkProgram(program);
    checkGl(__LINE__, kTestGlSource);
    // Detaching after the link leaves the linked program usable; the shaders stay in the members
    // until release().
    glDetachShader(program, fragmentShader);
    checkGl(__LINE__, kTestGlSource);
    glDetachShader(program, vertexShader);
    checkGl(__LINE__, kTestGlSource);
    // A program that failed to link draws nothing: the set-up fails rather than pass with a blank screen.
    if (!glStatusSet(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, "failed linking program")) {
        return false;
    }
    // Clearing first stops a rebuild from appending to the locations of an earlier build.
    attributes.clear();
    uniforms.clear();
    for (int i = 0; i < attributeCount; ++i) attributes.push_back(glGetAttribLocation(program, attributeNames[i]));
    for (int i = 0; i < uniformCount; ++i) uniforms.push_back(glGetUniformLocation(program, uniformNames[i]));
    glUseProgram(0);
    // The location lookups have no checkGl after them, so an error they raise only shows here, as
    // a false result without a log line.
    return glGetError() == GL_NO_ERROR;
}

void GlProgram::release() {
    if (program != 0) glDeleteProgram(program);
    if (vertexShader != 0) glDeleteShader(vertexShader);
    if (fragmentShader != 0) glDeleteShader(fragmentShader);
    // Zeroing the names makes a second release() delete nothing.
    program = vertexShader = fragmentShader = 0;
    attributes = {};
    uniforms = {};
}

void GlProgram::beginDraw() const {
    glUseProgram(program);
    checkGl(__LINE__, kTestGlSource);
    for (const GLint location : attributes) {
        // A name missing from the linked program has location -1, which is skipped here rather
        // than turned into a huge unsigned index.
        if (location < 0) continue;
        glEnableVertexAttribArray(GLuint(location));
        checkGl(__LINE__, kTestGlSource);
    }
}

// endDraw undoes beginDraw in the opposite order: it disables the same arrays, then unbinds the
// program.
void GlProgram::endDraw() const {
    for (const GLint location : attributes) {
        if (location < 0) continue;
        glDisableVertexAttribArray(GLuint(location));
        checkGl(__LINE__, kTestGlSource);
    }
    glUseProgram(0);
    checkGl(__LINE__, kTestGlSource);
}

} // namespace zund::diag
