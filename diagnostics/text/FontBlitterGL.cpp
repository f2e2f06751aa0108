/*
 * Draws glyphs as textured, colour-modulated quads through a GLES2 program. `drawGlyph` converts
 * each glyph's pixel rectangles to clip-space and atlas coordinates and appends 6 vertices to
 * three parallel arrays: positions, UVs and colours. `flush` binds the atlas texture and arrays
 * and issues one `glDrawArrays` for the whole queue. The owner must call `setScreenSize` and
 * `buildProgram`, then `init` to upload the atlas, before any glyph is drawn. `release` frees the
 * GL objects and empties the arrays; it sets capacity to zero, which turns later `drawGlyph` calls
 * into no-ops.
 */
#include "diagnostics/text/FontBlitterGL.h"

#include "diagnostics/include/test-gl/CheckGl.h"

namespace zund::diag {
namespace {

const char* const kTextVertexShader = R"(
attribute vec2 a_vertex;
attribute vec2 a_uv;
attribute vec3 a_rgb;
varying vec2 v_uv;
varying vec4 v_modulation;
void main() {
    gl_Position = vec4(a_vertex, 0.0, 1.0);
    v_uv = a_uv;
    v_modulation = vec4(a_rgb, 1.0);
}
)";

const char* const kTextFragmentShader = R"(
precision mediump float;
uniform sampler2D u_tx;
varying vec2 v_uv;
varying vec4 v_modulation;
void main() {
    gl_FragColor = texture2D(u_tx, v_uv) * v_modulation;
}
)";

constexpr const char* kTextAttributes[] = {"a_vertex", "a_uv", "a_rgb"};
constexpr const char* kTextUniforms[] = {"u_tx"};

} // namespace

// Each array has room for exactly `kGlyphQueueCapacity` quads: 12 floats per quad for positions
// and UVs, 18 for colours.
FontBlitterGL::FontBlitterGL()
    : positions_(std::size_t(kGlyphQueueCapacity) * 12),
      colors_(std::size_t(kGlyphQueueCapacity) * 18),
      uvs_(std::size_t(kGlyphQueueCapacity) * 12),
      capacity_(kGlyphQueueCapacity) {}

// A texture or a built program means `release` has not yet run, so teardown happens here.
FontBlitterGL::~FontBlitterGL() {
    if (texture_ != 0 || program_.program != 0) release();
}

void FontBlitterGL::setScreenSize(int width, int height) {
    screenWidth_ = width;
    screenHeight_ = height;
}

bool FontBlitterGL::buildProgram() {
    return program_.build(kTextVertexShader, kTextFragmentShader, 3, kTextAttributes, 1, kTextUniforms);
}

bool FontBlitterGL::init(SDL_Renderer*, int width, int height, const uint8_t* pixels) {
    atlasWidth_ = width;
    atlasHeight_ = height;
    glGenTextures(1, &texture_);
    checkGl(__LINE__, kTestGlSource);
    glBindTexture(GL_TEXTURE_2D, texture_);
    checkGl(__LINE__, kTestGlSource);
    // Texture allocation and upload are not checked beyond `checkGl`, so this always returns true.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    checkGl(__LINE__, kTestGlSource);
    // Nearest filtering keeps glyph pixels sharp when quads map one atlas pixel to one screen
    // pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    checkGl(__LINE__, kTestGlSource);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    checkGl(__LINE__, kTestGlSource);
    return true;
}

void FontBlitterGL::drawGlyph(const SDL_Rect& source, const SDL_Rect& destination) {
    if (capacity_ == 0) return;  // released
    // A full queue is drawn first, so printing never needs to grow the arrays.
    if (count_ == capacity_) flush();
    const float width = float(screenWidth_), height = float(screenHeight_);
    const float atlasWidth = float(atlasWidth_), atlasHeight = float(atlasHeight_);
    // Pixel positions map to clip space with y flipped. On a 1280 x 720 screen, a glyph at (0, 42)
    // of size 11 x 21 gives x0 = -1, x1 ≈ -0.983, y0 ≈ 0.883 and y1 ≈ 0.825.
    const float x0 = 2.0f * float(destination.x) / width - 1.0f;
    const float y0 = 1.0f - 2.0f * float(destination.y) / height;
    const float x1 = x0 + 2.0f * float(destination.w) / width;
    const float y1 = y0 - 2.0f * float(destination.h) / height;
    // Atlas pixels become 0..1 texture coordinates; for the 256-pixel atlas, a source x of 128
    // gives s0 = 0.5.
    const float s0 = float(source.x) / atlasWidth;
    const float t0 = float(source.y) / atlasHeight;
    const float s1 = s0 + float(source.w) / atlasWidth;
    const float t1 = t0 + float(source.h) / atlasHeight;
    // Two triangles: (x0,y0) (x0,y1) (x1,y0) and (x0,y1) (x1,y1) (x1,y0).
    const float quadPositions[12] = {x0, y0, x0, y1, x1, y0, x0, y1, x1, y1, x1, y0};
    const float quadUvs[12] = {s0, t0, s0, t1, s1, t0, s0, t1, s1, t1, s1, t0};
    // Each glyph owns slot `count_` in all three arrays, so the vertex order stays in step across
    // them.
    float* positions = &positions_[std::size_t(count_) * 12];
    float* uvs = &uvs_[std::size_t(count_) * 12];
    float* colors = &colors_[std::size_t(count_) * 18];
    for (int i = 0; i < 12; ++i) {
        positions[i] = quadPositions[i];
        uvs[i] = quadUvs[i];
    }
    // The colour is copied into all six vertices at queue time, so a `setColor` between glyphs in
    // one batch still colours each glyph on its own.
    for (int vertex = 0; vertex < 6; ++vertex) {
        for (int channel = 0; channel < 3; ++channel) colors[vertex * 3 + channel] = color_[channel];
    }
    ++count_;
}

void FontBlitterGL::setColor(const uint8_t* rgb) {
    for (int channel = 0; channel < 3; ++channel) color_[channel] = float(rgb[channel]) / 255.0f;
}

void FontBlitterGL::flush() {
    program_.beginDraw();
    glDisable(GL_CULL_FACE);
    checkGl(__LINE__, kTestGlSource);
    glEnable(GL_BLEND);
    checkGl(__LINE__, kTestGlSource);
    // Colour is alpha-blended over what is below, while destination alpha accumulates coverage.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    checkGl(__LINE__, kTestGlSource);
    glActiveTexture(GL_TEXTURE0);
    checkGl(__LINE__, kTestGlSource);
    glBindTexture(GL_TEXTURE_2D, texture_);
    checkGl(__LINE__, kTestGlSource);
    // The sampler is pointed at texture unit 0 only when the program reports its one uniform at a
    // valid location.
    if (program_.uniforms.size() == 1 && program_.uniforms[0] >= 0) {
        glUniform1i(program_.uniforms[0], 0);
        checkGl(__LINE__, kTestGlSource);
    }
    // These arrays follow the order of `kTextAttributes` (a_vertex, a_uv, a_rgb) and its component
    // counts 2, 2 and 3.
    const float* arrays[] = {positions_.data(), uvs_.data(), colors_.data()};
    const GLint sizes[] = {2, 2, 3};
    for (std::size_t attribute = 0; attribute < program_.attributes.size(); ++attribute) {
        const GLint location = program_.attributes[attribute];
        // An attribute the program lacks has location -1 and gets no pointer.
        if (location < 0) continue;
        glVertexAttribPointer(GLuint(location), sizes[attribute], GL_FLOAT, GL_FALSE, 0, arrays[attribute]);
        checkGl(__LINE__, kTestGlSource);
    }
    // Six vertices per queued glyph; with an empty queue this draws nothing.
    glDrawArrays(GL_TRIANGLES, 0, 6 * count_);
    checkGl(__LINE__, kTestGlSource);
    program_.endDraw();
    count_ = 0;
}

void FontBlitterGL::release() {
    if (texture_ != 0) glDeleteTextures(1, &texture_);
    texture_ = 0;
    // Assigning empty vectors frees their storage; together with `capacity_ = 0` this stops
    // further queuing.
    positions_ = {};
    colors_ = {};
    uvs_ = {};
    count_ = 0;
    capacity_ = 0;
    program_.release();
}

} // namespace zund::diag
