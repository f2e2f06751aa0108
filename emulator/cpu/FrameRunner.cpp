// One emulated frame: per-title pre-steps, the frame's battery-RAM write record, one run-loop
// variant up to the start of vblank, and per-title post-steps; the frame watch counts its start and end.

#include "emulator/cpu/FrameRunner.h"

#include <algorithm>
#include <cstring>

#include "emulator/cpu/FrameWatch.h"
#include "emulator/cpu/System.h"
#include "emulator/titles/TitleHookState.h"

namespace KMRD {

namespace {

// Each frame clamps interruptHoldOff into 0..255 with this bound, so a restored out-of-range count
// cannot hold interrupts off longer.
constexpr int32_t kHoldCounterMax = 255;
constexpr int kFadeDarkenFrom = 215;
constexpr int kFadeBrightenFrom = 225;
constexpr int kFadeEntry = 5;
constexpr uint16_t kWatchColour = 0x294B;
constexpr int kSavedFirst = 128;
constexpr int kRestoreFrame = 4;

// True only when every signature's four bytes (tile offsets 0, 1, 16 and 17) match the 4bpp tile
// data; false when there are no signatures or no tile data.
bool tilesMatch(const KPPU& k) {
    const TileSignature* signatures = g_frameSignatures.tiles;
    if (!signatures || !k.pTiles4bpp) return false;
    for (int i = 0; i < kTileSignatureCount; ++i) {
        const TileSignature& entry = signatures[i];
        // Keeps p[17] inside VRAM: an offset whose byte 17 would reach kVramSize fails the match
        // instead of reading past the end.
        if (uint32_t(entry.offset) + 17 >= KPPU::kVramSize) return false;
        const uint8_t* p = k.pTiles4bpp + entry.offset;
        if (p[0] != entry.bytes[0] || p[1] != entry.bytes[1] || p[16] != entry.bytes[2] || p[17] != entry.bytes[3])
            return false;
    }
    return true;
}

// Titles 4335, 4336: the colour scaling ends when the strength has counted down.
void countDownColourScaling(System& sys) {
    TitleHookState& hooks = sys.titleHooks;
    // Counts down once per frame; a strength of 1 becomes 0 here and clears the colour percent,
    // and a negative restored strength is cleared at once.
    if (hooks.t4335_strength != 0 && --hooks.t4335_strength <= 0) {
        hooks.t4335_strength = 0;
        hooks.t4335_colourPercent = 0;
    }
    if (sys.ppu.bForcedBlank) hooks.t4335_flashFlags = 0;
}

// The three CGRAM copies must stay in step: the math copy has bit 15 clear and the no-math copy
// has it set.
void setColour(KPPU& k, int entry, uint16_t raw) {
    k.aCgram[entry] = raw;
    k.aCgramMath[entry] = raw & 0x7FFF;
    k.aCgramNoMath[entry] = raw | 0x8000;
}

// Each 5-bit component one step down (a component at 0 stays 0) or up (held at 31).
uint16_t darken(uint16_t colour) {
    // Bit 15 passes through unchanged; for example 0x0421 (each component 1) darkens to 0x0000.
    uint16_t result = colour & 0x8000;
    for (int shift = 0; shift < 15; shift += 5) {
        const int c = (colour >> shift) & 31;
        result |= uint16_t((c ? c - 1 : 0) << shift);
    }
    return result;
}

uint16_t brighten(uint16_t colour) {
    uint16_t result = colour & 0x8000;
    for (int shift = 0; shift < 15; shift += 5) {
        const int c = (colour >> shift) & 31;
        result |= uint16_t(std::min(c + 1, 31) << shift);
    }
    return result;
}

bool paletteMatches(const KPPU& k) {
    const FrameSignatures& s = g_frameSignatures;
    // Both palette signatures must be present; the check covers entries starting at 33 and at 113.
    if (!s.paletteLow || !s.paletteHigh) return false;
    return std::equal(s.paletteLow, s.paletteLow + kPaletteSignatureColours, &k.aCgram[33]) &&
           std::equal(s.paletteHigh, s.paletteHigh + kPaletteSignatureColours, &k.aCgram[113]);
}

// Titles 4252-4254: the backdrop fade, the palette watch and the restore of the saved colours.
void paletteSteps(System& sys) {
    TitleHookState& hooks = sys.titleHooks;
    KPPU& k = sys.ppu;
    if (hooks.t4252_holdActive) {
        // fadeCount counts frames of the hold: from 215 entry 5 darkens one step per frame, and
        // from 225 every other entry brightens as well.
        ++hooks.fadeCount;
        if (hooks.fadeCount >= kFadeDarkenFrom) setColour(k, kFadeEntry, darken(k.aCgram[kFadeEntry]));
        if (hooks.fadeCount >= kFadeBrightenFrom) {
            for (int i = 0; i < 256; ++i)
                if (i != kFadeEntry) k.aCgram[i] = brighten(k.aCgram[i]);
            // Brightening writes aCgram alone, so each entry goes through setColour again to bring
            // the math copies in line.
            for (int i = 0; i < 256; ++i) setColour(k, i, k.aCgram[i]);
        }
    }
    // A one-shot check: it is cleared whether or not the palette matches, and the return leaves
    // the restore step untouched that frame.
    if (t4252_sceneCheck) {
        if (paletteMatches(k)) {
            std::memcpy(hooks.savedPalette, &k.aCgram[kSavedFirst], sizeof hooks.savedPalette);
            setColour(k, kFadeEntry, kWatchColour);
            t4252_backdropHeld = 1;
            hooks.t4252_holdActive = 1;
            hooks.fadeCount = 0;
            hooks.t4252_restoreStep = 0;
        }
        t4252_sceneCheck = 0;
        return;
    }
    // A restored state may hold any step: one beyond the last restores at once.
    uint16_t& step = hooks.t4252_restoreStep;
    if (step > kRestoreFrame) step = kRestoreFrame;
    // A nonzero step counts up once per frame; at 4 the saved 128 colours from entry 128 are
    // written back and the step returns to 0, which is idle.
    if (step != 0 && step < kRestoreFrame) {
        ++step;
    } else if (step == kRestoreFrame) {
        for (int i = 0; i < 128; ++i) setColour(k, kSavedFirst + i, hooks.savedPalette[i]);
        step = 0;
    }
}

bool inRange(uint16_t title, uint16_t first, uint16_t last) { return title >= first && title <= last; }

}  // namespace

void System::runFrame() {
    // The watch is bumped once before any frame work and once after it, so a reader can tell
    // whether a frame is in progress.
    g_frameWatch.fetch_add(1, std::memory_order_release);
    const uint16_t title = s_load.titleNumber;

    if (title == 4263) ppu.bTitleFixedSpritePalette = tilesMatch(ppu) ? 1 : 0;
    if (title == 4335 || title == 4336) countDownColourScaling(*this);

    interruptHoldOff = std::clamp<int32_t>(interruptHoldOff, 0, kHoldCounterMax);

    // The battery-RAM write record starts empty, so after the loop it describes this frame's
    // writes only.
    sramWritten = 0;
    sramLowest = 0xFFFF;
    sramHighest = 0;
    sramWriteCount = 0;

    if (s_load.acceleratorFitted) {
        if (inRange(title, 4252, 4254))
            runLoopTitles4252();
        else if (title == 4382)
            runLoopTitle4382();
        else if (inRange(title, 4255, 4257))
            runLoopTitles4255();
        else if (inRange(title, 4258, 4260))
            runLoopTitles4258();
        else
            runLoopKX1();
    } else if (s_load.coprocessor7F40Fitted) {
        runLoopCoprocessor7F40();
    } else {
        runLoop();
    }
    // The run loop stops with frameDone set at vblank or at a frame limit; clearing it lets the
    // next frame run.
    frameDone = 0;

    if (inRange(title, 4252, 4254)) paletteSteps(*this);
    if (title == 4292 || title == 4293) KPPU::titleColourMathFix(ppu);
    g_frameWatch.fetch_add(1, std::memory_order_release);
}

}  // namespace KMRD
