// TextLayout::build of a 1,000-character paragraph wrapped at 300 units, with kerning; the goal is at
// most 100 us per build.
#include "engine/resources/text/TextLayout.h"

#include "base/Allocator.h"

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <string>

// The inner block makes the font and the layout go out of scope before the global allocator is
// reset to nullptr.
static void BM_TextLayoutParagraph(benchmark::State& state) {
    zund::g_globalAllocator = zund::g_defaultAllocator;
    {
        dwen::FontDescription font;
        for (std::uint32_t c = 33; c < 127; ++c) {
            // Printable glyphs 33 to 126 have advances of 11 to 13 (13 is widestAdvance). Every
            // character kerns -1 against the next code.
            font.glyphs[c] = dwen::Glyph{c, 1, 4, static_cast<std::int32_t>(9 + c % 4), 16, static_cast<std::int32_t>(11 + c % 3)};
            font.kerning[{c, c + 1}] = -1;
        }
        font.glyphs[32] = dwen::Glyph{32, 0, 0, 0, 0, 6};
        font.spaceAdvance = 6;
        font.lineHeight = 24;
        font.base = 19;
        font.widestAdvance = 13;
        const std::string words[] = {"The", "quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog,", "again!"};
        std::string text;
        // The ten words repeat, then the text is cut to exactly 1,000 characters, which may cut
        // the last word short.
        for (std::size_t i = 0; text.size() < 1000; ++i) {
            text += words[i % 10];
            text += ' ';
        }
        text.resize(1000);
        dwen::TextLayout layout;
        layout.font = &font;
        layout.text = text.c_str();
        layout.wrapWidth = 300;
        layout.flags = dwen::TEXTLAYOUT_HCENTER | dwen::TEXTLAYOUT_ALIGNJUSTIFY;
        benchgoal::atMost(state, "us", 100);
        for (auto _ : state) {
            // Setting dirty on each pass makes build lay the text out again.
            layout.dirty = true;
            benchmark::DoNotOptimize(layout.build());
        }
        // The line count from the last build.
        state.counters["lines"] = layout.lineCount;
    }
    zund::g_globalAllocator = nullptr;
}
BENCHMARK(BM_TextLayoutParagraph)->Unit(benchmark::kMicrosecond);
