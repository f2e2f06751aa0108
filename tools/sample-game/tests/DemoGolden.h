#pragma once
// Golden hashes of the demo cartridges' pictures after 240 frames from power-on (PNGs looked at:
// demo-mode1 shows the brick band, the windowed checker, the ball sprites, the sprite row cut by
// the per-line limit, the gradient and the text line; demo-mode7 the turned floor of coloured squares).

#include <cstdint>

namespace demo_test {

constexpr int kGoldenFrames = 240;
constexpr uint64_t kMode1Golden = 0xdfc57a9da0c712c5ull;
constexpr uint64_t kMode7Golden = 0x7019e6467113cf53ull;

} // namespace demo_test
