/*
 * Builds the fixture picture, sets a display's source rectangle and centred viewport for a 256 x
 * 224 picture, and reads the GL screen back as top-down RGBA rows that can be saved as a PNG.
 * fixturePicture packs fixtureValue into opaque grey pixels, setGeometry derives the viewport from
 * the display's filter, pixelPerfect and screen size, and readScreen is followed by channel or
 * writePng on the rows it returns.
 */
#include "emulator/video/tests/DisplayTestSupport.h"

#include <GLES2/gl2.h>
#include <stb_image_write.h>

#include <cstring>

namespace videotest {

uint8_t fixtureGrey(int32_t line) {
    if (line == 100) return 128;
    if (line == 101) return 255;
    return uint8_t(20 + (line * 61) % 200);
}

uint8_t fixtureValue(int32_t column, int32_t line) {
    return column % 8 == 0 ? 255 : fixtureGrey(line);
}

std::vector<uint32_t> fixturePicture() {
    // 256 rows are allocated but only the first kLines (224) are filled, so rows 224 to 255 stay
    // 0.
    std::vector<uint32_t> picture(size_t(kWidth) * 256, 0);
    for (int32_t y = 0; y < kLines; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t g = fixtureValue(x, y);
            // The grey goes into all three colour bytes, with alpha 0xFF.
            picture[size_t(y) * kWidth + size_t(x)] = g | g << 8 | g << 16 | 0xFF000000u;
        }
    return picture;
}

void setGeometry(SdlDisplay& display) {
    // Filters 0 to 2 get an integer 3x height of 672; other filters fill the screen height.
    const int32_t h = display.filter <= 2 ? 3 * kLines : display.screenHeight;
    // At h = 672, pixel perfect gives 672 * 256 / 224 = 768, and the corrected aspect gives
    // 44040192 / 50176 = 877 after truncation. On a 1280 x 720 screen the 877-wide view starts at
    // (201, 24).
    const int32_t w = display.pixelPerfect ? h * kWidth / kLines : h * 256 * kWidth / (kLines * kLines);
    const int32_t source[4] = {0, 0, kWidth, kLines};
    const int32_t view[4] = {(display.screenWidth - w) / 2, (display.screenHeight - h) / 2, w, h};
    std::memcpy(display.sourceRect, source, sizeof source);
    std::memcpy(display.viewport, view, sizeof view);
}

std::vector<uint8_t> readScreen(int32_t width, int32_t height) {
    std::vector<uint8_t> bottomUp(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL returns rows from the bottom of the screen up.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> screen(bottomUp.size());
    const size_t row = size_t(width) * 4;
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&screen[size_t(y) * row], &bottomUp[size_t(height - 1 - y) * row], row);
    return screen;
}

// stb's result is discarded, so a failed write goes unreported.
void writePng(const std::string& path, const std::vector<uint8_t>& screen, int32_t width, int32_t height) {
    (void)stbi_write_png(path.c_str(), width, height, 4, screen.data(), width * 4);
}

} // namespace videotest
