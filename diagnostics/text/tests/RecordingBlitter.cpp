/*
 * Wraps a real blitter: each call goes through to it, and on the way each queued glyph is recorded
 * with the current colour and the font code of its source cell, together with the size of each
 * batch the real blitter draws. A batch is seen by comparing the real queue's count before and
 * after drawGlyph or flush. runs() then joins the recorded glyphs into TextRuns that tests
 * compare, and clear() forgets glyphs and batches but keeps the colour.
 */
#include "diagnostics/text/tests/RecordingBlitter.h"

#include <cstdio>

#include "diagnostics/text/Font.h"

namespace zund::diag::testing {

std::ostream& operator<<(std::ostream& out, const TextRun& run) {
    char colour[8];
    // Six hex digits with leading zeros, so 0x80FF00 prints as #80ff00.
    std::snprintf(colour, sizeof colour, "%06x", unsigned(run.rgb));
    return out << "(" << run.x << ", " << run.y << ") #" << colour << " \"" << run.text << "\"";
}

namespace {

// Matches all four fields of the cell against each code in ascending order, skipping control codes
// (width -1) and codes with no glyph (width 0), so a shared cell maps to its lowest code; no match
// gives '\1'.
char codeOfCell(const SDL_Rect& source) {
    for (int code = 0; code < kFontGlyphCount; ++code) {
        const Glyph& g = kFontGlyphs[code];
        if (g.w > 0 && g.x == source.x && g.y == source.y && g.w == source.w && g.h == source.h) return char(code);
    }
    return '\1';
}

} // namespace

bool RecordingBlitter::init(SDL_Renderer* renderer, int width, int height, const uint8_t* pixels) {
    return real_.init(renderer, width, height, pixels);
}

void RecordingBlitter::drawGlyph(const SDL_Rect& source, const SDL_Rect& destination) {
    const int before = real_.queued();
    real_.drawGlyph(source, destination);
    // If the count did not grow, the real blitter drew its full queue before taking this glyph,
    // and the glyphs queued before it are recorded as one batch.
    if (real_.queued() <= before) batches_.push_back(before);  // the full queue went out first
    glyphs_.push_back({source, destination, rgb_, codeOfCell(source)});
}

void RecordingBlitter::setColor(const uint8_t* rgb) {
    // Packs the three bytes as 0xRRGGBB: 128,255,0 becomes 0x80FF00.
    rgb_ = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    real_.setColor(rgb);
}

void RecordingBlitter::flush() {
    const int pending = real_.queued();
    real_.flush();
    // A flush with nothing queued records no batch.
    if (pending > 0) batches_.push_back(pending);
}

std::vector<TextRun> RecordingBlitter::runs() const {
    std::vector<TextRun> runs;
    const QueuedGlyph* previous = nullptr;
    for (const QueuedGlyph& glyph : glyphs_) {
        // A glyph continues the run when it sits on the same line, starts exactly where the
        // previous one ended and has the same colour; after a tab the gap starts a new run.
        const bool continues = previous != nullptr && glyph.destination.y == previous->destination.y &&
                               glyph.destination.x == previous->destination.x + previous->destination.w &&
                               glyph.rgb == previous->rgb;
        if (!continues) runs.push_back({glyph.destination.x, glyph.destination.y, glyph.rgb, {}});
        runs.back().text += glyph.code;
        // Points into glyphs_, which does not change during the loop.
        previous = &glyph;
    }
    return runs;
}

void RecordingBlitter::clear() {
    glyphs_.clear();
    batches_.clear();
}

} // namespace zund::diag::testing
