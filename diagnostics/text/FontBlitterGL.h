#pragma once
// Glyphs drawn as textured quads with a GLES2 program: one draw call per queue of up to 512 glyphs.
#include <GLES2/gl2.h>
#include <vector>

#include "diagnostics/include/test-gl/GlProgram.h"
#include "diagnostics/text/FontBlitter.h"

namespace zund::diag {

class FontBlitterGL final : public FontBlitter {
public:
    FontBlitterGL();
    ~FontBlitterGL() override;
    FontBlitterGL(const FontBlitterGL&) = delete;
    FontBlitterGL& operator=(const FontBlitterGL&) = delete;

    // The display size the quads are placed in; set by the owning program before drawing.
    void setScreenSize(int width, int height);
    // The text program ("a_vertex", "a_uv", "a_rgb"; uniform "u_tx"), built by the owning program.
    bool buildProgram();

    // The renderer is not used.
    bool init(SDL_Renderer* renderer, int width, int height, const uint8_t* pixels) override;
    void begin() override {}
    void drawGlyph(const SDL_Rect& source, const SDL_Rect& destination) override;
    void setColor(const uint8_t* rgb) override;
    void end() override {}
    void flush() override;
    int queued() const override { return count_; }

    // The texture, the arrays and the text program; the owning program's teardown calls it while the GL
    // context is current.
    void release();

private:
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    GLuint texture_ = 0;
    int atlasWidth_ = 0;
    int atlasHeight_ = 0;
    GlProgram program_;
    float color_[3] = {1.0f, 1.0f, 1.0f};
    std::vector<float> positions_;  // 6 vertices x 2 floats a quad
    std::vector<float> colors_;     // 6 x 3
    std::vector<float> uvs_;        // 6 x 2
    int count_ = 0;
    int capacity_ = 0;
};

} // namespace zund::diag
