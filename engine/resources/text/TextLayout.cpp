/*
 * Builds a layout in four passes that share the result vectors. collectWords splits the text into
 * words of glyph entries, and placeLines measures them, wraps them and gives each line its
 * position. justify spreads words across full lines, and anchor moves everything by the anchor and
 * alignment flags. collectWords rebuilds entries from scratch, so the offsets added by later
 * passes never pile up across builds.
 */
#include "engine/resources/text/TextLayout.h"

#include "engine/resources/text/Utf8.h"

#include <algorithm>

namespace dwen {

namespace {

constexpr std::uint32_t kSpace = 0x20;
constexpr std::uint32_t kNewline = 0x0A;

// The character an entry stands for, for kerning look-ups.
std::uint32_t entryCharacter(const TextLayoutEntry& entry) {
    // Inline images kern as kInlineImageCharacter, so a font can hold kerning pairs for them.
    return entry.inlineImage >= 0 ? kInlineImageCharacter : entry.glyph->id;
}

} // namespace

zund::Result TextLayout::build() {
    if (font == nullptr) {
        return kResultBadFont;
    }
    if (!dirty) {
        return zund::kResultSuccess;
    }
    collectWords();
    placeLines();
    justify();
    anchor();
    dirty = false;
    return zund::kResultSuccess;
}

// Each word is a run of leading spaces followed by a run of entries; "ab  c\nd" yields "ab" with 0
// spaces, "c" with 2 spaces that ends its line, and "d" with 0 spaces. Characters the font lacks
// add no entry, and image markers beyond the last inline image are dropped.
void TextLayout::collectWords() {
    entries.clear();
    words.clear();
    lines.clear();
    lineCount = 0;
    width = 0;
    height = 0;
    std::size_t nextImage = 0;
    const char* cursor = text.c_str();
    for (;;) {
        TextLayoutWord word;
        const char* beforeCharacter = cursor;
        std::uint32_t character = decodeUtf8(cursor);
        while (character == kSpace) {
            ++word.spaces;
            beforeCharacter = cursor;
            character = decodeUtf8(cursor);
        }
        word.firstEntry = static_cast<std::uint32_t>(entries.size());
        while (character != 0 && character != kSpace && character != kNewline) {
            if (character == kInlineImageCharacter) {
                if (nextImage < inlineImages.size()) {
                    entries.push_back({&inlineImages[nextImage].metrics, static_cast<std::int32_t>(nextImage)});
                    ++nextImage;
                }
            } else {
                const auto found = font->glyphs.find(character);
                if (found != font->glyphs.end()) {
                    entries.push_back({&found->second, -1});
                }
            }
            beforeCharacter = cursor;
            character = decodeUtf8(cursor);
        }
        word.endEntry = static_cast<std::uint32_t>(entries.size());
        word.endsLine = character == kNewline;
        words.push_back(word);
        // A text that ends in a newline still finishes with an empty word, and an empty text gives
        // one empty word.
        if (character == 0) {
            break;
        }
        // A space starts the next word's space count.
        if (character == kSpace) {
            cursor = beforeCharacter;
        }
    }
}

std::int32_t TextLayout::measureWord(const TextLayoutWord& word) {
    std::int32_t sum = 0;
    if (monospaced()) {
        const std::int32_t cell = font->widestAdvance + characterSpacing;
        for (std::uint32_t i = word.firstEntry; i < word.endEntry; ++i) {
            // Every entry takes one cell and is centred in it; with widest 10, spacing 2 and width
            // 6, the glyph sits at 3 and the next cell starts at 12.
            entries[i].x = sum + (cell - entries[i].glyph->width) / 2;
            sum += cell;
        }
        return sum;
    }
    // The first entry kerns against a space when the word follows spaces and against a newline
    // when it starts a line, so font pairs with those characters apply.
    std::uint32_t previous = word.spaces > 0 ? kSpace : kNewline;
    for (std::uint32_t i = word.firstEntry; i < word.endEntry; ++i) {
        const Glyph& glyph = *entries[i].glyph;
        const std::uint32_t character = entryCharacter(entries[i]);
        const auto pair = font->kerning.find({previous, character});
        const std::int32_t kerning = pair != font->kerning.end() ? pair->second : 0;
        entries[i].x = sum + glyph.xOffset + kerning;
        sum += kerning + glyph.xAdvance + characterSpacing;
        previous = character;
    }
    return sum;
}

void TextLayout::placeLines() {
    const bool mono = monospaced();
    const std::int32_t spaceWidth = (mono ? font->widestAdvance : font->spaceAdvance) + characterSpacing;
    const std::int32_t lineStep = font->lineHeight + lineSpacing;
    std::int32_t x = 0;
    // y is the top of the current line; it starts at 0 and falls by lineStep for each line, since
    // y points up.
    std::int32_t y = 0;
    TextLayoutLine line;
    const auto closeLine = [&](std::uint32_t wordIndex, std::uint32_t entryIndex) {
        line.endWord = wordIndex;
        line.endEntry = entryIndex;
        lines.push_back(line);
        line = TextLayoutLine{wordIndex, wordIndex, entryIndex, entryIndex, 0};
        x = 0;
        y -= lineStep;
    };
    for (std::uint32_t index = 0; index < words.size(); ++index) {
        TextLayoutWord& word = words[index];
        x += word.spaces * spaceWidth;
        std::int32_t wordWidth = 0;
        if (word.endEntry > word.firstEntry) {
            wordWidth = measureWord(word);
            const TextLayoutEntry& last = entries[word.endEntry - 1];
            // The edge is the last entry's position plus its width (widestAdvance when
            // monospaced), and the leading spaces are counted through x.
            const std::int32_t rightEdge = x + last.x + (mono ? font->widestAdvance : last.glyph->width);
            // Wrapping happens only when an earlier word is on the line, so a word that is first
            // on its line stays there even when it is wider than wrapWidth.
            const bool lineHasWord = index > line.firstWord;
            if (lineHasWord && wrapWidth != kInfiniteWrapWidth && wrapWidth < rightEdge) {
                closeLine(index, word.firstEntry);
                // A wrapped word loses its leading spaces and is measured again, because its first
                // kerning pair now uses the newline instead of the space.
                word.spaces = 0;
                wordWidth = measureWord(word);
            }
        }
        for (std::uint32_t i = word.firstEntry; i < word.endEntry; ++i) {
            TextLayoutEntry& entry = entries[i];
            entry.x += x;
            // Bottom of the box: with y 0, a y offset of 5 and height 20, the entry spans -25 to
            // -5.
            entry.y = y - entry.glyph->yOffset - entry.glyph->height;
            entry.width = entry.glyph->width;
            entry.height = entry.glyph->height;
        }
        x += wordWidth;
        line.endWord = index + 1;
        line.endEntry = word.endEntry;
        if (mono) {
            // Monospaced width is x, which includes the cells' trailing spacing and any spaces
            // already passed; otherwise it is the right edge of the line's last entry.
            line.width = x;
        } else if (line.endEntry > line.firstEntry) {
            const TextLayoutEntry& last = entries[line.endEntry - 1];
            line.width = last.x + last.width;
        }
        if (word.endsLine) {
            closeLine(index + 1, word.endEntry);
        }
    }
    // The text's last word never ends a line (the terminator follows it), so the open line holds it.
    lines.push_back(line);
    lineCount = static_cast<std::int32_t>(lines.size());
    for (const TextLayoutLine& each : lines) {
        width = std::max(width, each.width);
    }
    // Three lines of height 32 with lineSpacing 4 give 108.
    height = lineCount * lineStep;
}

void TextLayout::justify() {
    if ((flags & TEXTLAYOUT_ALIGNJUSTIFY) == 0) {
        return;
    }
    if (wrapWidth != kInfiniteWrapWidth && wrapWidth > width) {
        width = wrapWidth;
    }
    if (lines.size() < 2) {
        return;
    }
    for (std::size_t l = 0; l + 1 < lines.size(); ++l) {
        TextLayoutLine& line = lines[l];
        // Empty lines and lines closed by a newline keep their natural spacing, as does the last
        // line, which the loop bound skips.
        if (line.endWord == line.firstWord || words[line.endWord - 1].endsLine) {
            continue;
        }
        const std::int32_t gaps = static_cast<std::int32_t>(line.endWord - line.firstWord) - 1;
        if (gaps == 0) {
            continue;
        }
        // Never negative, because width is at least as large as every line's width.
        const std::int32_t extra = width - line.width;
        for (std::int32_t k = 1; k <= gaps; ++k) {
            // k * extra / gaps, rounded to nearest.
            const std::int32_t shift = (gaps + 2 * k * extra) / (2 * gaps);
            const TextLayoutWord& word = words[line.firstWord + k];
            for (std::uint32_t i = word.firstEntry; i < word.endEntry; ++i) {
                entries[i].x += shift;
            }
        }
        // This makes anchor's alignment shift zero for the justified line.
        line.width = width;
    }
}

void TextLayout::anchor() {
    xOffset = 0;
    yOffset = 0;
    if ((flags & TEXTLAYOUT_HCENTER) != 0) {
        // HCENTER takes precedence over HRIGHT, and the vertical flags are checked as centre, then
        // baseline, then bottom; when none is set, the top of the first line stays at 0.
        xOffset = -(width / 2);
    } else if ((flags & TEXTLAYOUT_HRIGHT) != 0) {
        xOffset = -width;
    }
    if ((flags & TEXTLAYOUT_VCENTER) != 0) {
        yOffset = height / 2;
    } else if ((flags & TEXTLAYOUT_VBASELINE) != 0) {
        yOffset = font->base;
    } else if ((flags & TEXTLAYOUT_VBOTTOM) != 0) {
        // Lines run downward from 0, so adding height puts the bottom of the last line at 0.
        yOffset = height;
    }
    for (const TextLayoutLine& line : lines) {
        std::int32_t shift = xOffset;
        // Alignment places each line inside width, on top of the anchor offset.
        if ((flags & TEXTLAYOUT_ALIGNCENTER) != 0) {
            shift += (width - line.width) / 2;
        } else if ((flags & TEXTLAYOUT_ALIGNRIGHT) != 0) {
            shift += width - line.width;
        }
        for (std::uint32_t i = line.firstEntry; i < line.endEntry; ++i) {
            entries[i].x += shift;
            entries[i].y += yOffset;
        }
    }
}

} // namespace dwen
