#pragma once
// The numbers the demo cartridges are made of, shared by the asset maker and the cartridge tests:
// the tests work out expected pixels and notes from the same rules the pictures and tunes are made by.

#include <array>
#include <cmath>
#include <cstdint>

namespace demo {

// A 15-bit console colour from 5-bit channels.
constexpr uint16_t colour(int red, int green, int blue) {
    return uint16_t((red & 31) | (green & 31) << 5 | (blue & 31) << 10);
}

// demo-mode1: the backdrop colour HDMA writes for picture line y.
constexpr uint16_t gradientColour(int y) { return colour(31 - (y >> 3), 4 + (y >> 4), y >> 3); }

// demo-mode1 sprites: 0 is the player (large, at rest until the D-pad moves it); 1-40 are small and
// share lines 160-167; 41-63 are large, one every 5 lines from line 16. Each frame adds its speed to x.
struct SpriteStart {
    int x, y;
    bool large;
    int palette;
    int speed;
};
constexpr SpriteStart spriteStart(int i) {
    if (i == 0) return {120, 100, true, 0, 0};
    if (i <= 40) return {(i * 6) & 255, 160, false, i & 7, 1 + i % 3};
    return {(i * 11) & 255, 16 + (i - 41) * 5, true, i & 7, 1 + (i & 3)};
}
constexpr int kSpriteCount = 64;

// Sprite colours: palette p, index k (1 fill, 2 rim, 3 shine) at CGRAM 128 + 16 p + k.
constexpr uint16_t spriteColour(int palette, int index) {
    return index == 1   ? colour(31 - 3 * palette, 8 + 3 * palette, 4 * palette)
           : index == 2 ? colour(6, 6, 10 + palette)
                        : colour(31, 31, 31);
}

// Pixel index of the 16x16 ball (sprite tiles 2, 3, 18, 19) and the 8x8 diamond (tile 0).
constexpr int ballPixel(int x, int y) {
    const int dx = 2 * x - 15, dy = 2 * y - 15;
    const int r2 = dx * dx + dy * dy;
    if (r2 > 225) return 0;
    if (r2 > 144) return 2;
    return (x >= 4 && x <= 6 && y >= 4 && y <= 6) ? 3 : 1;
}
constexpr int diamondPixel(int x, int y) {
    const int d = (x > 3 ? x - 4 : 3 - x) + (y > 3 ? y - 4 : 3 - y);
    return d <= 3 ? (d == 3 ? 2 : 1) : 0;
}

// Notes of the tunes: a sample loop of 32 samples played at pitch P sounds at P x 32000 / (4096 x 32) Hz.
constexpr int kLoopSamples = 32;
inline uint16_t pitchFor(double hz) { return uint16_t(std::lround(hz * kLoopSamples * 4096.0 / 32000.0)); }
inline double hzOfPitch(uint16_t pitch) { return pitch * 32000.0 / (4096.0 * kLoopSamples); }

// Equal-tempered frequency of a note, semitones from A4.
inline double noteHz(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// demo-mode1's held chord (C5, E5, G5 on voices 0-2) and the sound driver's timing: timer 0 at
// 8,000 / 250 = 32 ticks a second, 4 ticks a step (125 ms); key-off of every voice at step 24.
constexpr std::array<int, 3> kChordSemitones = {3, 7, 10};
constexpr int kTimerDivisor = 250;
constexpr int kMode1TicksPerStep = 4;
constexpr int kMode1Steps = 32;
constexpr int kMode1RestStep = 24;
// demo-mode7's one voice walks C5 D5 E5 F5 G5 A5 B5 C6, 8 ticks a note.
constexpr std::array<int, 8> kScaleSemitones = {3, 5, 7, 8, 10, 12, 14, 15};
constexpr int kMode7TicksPerStep = 8;

// demo-mode7: the plane's centre, where the picture's (128, 112) always lands, and the per-line
// matrix of table entry k (rotation 2 pi k / 64, zoom 1 + 0.3 sin(4 pi k / 64), perspective
// 48 / (y + 24)).
constexpr int kPlaneCentre = 512;
constexpr int kMode7Entries = 64;
constexpr int kMode7EntriesPerBank = 16;
constexpr int kMode7EntryBytes = 2 * (2 + 224 * 4 + 1);
struct Mode7Matrix {
    int16_t a, b, c, d;
};
inline Mode7Matrix mode7Matrix(int entry, int line) {
    const double angle = 2 * M_PI * entry / kMode7Entries;
    const double scale = (1 + 0.3 * std::sin(2 * angle)) * 48.0 / (line + 24);
    const auto fixed = [](double v) { return int16_t(std::lround(v * 256)); };
    return {fixed(scale * std::cos(angle)), fixed(scale * std::sin(angle)), fixed(-scale * std::sin(angle)),
            fixed(scale * std::cos(angle))};
}
// Plane byte of map cell (tx, ty) and pixel colour index (1-8) of tile t at (px, py).
constexpr uint8_t planeTile(int tx, int ty) { return uint8_t(((tx >> 2) + 3 * (ty >> 2)) & 3); }
constexpr uint8_t planeTilePixel(int tile, int px, int py) {
    return uint8_t((px == 0 || py == 0) ? 5 + tile : 1 + tile);
}
constexpr uint16_t planeColour(int index);
constexpr uint16_t planePixel(int tile, int px, int py) { return planeColour(planeTilePixel(tile, px, py)); }
constexpr uint16_t planeColour(int index) {
    constexpr uint16_t colours[9] = {colour(0, 0, 0),    colour(28, 6, 6),  colour(6, 26, 8),
                                     colour(6, 10, 28),  colour(28, 26, 6), colour(31, 31, 31),
                                     colour(20, 20, 20), colour(12, 12, 12), colour(2, 2, 2)};
    return index >= 0 && index <= 8 ? colours[index] : 0;
}

} // namespace demo
