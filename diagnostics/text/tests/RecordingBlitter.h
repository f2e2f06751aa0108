#pragma once
// A blitter for tests: it forwards every slot to a real blitter and keeps what was queued, so that any
// program's screen can be read back as text: runs of glyphs with their position and colour. It also
// notes each batch the real blitter draws (a full queue drawn early, or a flush).
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "diagnostics/text/FontBlitter.h"

namespace zund::diag::testing {

// Glyphs queued one after the other on one line, touching, in one colour.
struct TextRun {
    int x = 0;
    int y = 0;
    uint32_t rgb = 0;  // 0xRRGGBB
    std::string text;

    bool operator==(const TextRun&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TextRun& run);

inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kGreen = 0x80FF00;

class RecordingBlitter final : public FontBlitter {
public:
    struct QueuedGlyph {
        SDL_Rect source;
        SDL_Rect destination;
        uint32_t rgb;
        char code;  // the font's code whose cell the source is; '\1' for a cell of no code
    };

    explicit RecordingBlitter(FontBlitter& real) : real_(real) {}

    bool init(SDL_Renderer* renderer, int width, int height, const uint8_t* pixels) override;
    void begin() override { real_.begin(); }
    void drawGlyph(const SDL_Rect& source, const SDL_Rect& destination) override;
    void setColor(const uint8_t* rgb) override;
    void end() override { real_.end(); }
    void flush() override;
    int queued() const override { return real_.queued(); }

    const std::vector<QueuedGlyph>& glyphs() const { return glyphs_; }
    std::vector<TextRun> runs() const;
    // The glyph count of each batch the real blitter drew, in order.
    const std::vector<int>& batches() const { return batches_; }
    // Forgets the glyphs and batches seen so far (the colour stays).
    void clear();

private:
    FontBlitter& real_;
    uint32_t rgb_ = kWhite;
    std::vector<QueuedGlyph> glyphs_;
    std::vector<int> batches_;
};

} // namespace zund::diag::testing
