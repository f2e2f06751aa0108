// The same text through both blitters gives the same pixels: the SDL renderer's colour-modulated copies
// and the GL blitter's textured quads agree, each channel within 1.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "diagnostics/text/FontBlitterGL.h"
#include "diagnostics/text/FontBlitterSDL.h"
#include "diagnostics/text/TextWriter.h"
#include "diagnostics/text/tests/HeadlessWindow.h"

namespace zund::diag::testing {
namespace {

// The size both screens are made at; each readPixels then returns 400 × 96 × 3 = 115200 bytes, so
// the two buffers cover the same grid of pixels and compare index by index.
constexpr int kScreenWidth = 400;
constexpr int kScreenHeight = 96;

// White, green and red lines over the programs' dark grey, with a glyph-less code and a cut-off tail.
void printSample(TextWriter& writer, FontBlitter& blitter) {
    // Each colour is three bytes, red first; green here is 0x80FF00, the same value as kGreen used
    // by the recording blitter's tests.
    const uint8_t white[3] = {255, 255, 255}, green[3] = {128, 255, 0}, red[3] = {255, 0, 0};
    // The cursor is reset so that both screens start the text at the top-left corner, whatever the
    // writer held before.
    writer.cursorX = 0;
    writer.cursorY = 0;
    blitter.setColor(white);
    writer.print("Frame rendering: %.1fms\t%02d\n", 16.7, 7);
    blitter.setColor(green);
    writer.print("-> Yes {K|k} @#&\n");
    blitter.setColor(red);
    writer.print("No ~ %s", "the tail runs past the right edge of the window and is cut");
    // The flush draws what is still queued; without it the last glyphs would be missing from the
    // pixels read back next.
    blitter.flush();
}

TEST(FontBlitters, SdlAndGlDrawTheSamePixels) {
    std::vector<uint8_t> sdlPixels;
    {
        // Each screen lives in its own block, so its window, renderer or context and the SDL video
        // subsystem are gone before the other kind is made.
        HeadlessWindow screen(WindowKind::renderer, kScreenWidth, kScreenHeight);
        ASSERT_EQ(screen.error(), "");
        FontBlitterSDL blitter;
        TextWriter writer(&blitter);
        ASSERT_TRUE(writer.setup(screen.renderer, kScreenWidth, kScreenHeight));
        // The renderer is cleared to 32,32,32, the grey the GL screen clears to below, so that
        // unlit pixels agree and count as not inked.
        SDL_SetRenderDrawColor(screen.renderer, 32, 32, 32, 255);
        SDL_RenderClear(screen.renderer);
        printSample(writer, blitter);
        sdlPixels = screen.readPixels();
    }
    std::vector<uint8_t> glPixels;
    {
        HeadlessWindow screen(WindowKind::gl, kScreenWidth, kScreenHeight);
        ASSERT_EQ(screen.error(), "");
        FontBlitterGL blitter;
        TextWriter writer(&blitter);
        // On the GL path the blitter gets the screen size and builds its program before setup, and
        // setup is given no renderer.
        blitter.setScreenSize(kScreenWidth, kScreenHeight);
        ASSERT_TRUE(blitter.buildProgram());
        ASSERT_TRUE(writer.setup(nullptr, kScreenWidth, kScreenHeight));
        glViewport(0, 0, kScreenWidth, kScreenHeight);
        glClearColor(32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        printSample(writer, blitter);
        glPixels = screen.readPixels();
        // The blitter's GL objects are released while its context still exists, before the block's
        // end destroys the window.
        blitter.release();
    }
    ASSERT_EQ(sdlPixels.size(), glPixels.size());
    int inked = 0, differing = 0;
    std::string firstDifference;
    for (std::size_t i = 0; i < sdlPixels.size(); ++i) {
        // Counts channels, not pixels, that differ from the background grey; a channel inside a
        // glyph that happens to be 32 is not counted.
        inked += sdlPixels[i] != 32;
        // Each channel may differ by 1 between the two paths; one more fails the pixel.
        if (std::abs(int(sdlPixels[i]) - int(glPixels[i])) > 1) {
            if (differing++ == 0) {
                // Every three bytes make a pixel: for example i = 1205 gives pixel 401, that is x
                // 1, y 1, channel 2.
                const std::size_t pixel = i / 3;
                firstDifference = "x " + std::to_string(pixel % kScreenWidth) + " y " +
                                  std::to_string(pixel / kScreenWidth) + " channel " + std::to_string(i % 3) +
                                  ": SDL " + std::to_string(sdlPixels[i]) + ", GL " + std::to_string(glPixels[i]);
            }
        }
    }
    // More than 3000 inked channels guards against two blank screens passing the comparison.
    EXPECT_GT(inked, 3000) << "the text should cover a good part of the window";
    EXPECT_EQ(differing, 0) << "first at " << firstDifference;
}

} // namespace
} // namespace zund::diag::testing
