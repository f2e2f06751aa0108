#pragma once
// A display with a real offscreen window and GL readback, and the fixture picture of the display tests.

#include <cstdint>
#include <string>
#include <vector>

#include "emulator/video/SdlDisplay.h"

namespace videotest {

constexpr int32_t kLines = 224;
constexpr int32_t kWidth = 256;

// One grey level per line (line 100 is 128, line 101 white), every 8th column white.
uint8_t fixtureGrey(int32_t line);
uint8_t fixtureValue(int32_t column, int32_t line);
std::vector<uint32_t> fixturePicture();

// Sets the geometry of a 256 x 224 picture as the main loop does for the display's options.
void setGeometry(SdlDisplay& display);

// The screen as rows from the top, RGBA, read with glReadPixels.
std::vector<uint8_t> readScreen(int32_t width = 1280, int32_t height = 720);
inline uint8_t channel(const std::vector<uint8_t>& screen, int32_t x, int32_t y, int32_t c = 0) {
    return screen[(size_t(y) * 1280 + size_t(x)) * 4 + size_t(c)];
}
void writePng(const std::string& path, const std::vector<uint8_t>& screen, int32_t width = 1280,
              int32_t height = 720);

} // namespace videotest
