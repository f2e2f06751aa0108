// Colour rules of the CGRAM block rows that keep state or choose among formulas: the colour codes,
// the lightening, the flash softening, the palette-swap events and the dim state.
#include <algorithm>

#include "emulator/cpu/System.h"
#include "emulator/ppu/CgramRules.h"
#include "emulator/ppu/CgramTitleData.h"
#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD::ppu {

using namespace colour;
namespace cd = cgramdata;

namespace {

// These index d.pairs; A-K are its 11 slots.
enum Pair { A, B, C, D, E, F, G, H, I, J, K };

// The code chosen by the start address and the current pair of entries after the start; 0 when the
// start is not one the rule knows.
int colourCode(const BlockWork& w, const cd::ColourCode& d) {
    // Current entry 1 is the low half and entry 2 the high half, which is how the tables store
    // pairs A-K.
    const uint32_t pair = w.current(1) | uint32_t(w.current(2)) << 16;
    const auto is = [&](Pair p) { return pair == d.pairs[p]; };
    // The start is a byte address, so 64 is entry 32. Starts 96 and 352 share one set of pairs.
    switch (w.start) {
    case 64: return is(A) ? 100 : 112;
    case 96:
    case 352:
        // Pair B at these starts gives code 104 when BG1's map base is 0x8800, and 102 otherwise.
        if (is(B)) return w.ppu.layers[0].nMapBase == 0x8800 ? 104 : 102;
        return is(C) ? 103 : is(D) ? 49 : 113;
    case 128: return is(E) ? 105 : is(B) ? 103 : 114;
    case 160: return is(F) ? 68 : is(G) ? 20 : is(H) ? 98 : is(I) ? 50 : 115;
    case 192: return is(J) ? 99 : is(K) ? 21 : is(F) ? 69 : 116;
    default: return 0;
    }
}

// Averages current and new with the new colour's red and blue swapped. For example, a current red
// of 10 and a new blue of 20 give a red of 15.
uint16_t mixHalf(uint16_t cur, uint16_t nw) {
    return make((red(cur) + blue(nw)) >> 1, (green(cur) + green(nw)) >> 1, (blue(cur) + red(nw)) >> 1);
}

// Takes the current grey level plus 2, with a floor of 3, and converts it back through
// greyComponents.
uint16_t greyAtLeast3(uint16_t cur) {
    int r, g, b;
    greyComponents(std::max(greyLevel(cur) + 2.0f, 3.0f), r, g, b);
    return make(r, g, b);
}

// Codes 112-116 are colourCode's fallbacks for a known start with no matching pair, and each gives
// a fixed full-strength colour. Code 0 keeps the current colour.
uint16_t codeColour(int code, bool variant2, uint16_t cur, uint16_t nw, uint16_t set99) {
    switch (code) {
    case 20: case 49: case 97: case 100: case 101: case 103: case 104:
        return mixHalf(cur, nw);
    case 50:
        if (!variant2) return mixHalf(cur, nw);
        return make((2 * red(cur) + blue(nw)) / 3, (2 * green(cur) + green(nw)) / 3, (2 * blue(cur) + red(nw)) / 3);
    case 69:
        return variant2 ? greyAtLeast3(cur) : mixHalf(cur, nw);
    case 99:
        return variant2 ? set99 : mixHalf(cur, nw);
    case 68:
        if (variant2) return greyAtLeast3(cur);
        [[fallthrough]];
    case 21:
    case 98:
        // Red and green are three quarters current and one quarter new, while blue is averaged.
        // For example, a current red of 20 and a new blue of 8 give (60+8)>>2 = 17.
        return make((3 * red(cur) + blue(nw)) >> 2, (3 * green(cur) + green(nw)) >> 2, (blue(cur) + red(nw)) >> 1);
    case 102: {
        // The warm colour's level is at least 11. Variant 1 halves its red.
        const uint16_t warm = warmColour(std::max(greyLevel(cur) + 4.0f, 11.0f));
        return variant2 ? warm : make(red(warm) >> 1, green(warm), blue(warm));
    }
    case 105: return make(red(cur), green(cur), (3 * blue(cur) + red(nw)) >> 2);
    case 112: return make(31, 0, 0);
    case 113: return make(0, 31, 0);
    case 114: return make(0, 0, 31);
    case 115: return make(31, 0, 31);
    case 116: return make(0, 31, 31);
    default: return cur; // no code: the entry keeps its colour
    }
}

// Level 15 gives white, and levels below 11 or above 15 leave the colour as it is. Levels 11-14
// move each component toward 31 by k/256 of the gap. For example, level 12 (k = 96) takes 15 to
// 15+6 = 21.
uint16_t lighten(uint16_t c, int level) {
    static constexpr int kSteps[4] = {24, 96, 160, 208};
    if (level == 15) return 0x7FFF;
    if (level < 11 || level > 14) return c;
    const int k = kSteps[level - 11];
    const auto up = [k](int v) { return std::min(v + ((k * (31 - v)) >> 8), 31); };
    return make(up(red(c)), up(green(c)), up(blue(c)));
}

bool matchesAny(const uint16_t* colours, const std::vector<std::array<uint16_t, 14>>& sets) {
    for (const auto& set : sets)
        if (std::equal(set.begin(), set.end(), colours)) return true;
    return false;
}

// Bit 15 is ignored, so a row counts as white when all 14 entries are 0x7FFF.
bool allWhite(const BlockWork& w, int first) {
    for (int i = first; i < first + 14; ++i)
        if ((w.fresh(i) & 0x7FFF) != 0x7FFF) return false;
    return true;
}

} // namespace

void colourCodeRule(BlockWork& w, bool variant2) {
    // The title must be one of 4150-4153, since the title number indexes the table directly.
    const cd::ColourCode& d = cd::g_colourCode[nTitleNumber - 4150];
    const int code = colourCode(w, d);
    uint16_t out[16];
    for (int i = 0; i < 16; ++i) out[i] = codeColour(code, variant2, w.current(i), w.fresh(i), d.set99[i]);
    w.directWrite(out, 16);
    // directWrite leaves the address alone, so it is moved past the 16 written entries here.
    w.ppu.nCgramAddr = uint16_t(w.start + 32);
}

BlockOutcome lighteningRule(BlockWork& w, int titleIndex) {
    const cd::Lightening& d = cd::g_lightening[titleIndex];
    if (!d.present) return BlockOutcome::Store;
    KPPU& k = w.ppu;
    // While lightening is active, any listed entry whose expected colour differs from the new one
    // (0xFFFF skips the check) ends it by setting the level to 0. Otherwise every listed entry in
    // the working copy is lightened.
    if (k.nBrightenLevel != 0) {
        bool match = true;
        for (const auto& [entry, expected] : d.listed)
            if (expected != 0xFFFF && w.fresh(entry & 0xFF) != expected) {
                match = false;
                break;
            }
        if (!match) {
            k.nBrightenLevel = 0;
        } else {
            for (const auto& listed : d.listed) {
                const int entry = listed[0] & 0xFF;
                w.setColour(entry, lighten(w.colour(entry), k.nBrightenLevel));
            }
        }
    }
    // The rule takes over only when every marked entry of the working copy is 0x7F78. Otherwise
    // the block is stored as it is.
    for (uint16_t entry : d.marked)
        if (w.colour(entry & 0xFF) != 0x7F78) return BlockOutcome::Store;
    uint16_t out[256];
    for (int i = 0; i < 256; ++i) out[i] = w.colour(i);
    for (uint16_t entry : d.marked) {
        const uint16_t t = d.table[entry & 0xFF];
        const int r = red(t), g = green(t), b = blue(t);
        // Moves each table colour 88/256 toward (24, 27, 31), so a red of 0 becomes 8.
        out[entry & 0xFF] = make(r + 88 * (24 - r) / 256, std::min(g + 88 * (27 - g) / 256, 31),
                                 std::min(b + 88 * (31 - b) / 256, 31));
    }
    w.directWrite(out, 256);
    return BlockOutcome::Written;
}

BlockOutcome flashRule(BlockWork& w, int titleIndex) {
    CgramRuleState& s = g_cgramRuleState;
    // Rows that are not white are remembered in the shared state. A white row is softened to
    // halfway between the remembered colours and white when those colours are in the title's
    // group.
    const bool white1 = allWhite(w, 129), white2 = allWhite(w, 145);
    if (!white1)
        for (int i = 0; i < 14; ++i) s.aColor1P[i] = w.fresh(129 + i);
    if (!white2)
        for (int i = 0; i < 14; ++i) s.aColor2P[i] = w.fresh(145 + i);
    const cd::FlashSets& d = cd::g_flashSets[titleIndex];
    // For the other titles, group 2 is tested against row 1's colours while the writes still come
    // from row 2.
    const uint16_t* second = titleIndex == 1 ? s.aColor2P : s.aColor1P; // title 4299 keeps its groups apart
    const bool soften1 = white1 && matchesAny(s.aColor1P, d.group1);
    const bool soften2 = white2 && matchesAny(second, d.group2);
    const uint16_t white = make(31, 31, 31);
    if (soften1)
        for (int i = 0; i < 14; ++i) w.setColour(129 + i, blend(s.aColor1P[i], white, 0.5));
    if (soften2)
        for (int i = 0; i < 14; ++i) w.setColour(145 + i, blend(s.aColor2P[i], white, 0.5));
    return BlockOutcome::Store;
}

void paletteSwapRule(BlockWork& w, int titleIndex) {
    const cd::SwapTriples& d = cd::g_swapTriples[titleIndex];
    if (!d.present) return;
    KPPU& k = w.ppu;
    const auto freshIs = [&](const std::array<uint16_t, 3>& t) {
        return w.fresh(1) == t[0] && w.fresh(2) == t[1] && w.fresh(3) == t[2];
    };
    const auto currentIs = [&](const std::array<uint16_t, 3>& t) {
        return w.current(1) == t[0] && w.current(2) == t[1] && w.current(3) == t[2];
    };
    // New p over current q marks the event as seen and sets A to 12 unless B is 0 or 6. The
    // reverse swap sets B to 6 only while no event has been seen.
    if (freshIs(d.p) && currentIs(d.q)) {
        k.bPaletteEventSeen = 1;
        if (k.nPaletteEventB != 0 && k.nPaletteEventB != 6) k.nPaletteEventA = 12;
    } else if (freshIs(d.q) && currentIs(d.p) && k.bPaletteEventSeen == 0) {
        k.nPaletteEventB = 6;
    }
}

void dimStateRule(KPPU& k) {
    // Without a system attached, the state is left unchanged.
    if (!k.pSystem) return;
    System& sys = *k.pSystem;
    const uint8_t x = sys.workRam[0xE700], y = sys.workRam[0xE782], z = sys.workRam[0xE783];
    // Y = 0x9C with Z = 4 arms the dim, and X = 0xB7 turns it on while X = 0 turns it off. Y and Z
    // both 0 disarm it, and while it is not armed it stays inactive.
    if (y == 0x9C && z == 4) sys.dimArmed = 1;
    if (!sys.dimArmed) {
        sys.dimActive = 0;
        return;
    }
    if (x == 0xB7 && !sys.dimActive) sys.dimActive = 1;
    else if (x == 0 && sys.dimActive) sys.dimActive = 0;
    if (y == 0 && z == 0) sys.dimArmed = sys.dimActive = 0;
}

} // namespace KMRD::ppu
