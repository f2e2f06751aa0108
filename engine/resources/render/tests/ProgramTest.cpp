/*
 * Checks, on a live GL context, the path that turns shader sources into a linked program. The
 * first link builds from source and writes a program binary into a cache file. A later link with
 * the sources gone loads that binary instead. A corrupt cache or a shader binary the driver cannot
 * take falls back to source, and failures report distinct result codes. The ProgramLink fixture
 * fills a three-attribute sprite layout before each test, and link() pairs it with the fixture's
 * sprite shaders and a cache file in the temporary directory. Standalone tests cover uniform
 * lookup caching, matrix transposition, vertex layout offsets and sampler state interning.
 */
#include "engine/resources/render/Program.h"
#include "engine/resources/render/Renderer.h"
#include "engine/resources/render/SamplerState.h"
#include "engine/resources/render/VertexLayout.h"

#include "engine/resources/render/tests/GlContextFixture.h"

#include <GLES2/gl2ext.h>

#include <fstream>
#include <iterator>

using namespace dwen::gfx;

namespace {

// The attribute order fixes the attribute locations: aTexCoord comes out at 1 and aColor at 2,
// even after a load from the cache. Sizes are 2, 2 and 4 floats, so the offsets are 0, 8 and 16
// and the stride is 32 bytes.
constexpr VertexAttribute kSpriteLayout[] = {
    {"aPosition", 2, GL_FLOAT},
    {"aTexCoord", 2, GL_FLOAT},
    {"aColor", 4, GL_FLOAT},
};

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, because
// the iterator starts at end-of-stream.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The temporary stream truncates the file and closes at the end of the statement, so the bytes are
// on disk before any following read.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class ProgramLink : public GlContextFixture {
protected:
    void SetUp() override {
        GlContextFixture::SetUp();
        // The layout must hold all three attributes before any link can bind them. A failed ASSERT
        // here aborts the test body.
        ASSERT_EQ(layout_.set(3, kSpriteLayout), zund::kResultSuccess);
    }

    zund::Result link(Program& program) {
        return linkProgram(program, layout_, shaderPath("sprite.vsh").c_str(),
                           shaderPath("sprite.fsh").c_str(), cachePath().c_str());
    }
    // The cache lives in the fixture's temporary directory, so its presence or absence reflects
    // only what this test's links did.
    std::string cachePath() const { return temporary_ + "/sprite-program.bin"; }

    VertexLayout layout_;
};

} // namespace

TEST_F(ProgramLink, MesaListsAProgramBinaryFormat) {
    // The cache tests below need a driver that keeps program binaries (Mesa does under the ES 2.0
    // override); a driver without any would only ever link from source.
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &formats);
    EXPECT_GE(formats, 1);
}

TEST_F(ProgramLink, FirstRunLinksFromSourceAndWritesTheCacheWhichTheNextRunUses) {
    Program first;
    ASSERT_EQ(link(first), zund::kResultSuccess);
    // A non-empty vertexShader shows the program came from compiled source, and all four uniform
    // locations were found at link time.
    EXPECT_NE(first.program, kNoGlName);
    EXPECT_NE(first.vertexShader, kNoGlName); // built from source
    EXPECT_NE(first.projectionLocation, -1);
    EXPECT_NE(first.modelViewLocation, -1);
    EXPECT_NE(first.textureCoordinateScaleLocation, -1);
    EXPECT_NE(first.useAlphaTextureLocation, -1);
    // The cache file must exist and hold bytes once a source link succeeds.
    const std::string cache = ReadFile(cachePath());
    ASSERT_FALSE(cache.empty());
    first.release();

    // Without the sources only the cache can give the program.
    std::filesystem::remove(shaderPath("sprite.vsh"));
    std::filesystem::remove(shaderPath("sprite.fsh"));
    // With both sources removed, success can only come from the cache. vertexShader then stays
    // kNoGlName, and the loaded program is made current.
    Program second;
    ASSERT_EQ(link(second), zund::kResultSuccess);
    EXPECT_EQ(second.vertexShader, kNoGlName);
    EXPECT_EQ(s_currentProgram, second.program);
    EXPECT_NE(second.projectionLocation, -1);
    // The attribute locations survive the binary.
    EXPECT_EQ(glGetAttribLocation(second.program, "aTexCoord"), 1);
    EXPECT_EQ(glGetAttribLocation(second.program, "aColor"), 2);
    second.release();
    // Releasing the current program also resets the current-program record to 0.
    EXPECT_EQ(s_currentProgram, 0u);
}

TEST_F(ProgramLink, CorruptCacheFallsBackToSourceAndIsRewritten) {
    // The cache is 100 repeated bytes, which no driver binary format accepts, so the link has to
    // compile from source.
    WriteFile(cachePath(), std::string(100, '\x5a'));
    Program program;
    ASSERT_EQ(link(program), zund::kResultSuccess);
    EXPECT_NE(program.vertexShader, kNoGlName);
    const std::string rewritten = ReadFile(cachePath());
    // A rewritten cache that differs from the junk and is longer than 100 bytes shows the fallback
    // link replaced the file with a real binary.
    EXPECT_NE(rewritten, std::string(100, '\x5a'));
    EXPECT_GT(rewritten.size(), 100u);
    program.release();

    // Only the vertex source is removed, so this link succeeds only if the rewritten cache is
    // usable.
    std::filesystem::remove(shaderPath("sprite.vsh"));
    Program fromCache;
    EXPECT_EQ(link(fromCache), zund::kResultSuccess);
    fromCache.release();
}

TEST_F(ProgramLink, ShaderBinaryTheDriverCannotTakeFallsBackToSource) {
    // Mesa lists no shader-binary format: a ".bin" beside the source must not stop the compile.
    WriteFile(shaderPath("sprite.vsh.bin"), "not a driver binary");
    Program program;
    GLuint shader = kNoGlName;
    // compileShader returns the GL shader name through its last argument, and the compile status
    // confirms the name came from compiling source text.
    ASSERT_EQ(compileShader(program, GL_VERTEX_SHADER, shaderPath("sprite.vsh").c_str(), shader),
              zund::kResultSuccess);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    EXPECT_EQ(compiled, GL_TRUE);
    glDeleteShader(shader);
    // Deleting the shader must leave no GL error pending, which would otherwise leak into later
    // tests.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ProgramLink, BrokenOrMissingShadersReportTheirCodes) {
    WriteFile(shaderPath("broken.fsh"), "void main() { this is not glsl }");
    Program program;
    GLuint shader = kNoGlName;
    // A source that fails to compile gives kResultGraphicsFailure and leaves the output name at
    // kNoGlName. A file that does not exist gives kResultNotFound instead.
    EXPECT_EQ(compileShader(program, GL_FRAGMENT_SHADER, shaderPath("broken.fsh").c_str(), shader),
              kResultGraphicsFailure);
    EXPECT_EQ(shader, kNoGlName);
    EXPECT_EQ(compileShader(program, GL_FRAGMENT_SHADER, shaderPath("missing.fsh").c_str(), shader),
              zund::kResultNotFound);

    Program broken;
    // A failed link also releases the shaders that did compile, and it writes no cache file.
    EXPECT_EQ(linkProgram(broken, layout_, shaderPath("sprite.vsh").c_str(), shaderPath("broken.fsh").c_str(),
                          cachePath().c_str()),
              kResultGraphicsFailure);
    EXPECT_EQ(broken.vertexShader, kNoGlName); // released with the program's other objects
    EXPECT_FALSE(std::filesystem::exists(cachePath()));

    // Shaders that compile but do not link (a varying the vertex shader never writes).
    WriteFile(shaderPath("unlinked.fsh"), "precision mediump float; varying vec3 vMissing;\n"
                                          "void main() { gl_FragColor = vec4(vMissing, 1.0); }");
    Program unlinked;
    EXPECT_EQ(linkProgram(unlinked, layout_, shaderPath("sprite.vsh").c_str(),
                          shaderPath("unlinked.fsh").c_str(), cachePath().c_str()),
              kResultGraphicsFailure);
    dwen::gfx::Renderer renderer;
    // Binding a program whose link failed gives kResultNoProgram. Binding nullptr succeeds and
    // clears the renderer's current program.
    EXPECT_EQ(Program::bind(renderer, &unlinked), kResultNoProgram);
    EXPECT_EQ(Program::bind(renderer, nullptr), zund::kResultSuccess);
    EXPECT_EQ(renderer.currentProgram, nullptr);
    unlinked.release();
}

TEST_F(ProgramLink, UniformLocationsAreCachedAndMatricesTransposed) {
    Program program;
    ASSERT_EQ(link(program), zund::kResultSuccess);
    // Misses are cached as well: the -1 result is stored in uniformLocations, so a repeated lookup
    // of a missing name finds one entry.
    EXPECT_EQ(program.getUniformLocation("uNoSuchUniform"), -1);
    EXPECT_EQ(program.uniformLocations.count("uNoSuchUniform"), 1u);

    // Row-major in, column-major in GL: element [0][3] (a translation) lands in column 3.
    const float rowMajor[16] = {1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9, 0, 0, 0, 1};
    // Clearing the current program first shows that setUniformMatrix4 makes its own program
    // current before uploading.
    useProgram(0);
    program.setUniformMatrix4(program.projectionLocation, rowMajor);
    EXPECT_EQ(s_currentProgram, program.program);
    float stored[16] = {};
    // glGetUniformfv returns column-major order, so row 0 column 3 of the row-major input lands at
    // index 12. The translation 7, 8, 9 fills indices 12 to 14, while index 3 (row 3, column 0) is
    // 0.
    glGetUniformfv(program.program, program.projectionLocation, stored);
    EXPECT_FLOAT_EQ(stored[12], 7.0f);
    EXPECT_FLOAT_EQ(stored[13], 8.0f);
    EXPECT_FLOAT_EQ(stored[14], 9.0f);
    EXPECT_FLOAT_EQ(stored[3], 0.0f);
    program.release();
}

TEST(VertexLayout, SetChecksTheCountAndLaysOutOffsets) {
    dwen::gfx::VertexLayout layout;
    std::vector<VertexAttribute> seventeen(17, VertexAttribute{"a", 1, GL_FLOAT});
    // A count of 17 and a count of 0 are both rejected, and after both failures count is still 0.
    EXPECT_EQ(layout.set(17, seventeen.data()), kResultGraphicsFailure);
    EXPECT_EQ(layout.set(0, seventeen.data()), kResultGraphicsFailure);
    EXPECT_EQ(layout.count, 0u);

    ASSERT_EQ(layout.set(3, kSpriteLayout), zund::kResultSuccess);
    // Offsets add each attribute's byte size: 2 floats are 8 bytes, so the offsets are 0, 8 and
    // 16, and the stride is 16 + 16 = 32.
    EXPECT_EQ(layout.slots[0].offset, 0);
    EXPECT_EQ(layout.slots[1].offset, 8);
    EXPECT_EQ(layout.slots[2].offset, 16);
    EXPECT_EQ(layout.stride, 32);

    const VertexAttribute mixed[] = {{"b", 3, GL_UNSIGNED_BYTE}, {"s", 2, GL_SHORT}, {"x", 4, GL_FIXED}};
    layout.clear();
    ASSERT_EQ(layout.set(3, mixed), zund::kResultSuccess);
    // Three unsigned bytes take 3 bytes and two shorts take 4, giving offsets 3 and 7. GL_FIXED is
    // not sized by the layout, so the stride stays at 7.
    EXPECT_EQ(layout.slots[1].offset, 3);
    EXPECT_EQ(layout.slots[2].offset, 7);
    EXPECT_EQ(layout.stride, 7); // unknown types take no room
}

TEST(SamplerState, EqualStatesShareOneRecord) {
    // createSamplerStates runs with the global allocator pointed at the default one, and the
    // global is reset to null at the end.
    zund::g_globalAllocator = zund::g_defaultAllocator;
    createSamplerStates();
    SamplerState nearest{GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT, 0};
    // Interning equal states returns the same record, and a state that differs only in its S wrap
    // gets its own record. That leaves two records, and a stored record has reserved set to -1.
    SamplerState* first = internSamplerState(*s_samplerStates, nearest);
    SamplerState* again = internSamplerState(*s_samplerStates, nearest);
    SamplerState* clamped = internSamplerState(
        *s_samplerStates, SamplerState{GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_REPEAT, 0});
    EXPECT_EQ(first, again);
    EXPECT_NE(first, clamped);
    EXPECT_EQ(first->reserved, -1);
    EXPECT_EQ(s_samplerStates->size(), 2u);
    destroySamplerStates();
    // Destroying the set also resets the global pointer to null.
    EXPECT_EQ(s_samplerStates, nullptr);
    zund::g_globalAllocator = nullptr;
}
