#pragma once

#include "base/Result.h"
#include "engine/resources/text/FontResource.h"
#include "engine/scene/Containers.h"

#include <cstdint>

namespace dwen {

// Layout flags (the script constants).
enum TextLayoutFlags : std::uint32_t {
    TEXTLAYOUT_HLEFT = 0,
    TEXTLAYOUT_HCENTER = 2,
    TEXTLAYOUT_HRIGHT = 4,
    TEXTLAYOUT_VTOP = 0,
    TEXTLAYOUT_VBASELINE = 16,
    TEXTLAYOUT_VCENTER = 32,
    TEXTLAYOUT_VBOTTOM = 64,
    TEXTLAYOUT_ALIGNLEFT = 128,
    TEXTLAYOUT_ALIGNCENTER = 256,
    TEXTLAYOUT_ALIGNRIGHT = 512,
    TEXTLAYOUT_ALIGNJUSTIFY = 1024,
    TEXTLAYOUT_MONOSPACED = 2048,
};

inline constexpr std::int32_t kInfiniteWrapWidth = -1;
// The character a label puts where an inline image goes.
inline constexpr std::uint32_t kInlineImageCharacter = 0xFFFF;

// An image placed in the text like a glyph (its metrics in the glyph's fields), and what the label
// draws there.
struct InlineImage {
    Glyph metrics;
    const void* image = nullptr;
};

struct TextLayoutEntry {
    const Glyph* glyph = nullptr; // the glyph, or the inline image's metrics
    std::int32_t inlineImage = -1;
    std::int32_t x = 0;
    std::int32_t y = 0; // bottom of the box, y pointing up
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct TextLayoutWord {
    std::int32_t spaces = 0;
    std::uint32_t firstEntry = 0;
    std::uint32_t endEntry = 0;
    bool endsLine = false;
};

struct TextLayoutLine {
    std::uint32_t firstWord = 0;
    std::uint32_t endWord = 0;
    std::uint32_t firstEntry = 0;
    std::uint32_t endEntry = 0;
    std::int32_t width = 0;
};

// Turns a text and a font into positioned glyph boxes, words and lines: word wrap, alignment, anchoring,
// monospacing, spacing and inline images. Rebuilt lazily: the owner sets dirty when an input changes.
class TextLayout {
public:
    // 0x80640001 without a font (and still dirty); 0 without work when not dirty.
    zund::Result build();
    // Sets each entry's x relative to the word's start; returns the word's width.
    std::int32_t measureWord(const TextLayoutWord& word);

    // Inputs.
    String text;
    const FontDescription* font = nullptr;
    std::int32_t wrapWidth = kInfiniteWrapWidth;
    std::uint32_t flags = 0;
    std::int32_t characterSpacing = 0;
    std::int32_t lineSpacing = 0;
    Vector<InlineImage> inlineImages;
    bool dirty = true;

    // Results.
    Vector<TextLayoutEntry> entries;
    Vector<TextLayoutWord> words;
    Vector<TextLayoutLine> lines;
    std::int32_t lineCount = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;

private:
    void collectWords();
    void placeLines();
    void justify();
    void anchor();
    bool monospaced() const { return (flags & TEXTLAYOUT_MONOSPACED) != 0; }
};

} // namespace dwen
