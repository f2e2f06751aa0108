// The per-line sprite lists with the console's limits: 32 sprites and 34 tile columns per line.
// Rebuilt at the frame start (and on leaving forced blank) when OAM or the sizes changed.
#include <algorithm>
#include <cstring>

#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/PpuInternal.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD {

namespace {

constexpr int kListedLines = 239;
constexpr int kSpritesPerLine = 32;
constexpr int kTilesPerLine = 34;

// Title 4427 keeps every listed sprite while OBSEL is 0x82 and its work-RAM byte $0A00 is 5.
bool keepsTimeOverSprites(const KPPU& k) {
    if (nTitleNumber != 4427) return false;
    const KPPU::SpriteUnit& u = k.sprites;
    return (u.nObjSelSize | u.nObjSelLow) == 0x82 && ppu::workRamByte(k, 0x0A00) == 5;
}

} // namespace

void KPPU::buildSpriteLines(KPPU& k, int lines) {
    SpriteUnit& u = k.sprites;
    lines = std::clamp(lines, 0, kListedLines);
    std::memset(u.aLineSpriteCount, 0, sizeof u.aLineSpriteCount);
    std::memset(u.aLineDropCount, 0, sizeof u.aLineDropCount);
    int tiles[kListedLines] = {};
    int rangeOver = 0x7FFF, timeOver = 0x7FFF;

    const auto list = [&](int line, int sprite, int columns) {
        uint8_t& count = u.aLineSpriteCount[line];
        if (count == kSpritesPerLine) {
            rangeOver = std::min(rangeOver, line);
            return;
        }
        u.aLineSprites[line][count++] = static_cast<uint8_t>(sprite);
        tiles[line] += columns;
        if (tiles[line] > kTilesPerLine) timeOver = std::min(timeOver, line);
    };

    for (int n = 0; n < 128; ++n) {
        const int i = (u.nFirstSprite + n) & 127;
        const SpriteRecord& s = u.aSprite[i];
        if (s.nVisibleColumns == 0) continue;
        const int end = s.nY + s.nHeight;
        for (int line = s.nY; line < std::min(end, lines); ++line) list(line, i, s.nVisibleColumns);
        // A sprite reaching past line 255 continues at the top.
        if (end > 256)
            for (int line = 0; line < std::min(end & 0xFF, lines); ++line) list(line, i, s.nVisibleColumns);
    }
    u.nRangeOverLine = static_cast<uint16_t>(rangeOver);
    u.nTimeOverLine = static_cast<uint16_t>(timeOver);
    if (keepsTimeOverSprites(k)) return;

    for (int line = timeOver; line < lines; ++line) {
        int remaining = tiles[line], dropped = 0;
        while (remaining > kTilesPerLine) remaining -= u.aSprite[u.aLineSprites[line][dropped++]].nVisibleColumns;
        u.aLineDropCount[line] = static_cast<uint8_t>(dropped);
    }
}

} // namespace KMRD
