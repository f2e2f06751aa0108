// GlProgram::build on Mesa's GLES2: a program that builds gives its locations in the order asked; one
// that fails to compile or to link fails the set-up with the driver's log. checkGl logs a pending error.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "diagnostics/include/test-gl/CheckGl.h"
#include "diagnostics/include/test-gl/GlProgram.h"
#include "diagnostics/text/tests/HeadlessWindow.h"

namespace zund::diag::testing {
namespace {

constexpr const char* kPlainVertex = "attribute vec2 a_vertex; void main() { gl_Position = vec4(a_vertex, 0.0, 1.0); }";
constexpr const char* kPlainFragment = "precision mediump float; void main() { gl_FragColor = vec4(1.0); }";
// Each side is valid alone; the fragment shader reads a varying the vertex shader does not have.
constexpr const char* kVaryingVertex =
    "attribute vec2 a_vertex; varying vec4 v_color;\n"
    "void main() { gl_Position = vec4(a_vertex, 0.0, 1.0); v_color = vec4(1.0); }";
constexpr const char* kVaryingFragment =
    "precision mediump float; varying vec3 v_tint; void main() { gl_FragColor = vec4(v_tint, 1.0); }";

TEST(GlProgram, BuildReportsCompileAndLinkFailures) {
    struct Case {
        const char* name;
        const char* vertex;
        const char* fragment;
        bool built;
        const char* errorStart;  // the first lines on standard error; "" for none
    };
    const Case cases[] = {
        {"colour program", kColorVertexShader, kColorFragmentShader, true, ""},
        {"vertex shader does not compile", "void main() { gl_Position = nonsense; }", kPlainFragment, false,
         "error: failed compiling shader\ndetails: "},
        {"fragment shader does not compile", kPlainVertex, "void main() { gl_FragColor = 1; }", false,
         "error: failed compiling shader\ndetails: "},
        {"varyings do not link", kVaryingVertex, kVaryingFragment, false,
         "error: failed linking program\ndetails: "},
    };
    HeadlessWindow screen(WindowKind::gl, 16, 16);
    ASSERT_EQ(screen.error(), "");
    for (const Case& c : cases) {
        GlProgram program;
        const char* attributeNames[] = {"a_vertex", "a_color"};
        ::testing::internal::CaptureStderr();
        const bool built = program.build(c.vertex, c.fragment, 2, attributeNames, 0, nullptr);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(built, c.built) << c.name;
        if (c.errorStart[0] == '\0') {
            EXPECT_EQ(log, "") << c.name;
            EXPECT_EQ(program.attributes.size(), 2u) << c.name;
            for (const GLint location : program.attributes) EXPECT_GE(location, 0) << c.name;
            EXPECT_NE(program.attributes[0], program.attributes[1]) << c.name;
        } else {
            ASSERT_EQ(log.rfind(c.errorStart, 0), 0u) << c.name << ": " << log;
            // The driver's log follows, then the line end.
            EXPECT_GT(log.size(), std::string(c.errorStart).size() + 1) << c.name << ": " << log;
            EXPECT_EQ(log.back(), '\n') << c.name;
        }
        program.release();
        EXPECT_EQ(program.program + program.vertexShader + program.fragmentShader, 0u) << c.name;
    }
}

TEST(GlProgram, MissingAttributeHasLocationMinusOne) {
    HeadlessWindow screen(WindowKind::gl, 16, 16);
    ASSERT_EQ(screen.error(), "");
    GlProgram program;
    const char* attributeNames[] = {"a_missing", "a_vertex"};
    const char* uniformNames[] = {"u_missing"};
    ASSERT_TRUE(program.build(kPlainVertex, kPlainFragment, 2, attributeNames, 1, uniformNames));
    EXPECT_EQ(program.attributes, (std::vector<GLint>{-1, 0}));
    EXPECT_EQ(program.uniforms, (std::vector<GLint>{-1}));
    program.release();
}

TEST(CheckGl, LogsAPendingErrorWithItsCallSite) {
    HeadlessWindow screen(WindowKind::gl, 16, 16);
    ASSERT_EQ(screen.error(), "");
    ::testing::internal::CaptureStderr();
    checkGl(10, "graphics");  // nothing pending
    glEnable(GLenum(0x7FFF));
    checkGl(42, "graphics");
    checkGl(43, "graphics");  // the error was taken
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "error: gl operation failed (glerr:0x00000500 line:42 file:graphics)\n");
}

} // namespace
} // namespace zund::diag::testing
