// fontbake: a TrueType font at one pixel height -> the engine's font file (bitmap-font description with
// glyphs and kerning, plus one page of premultiplied white coverage as a PNG).
//   fontbake <font.ttf> <pixel height> <output.font>
#include "tools/fontbake/FontFileWriter.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The page width is fixed, and its height doubles from 64 until the glyphs fit or this limit is
// passed.
constexpr int kPageWidth = 512;
constexpr int kMaxPageHeight = 2048;
// One pixel between glyphs, so that filtering never reaches a neighbour.
constexpr int kPadding = 1;

// Gives printable ASCII 32-126 and 160-255, 95 + 96 = 191 code points, before filtering by what
// the font holds.
std::vector<int> codePoints() {
    std::vector<int> points;
    for (int c = 32; c <= 126; ++c) {
        points.push_back(c);
    }
    for (int c = 160; c <= 255; ++c) {
        points.push_back(c);
    }
    return points;
}

// Prints message and detail joined, and returns the exit status 1.
int fail(const char* message, const char* detail) {
    std::fprintf(stderr, "fontbake: %s%s\n", message, detail);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return fail("usage: fontbake <font.ttf> <pixel height> <output.font>", "");
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Text that is not a number gives 0. The negated range test below turns that away, along with
    // NaN.
    const float pixelHeight = std::strtof(argv[2], nullptr);
    if (ttf.empty()) {
        return fail("cannot read ", argv[1]);
    }
    if (!(pixelHeight >= 4.0f && pixelHeight <= 256.0f)) {
        return fail("pixel height must be 4 to 256, not ", argv[2]);
    }
    stbtt_fontinfo font;
    if (stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)) == 0) {
        return fail("not a TrueType font: ", argv[1]);
    }
    // Scales so that ascent minus descent spans pixelHeight.
    const float scale = stbtt_ScaleForPixelHeight(&font, pixelHeight);
    int ascent = 0;
    int descent = 0;
    int lineGap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &lineGap);
    // Baseline is the rounded distance from the line top to the baseline in pixels. Line height
    // adds the rounded descent and line gap.
    const int baseline = static_cast<int>(std::lround(ascent * scale));
    const int lineHeight = static_cast<int>(std::lround((ascent - descent + lineGap) * scale));

    std::vector<int> points;
    for (const int c : codePoints()) {
        // Space is kept even when the font maps it to no glyph, so it still gets a record and an
        // advance.
        if (c == 32 || stbtt_FindGlyphIndex(&font, c) != 0) {
            points.push_back(c);
        }
    }
    std::vector<fontbake::CharRecord> records(points.size());
    std::vector<stbrp_rect> rects(points.size());
    // Holds x0, y0, x1, y1 for each point, four ints apiece, relative to the baseline with y
    // growing down.
    std::vector<int> boxes(points.size() * 4);
    for (std::size_t i = 0; i < points.size(); ++i) {
        int advance = 0;
        int bearing = 0;
        stbtt_GetCodepointHMetrics(&font, points[i], &advance, &bearing);
        int* box = &boxes[i * 4];
        stbtt_GetCodepointBitmapBox(&font, points[i], scale, scale, &box[0], &box[1], &box[2], &box[3]);
        records[i].id = static_cast<std::uint32_t>(points[i]);
        records[i].width = static_cast<std::uint16_t>(box[2] - box[0]);
        records[i].height = static_cast<std::uint16_t>(box[3] - box[1]);
        records[i].xOffset = static_cast<std::int16_t>(box[0]);
        // y0 is negative above the baseline, so with baseline 12 and y0 -9 the glyph's top sits 3
        // pixels below the line top.
        records[i].yOffset = static_cast<std::int16_t>(baseline + box[1]);
        records[i].xAdvance = static_cast<std::int16_t>(std::lround(advance * scale));
        rects[i].id = static_cast<int>(i);
        // Adding the padding to each rectangle keeps packed neighbours a pixel apart. A space with
        // an empty box becomes a 1 x 1 rectangle.
        rects[i].w = records[i].width + kPadding;
        rects[i].h = records[i].height + kPadding;
    }

    int pageHeight = 64;
    // One node per column of page width. The same nodes are reused each time the context is reset.
    std::vector<stbrp_node> nodes(kPageWidth);
    for (;; pageHeight *= 2) {
        if (pageHeight > kMaxPageHeight) {
            return fail("the glyphs do not fit one page at this size: ", argv[2]);
        }
        stbrp_context context;
        // Every attempt starts a fresh context, so each height repacks all rectangles from
        // scratch.
        stbrp_init_target(&context, kPageWidth, pageHeight, nodes.data(), static_cast<int>(nodes.size()));
        // A nonzero result means every rectangle was placed, and rect.x and rect.y then hold the
        // positions.
        if (stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size())) != 0) {
            break;
        }
    }
    // A zero-filled page with one coverage byte per pixel. The padding rows and columns stay 0.
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(kPageWidth) * pageHeight, 0);
    for (const stbrp_rect& rect : rects) {
        fontbake::CharRecord& record = records[static_cast<std::size_t>(rect.id)];
        record.x = static_cast<std::uint16_t>(rect.x);
        record.y = static_cast<std::uint16_t>(rect.y);
        if (record.width > 0 && record.height > 0) {
            // Renders straight into the page at the packed corner, with the page width as the row
            // stride.
            stbtt_MakeCodepointBitmap(&font, &coverage[static_cast<std::size_t>(rect.y) * kPageWidth + rect.x],
                                      record.width, record.height, kPageWidth, scale, scale,
                                      static_cast<int>(record.id));
        }
    }

    std::vector<fontbake::KerningRecord> kerning;
    for (const int first : points) {
        for (const int second : points) {
            // All ordered pairs are queried, 191 x 191 = 36,481 at most. Only pairs that are
            // nonzero after scaling and rounding to pixels are kept.
            const long amount = std::lround(stbtt_GetCodepointKernAdvance(&font, first, second) * scale);
            if (amount != 0) {
                kerning.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(second),
                                   static_cast<std::int16_t>(amount)});
            }
        }
    }

    // The blocks go out in the order common, chars, kerning.
    fontbake::DescriptionWriter description;
    description.common(static_cast<std::uint16_t>(lineHeight), static_cast<std::uint16_t>(baseline));
    description.chars(records);
    description.kerning(kerning);
    const fontbake::Bytes file =
        fontbake::fontFile(description.bytes(), fontbake::whitePng(coverage, kPageWidth, pageHeight));
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // A failed open or a failed write both leave the stream failed, so this one check catches
    // either.
    if (!out) {
        return fail("cannot write ", argv[3]);
    }
    return 0;
}
