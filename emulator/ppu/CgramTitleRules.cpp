// The per-title rows of CGRAM block writes: which block (start, count) a title's processing looks
// at, what it recognises and what it changes. Recognition compares in place and stops at the first
// difference; a row whose data is absent never fires.
#include <algorithm>
#include <cstring>

#include "emulator/cpu/System.h"
#include "emulator/ppu/CgramRules.h"
#include "emulator/ppu/CgramStore.h"
#include "emulator/ppu/CgramTitleData.h"
#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/titles/TitleHookState.h"

namespace KMRD::ppu {

using namespace colour;
namespace cd = cgramdata;

// Shared across calls. trueRows keeps in aTrueBuf the last full-palette block whose colours
// 113..127 did not match, so a later matching block can be checked against the one before it.
CgramRuleState g_cgramRuleState;

// start is the CGRAM byte address, masked to 0..511. count is a byte count, so 512 means all 256
// colours. The copy holds the block's bytes followed by zeros, and n must fit in copy_.
BlockWork::BlockWork(KPPU& k, const uint8_t* bytes, int n)
    : ppu(k), start(k.nCgramAddr & 0x1FF), count(n), input_(bytes) {
    std::memcpy(copy_, bytes, size_t(n));
    std::memset(copy_ + n, 0, sizeof copy_ - size_t(n));
}

// Colour i is relative to the block start and is stored little-endian. For example, setColour(3,
// 0x7C1F) sets copy_[6] to 0x1F and copy_[7] to 0x7C.
void BlockWork::setColour(int i, uint16_t c) {
    copy_[2 * i] = uint8_t(c);
    copy_[2 * i + 1] = uint8_t(c >> 8);
}

// Rules that return Written put their colours through this call and do not leave the copy to be
// stored.
void BlockWork::directWrite(const uint16_t* colours, int n) { directWriteColours(ppu, colours, n); }

namespace {

// Byte address 0 and 512 bytes, which is all 256 colours.
bool isFullPalette(const BlockWork& w) { return w.start == 0 && w.count == 512; }

// New colours first .. first + n - 1 against a reference.
template <typename T>
bool freshEqual(const BlockWork& w, int first, const T* reference, int n) {
    // T lets the reference tables use 16-bit or wider entries. The comparison stops at the first
    // difference.
    for (int i = 0; i < n; ++i)
        if (w.fresh(first + i) != reference[i]) return false;
    return true;
}

bool currentEqual(const BlockWork& w, int first, const uint16_t* reference, int n) {
    for (int i = 0; i < n; ++i)
        if (w.current(first + i) != reference[i]) return false;
    return true;
}

// Reads CGRAM by absolute colour index, not relative to the block start.
bool cgramEqual(const KPPU& k, int first, const uint16_t* reference, int n) {
    for (int i = 0; i < n; ++i)
        if (k.aCgram[first + i] != reference[i]) return false;
    return true;
}

// The block's new colours with a changed run, for a direct write of the whole block.
struct Colours {
    // Has room for a whole palette. Entries that are not filled stay indeterminate, so each rule
    // fills every entry it writes out.
    uint16_t c[256];
    void fromBlock(const BlockWork& w, int n) {
        // Copies the first n new colours. Callers then overwrite the run they change.
        for (int i = 0; i < n; ++i) c[i] = w.fresh(i);
    }
};

// ---- 4099-4101: a white block tones the current palette down instead.
BlockOutcome whiteFlash(BlockWork& w) {
    // The start is not checked; indices are relative to the block.
    if (w.count != 512) return BlockOutcome::Store;
    // Skips the first entry of each 16-colour row except entry 0. For example, 16 and 32 are
    // skipped, while 0 and 17 are checked.
    const auto checked = [](int i) { return i == 0 || i % 16 != 0; };
    for (int i = 0; i < 256; ++i)
        if (checked(i) && w.fresh(i) != 0xFFFF) return BlockOutcome::Store;
    Colours out;
    for (int i = 0; i < 256; ++i) {
        const uint16_t c = w.current(i);
        // Red becomes 3/4 truncated, green is kept, and blue becomes (3b+31)/4. For example, red
        // 20 and blue 0 give red 15 and blue 7, so black's blue rises to 7. Bit 15 is kept, and
        // skipped entries keep their current colour.
        out.c[i] = checked(i) ? uint16_t((c & 0x8000) | make(3 * red(c) >> 2, green(c), (3 * blue(c) + 31) >> 2)) : c;
    }
    // All 256 colours are derived from the current palette, so the white block itself never
    // reaches CGRAM.
    w.directWrite(out.c, 256);
    return BlockOutcome::Written;
}

// ---- 4102: two white rows become A and a darker colour.
BlockOutcome title4102(BlockWork& w) {
    const cd::Title4102& d = cd::g_title4102;
    if (!d.present || w.count != 512) return BlockOutcome::Store;
    // The last two rows, colours 224..255, must hold a at each row start (224 and 240) and b
    // everywhere else.
    for (int i = 224; i < 256; ++i)
        if (w.fresh(i) != ((i & 15) == 0 ? d.a : d.b)) return BlockOutcome::Store;
    Colours out;
    out.fromBlock(w, 224);
    // Colours 0..223 stay as written. Each b becomes darker and the row starts stay a.
    for (int i = 224; i < 256; ++i) out.c[i] = (i & 15) == 0 ? d.a : d.darker;
    w.directWrite(out.c, 256);
    return BlockOutcome::Written;
}

// ---- 4150-4153
uint16_t greyOf(float level, int limit) {
    int r, g, b;
    greyComponents(level, r, g, b);
    return make(std::min(r, limit), std::min(g, limit), std::min(b, limit));
}

BlockOutcome colourCodeTitles(BlockWork& w) {
    // Only 4151 takes the variant paths. The table index is 0..3 for titles 4150..4153.
    const bool variant2 = nTitleNumber == 4151;
    const cd::ColourCode& d = cd::g_colourCode[nTitleNumber - 4150];
    if (!d.present) return BlockOutcome::Store;
    // A 16-colour block that starts with firstColour is handled entirely by colourCodeRule.
    if (w.count == 32 && w.fresh(0) == d.firstColour) {
        colourCodeRule(w, variant2);
        return BlockOutcome::Written;
    }
    // Variant only. A 16-colour block with a black first entry must match the white pattern and
    // the current row. The result starts from the current colours, with entries 1, 2, 3, 8..14
    // replaced.
    if (variant2 && w.count == 32 && w.fresh(0) == 0) {
        if (!freshEqual(w, 0, d.whitePattern.data(), 16) || !currentEqual(w, 0, d.currentRow.data(), 16))
            return BlockOutcome::Store;
        Colours out;
        for (int i = 0; i < 16; ++i) out.c[i] = w.current(i);
        for (int i : {1, 2, 8, 9, 10}) out.c[i] = d.grey;
        out.c[3] = d.colour3;
        for (int i = 0; i < 4; ++i) out.c[11 + i] = d.colours11[i];
        w.directWrite(out.c, 16);
        return BlockOutcome::Written;
    }
    if (w.count != 512) return BlockOutcome::Store;
    // Needs current colours 78 and 79 to equal the table values, all 0x7F7F bits set in new
    // colours 80 and 81, and current colour 80 not 0x7FFF.
    const bool guard = w.current(78) == d.current78 && w.current(79) == d.current79 &&
                       (w.fresh(80) & 0x7F7F) == 0x7F7F && (w.fresh(81) & 0x7F7F) == 0x7F7F &&
                       w.current(80) != 0x7FFF;
    Colours out;
    if (guard) {
        out.fromBlock(w, 256);
        for (int i = 80; i < 96; ++i) {
            const uint16_t cur = w.current(i), nw = w.fresh(i);
            if (!variant2) {
                // The result is a 3:1 mix of current and new, with the new colour's red and blue
                // swapped. For example, current red 8 and new blue 12 give (24+12)>>2 = 9.
                out.c[i] = make((3 * red(cur) + blue(nw)) >> 2, (3 * green(cur) + green(nw)) >> 2,
                                (3 * blue(cur) + red(nw)) >> 2);
            } else {
                // A level below 8 after adding 5 gives the fixed grey 7,7,7. Otherwise it gives
                // the grey of that level, with components capped at 31.
                const float level = greyLevel(cur) + 5.0f;
                out.c[i] = level < 8.0f ? make(7, 7, 7) : greyOf(level, 31);
            }
        }
        w.directWrite(out.c, 256);
        return BlockOutcome::Written;
    }
    if (!variant2) return BlockOutcome::Store;
    // New colours 80..83 must alternate pair80[0] and pair80[1], and current colours 81..95 must
    // match as well.
    for (int i = 0; i < 4; ++i)
        if (w.fresh(80 + i) != d.pair80[i & 1]) return BlockOutcome::Store;
    if (!currentEqual(w, 81, d.current81.data(), 15)) return BlockOutcome::Store;
    out.fromBlock(w, 256);
    // Colours 48..103 are regreyed from their current level plus 8 and capped at 16. The rest of
    // the block is kept as written.
    for (int i = 48; i < 104; ++i) out.c[i] = greyOf(greyLevel(w.current(i)) + 8.0f, 16);
    w.directWrite(out.c, 256);
    return BlockOutcome::Written;
}

// ---- 4170, 4172
bool bytesMatch(const BlockWork& w, const uint8_t* reference, int last) {
    // Starts at byte 34 (colour 17) and compares through byte last. It skips both bytes of every
    // colour whose index is a multiple of 16. For example, last 127 covers colours 17..63 without
    // 32 and 48.
    for (int b = 34; b <= last; ++b) {
        if (((b >> 1) & 15) == 0) continue; // first entry of a row
        if (w.freshByte(b) != reference[b]) return false;
    }
    return true;
}

// Each component scaled by target / level and rounded; black stays black.
uint16_t scaleToLevel(uint16_t c, float level, float target) {
    // Only black has grey level 0. It is returned unchanged so the division never runs.
    if (level <= 0.0f) return c;
    const double scale = double(target) / double(level);
    // For example, red 10 at level 5 with target 6 gives a scale of 1.2, so red becomes 12.
    return make(roundComponent(red(c) * scale), roundComponent(green(c) * scale), roundComponent(blue(c) * scale));
}

uint16_t applyOp(uint32_t word, uint16_t entry, uint16_t grey, bool second) {
    // A word with no high half keeps the entry. Otherwise the high half picks the operation and
    // the low half is its colour.
    if (word <= 0xFFFF) return entry;
    const uint16_t c = uint16_t(word & 0xFFFF);
    switch (word >> 16) {
    case 1: return c;
    case 3:
        // Moves each component 20% toward 13. The first pass does this in float. For example, 3
        // gives 3 + 2 + 0.49999, which is 5.
        if (second) return blend(c, make(13, 13, 13), 0.2);
        {
            const auto toward13 = [](int v) {
                const float f = float(v) + float(13 - v) * 0.2f + 0.49998998641967773f;
                return clamp31(int(f));
            };
            return make(toward13(red(c)), toward13(green(c)), toward13(blue(c)));
        }
    case 5: {
        const float y = greyLevel(c);
        // Rescales to a level 20% of the way toward 15 on the second pass, or 10% toward 5 on the
        // first. For example, level 10 gives 11 on the second pass.
        const float target = second ? float(y + (15.0 - y) * 0.2) : y + (5.0f - y) * 0.1f;
        return scaleToLevel(c, y, target);
    }
    case 0x10: return 0;
    case 0x11: return 0x7FFF;
    case 0x12: return grey;
    default: return entry;
    }
}

BlockOutcome opTables(BlockWork& w) {
    const cd::OpTables& d = cd::g_opTables[nTitleNumber == 4170 ? 0 : 1];
    // Only blocks that start at byte 0. Both checks below are independent, so a full block can
    // take both passes over colours 16..79.
    if (!d.present || w.start != 0) return BlockOutcome::Store;
    if (w.count == 512 && bytesMatch(w, d.reference1.data(), 127))
        for (int i = 16; i < 80; ++i) w.setColour(i, applyOp(d.ops1[i - 16], w.colour(i), d.grey, false));
    if ((w.count == 256 || w.count == 512) && bytesMatch(w, d.reference2.data(), 159))
        for (int i = 16; i < 80; ++i) w.setColour(i, applyOp(d.ops2[i - 16], w.colour(i), d.grey, true));
    return BlockOutcome::Store;
}

// ---- 4200, 4201
BlockOutcome greyRows(BlockWork& w) {
    const cd::GreyRows& d = cd::g_greyRows[nTitleNumber - 4200];
    // Colours 48..79 of a full palette must equal the pattern. Then the seven entries after each
    // of the row starts 48 and 64 become darker.
    if (!d.present || !isFullPalette(w) || !freshEqual(w, 48, d.pattern.data(), 32)) return BlockOutcome::Store;
    for (int i = 0; i < 7; ++i) {
        w.setColour(49 + i, d.darker);
        w.setColour(65 + i, d.darker);
    }
    return BlockOutcome::Store;
}

// ---- 4228, 4380
BlockOutcome scale25(BlockWork& w) {
    const cd::Scale25& d = cd::g_scale25[nTitleNumber == 4228 ? 0 : 1];
    if (!d.present) return BlockOutcome::Store;
    Colours out;
    // Colours 1..255. Input bytes 126..157 are colours 64..79, and out is indexed by entry - 1
    // because the block starts at colour 1.
    if (w.start == 2 && w.count == 510) {
        if (std::memcmp(w.input() + 126, d.reference.data(), 32) != 0) return BlockOutcome::Store;
        out.fromBlock(w, 255);
        // Each component becomes c*25/31 truncated. For example, 31 becomes 25 and 10 becomes 8.
        for (int entry = 64; entry < 80; ++entry) out.c[entry - 1] = scaleColour25(out.c[entry - 1]);
        w.directWrite(out.c, 255);
        return BlockOutcome::Written;
    }
    // A 16-colour block at colour 32 or 48. The first reference row that matches is scaled and
    // written; with no match the block is stored.
    if ((w.start == 64 || w.start == 96) && w.count == 32) {
        for (const auto& row : d.rows) {
            if (std::memcmp(w.input(), row.data(), 32) != 0) continue;
            for (int i = 0; i < 16; ++i) out.c[i] = scaleColour25(w.fresh(i));
            w.directWrite(out.c, 16);
            return BlockOutcome::Written;
        }
    }
    return BlockOutcome::Store;
}

// ---- 4230-4233
BlockOutcome whiteBlend(BlockWork& w) {
    const cd::WhiteBlend& d = cd::g_whiteBlend[nTitleNumber - 4230];
    if (!d.present) return BlockOutcome::Store;
    // An 8-colour block at colour 64 whose bytes are all 0xFF. It is replaced only while CGRAM
    // colours 65..75 equal the table.
    if (w.start == 128 && w.count == 16) {
        for (int b = 0; b < 16; ++b)
            if (w.freshByte(b) != 0xFF) return BlockOutcome::Store;
        if (!cgramEqual(w.ppu, 65, d.current65.data(), 11)) return BlockOutcome::Store;
        for (int i = 0; i < 8; ++i) w.setColour(i, d.colours[i]);
        return BlockOutcome::Store;
    }
    if (!isFullPalette(w)) return BlockOutcome::Store;
    bool white = true;
    // d.white holds (index, colour) pairs and ends at a negative index or at the end of the array.
    // An index above 255 counts as a mismatch.
    for (size_t p = 0; p + 1 < d.white.size() && d.white[p] >= 0; p += 2)
        if (d.white[p] > 255 || w.fresh(d.white[p]) != uint32_t(d.white[p + 1])) {
            white = false;
            break;
        }
    if (white) {
        // The index list ends at the first negative value and skips values above 255. Each listed
        // colour moves 45% from current toward new.
        for (int32_t entry : d.index) {
            if (entry < 0) break;
            if (entry > 255) continue;
            w.setColour(entry, blend(w.current(entry), w.fresh(entry), 0.45));
        }
        return BlockOutcome::Store;
    }
    // The 32 little-endian words at VRAM byte 0xB000 must equal the table, and new colours
    // 241..255 must match, before those colours are replaced.
    const uint8_t* vram = w.ppu.pVram + 0xB000;
    for (int i = 0; i < 32; ++i)
        if (uint16_t(vram[2 * i] | vram[2 * i + 1] << 8) != d.vram[i]) return BlockOutcome::Store;
    if (!freshEqual(w, 241, d.new241.data(), 15)) return BlockOutcome::Store;
    for (int i = 0; i < 15; ++i) w.setColour(241 + i, d.colours241[i]);
    return BlockOutcome::Store;
}

// ---- 4248
BlockOutcome dimRow(BlockWork& w) {
    if (!isFullPalette(w) || w.ppu.bDimEnable == 0) return BlockOutcome::Store;
    // Scales by 0.59, clamps to 1..31 and rounds, so black components become 1. For example, 20
    // gives 11.8, which rounds to 12.
    const auto dim = [](int c) { return roundComponent(std::min(std::max(float(c) * 0.59f, 1.0f), 31.0f)); };
    for (int i = 16; i < 32; ++i) {
        const uint16_t c = w.fresh(i);
        w.setColour(i, uint16_t((c & 0x8000) | make(dim(red(c)), dim(green(c)), dim(blue(c)))));
    }
    return BlockOutcome::Store;
}

// ---- 4271-4275
BlockOutcome dimState(BlockWork& w) {
    const cd::DimRows& d = cd::g_dimRows[nTitleNumber - 4271];
    if (!d.present || !isFullPalette(w)) return BlockOutcome::Store;
    // Entries 1..15 of rows 1, 2, 3 and 5.
    static constexpr int kRowStarts[4] = {17, 33, 49, 81};
    for (int r = 0; r < 4; ++r)
        if (!freshEqual(w, kRowStarts[r], d.rows[r].data(), 15)) return BlockOutcome::Store;
    // Runs whenever the rows match, even when the System check below then returns Store.
    dimStateRule(w.ppu);
    const System* sys = w.ppu.pSystem;
    if (!sys || !sys->dimArmed || !sys->dimActive) return BlockOutcome::Store;
    Colours out;
    out.fromBlock(w, 256);
    for (int first : {97, 209, 225})
        for (int i = first; i < first + 15; ++i) {
            const uint16_t c = out.c[i];
            // Red is scaled by 20/31, and green and blue by 22/31. For example, 31 gives 20 and
            // 22. This applies to entries 1..15 of rows 6, 13 and 14.
            out.c[i] = make(red(c) * 20 / 31, green(c) * 22 / 31, blue(c) * 22 / 31);
        }
    w.directWrite(out.c, 256);
    return BlockOutcome::Written;
}

// ---- 4295-4297
bool rowMatches(const uint8_t* bytes, const int16_t* reference) {
    // The 30 bytes are colours 113..127. A negative reference byte matches anything.
    for (int i = 0; i < 30; ++i)
        if (reference[i] >= 0 && bytes[i] != reference[i]) return false;
    return true;
}

BlockOutcome trueRows(BlockWork& w) {
    const cd::TrueRows& d = cd::g_trueRows[nTitleNumber - 4295];
    if (!d.present || !isFullPalette(w)) return BlockOutcome::Store;
    uint8_t* trueBuf = g_cgramRuleState.aTrueBuf;
    // A full block that does not match is kept as the snapshot. A matching block leaves the
    // snapshot unchanged.
    if (!rowMatches(w.input() + 226, d.newReference.data())) {
        std::memcpy(trueBuf, w.input(), 512);
        return BlockOutcome::Store;
    }
    if (rowMatches(trueBuf + 226, d.trueReference.data()))
        for (int i = 0; i < 30; ++i)
            if (!(d.replacement[i] & 0x8000)) w.setByte(226 + i, uint8_t(d.replacement[i]));
    return BlockOutcome::Store;
}

// ---- 4327, 4328, 4388
struct Replacement {
    // offset and length are in bytes of the block. skips46 leaves bytes 46..51 (colours 23..25)
    // out of the comparison.
    int offset, length;
    bool skips46;
};
// One entry for each of the nine reference palettes of a title, by the same index r.
constexpr Replacement kReplacements[9] = {{194, 12, false}, {194, 12, false}, {194, 12, true},
                                          {194, 12, true},  {194, 14, false}, {98, 14, false},
                                          {66, 14, false},  {226, 30, true},  {66, 14, false}};

BlockOutcome referencePalettes(BlockWork& w) {
    if (w.count != 512) return BlockOutcome::Store;
    const int title = nTitleNumber == 4327 ? 0 : nTitleNumber == 4328 ? 1 : 2;
    for (int r = 0; r < 9; ++r) {
        const cd::ReferencePalette& ref = cd::g_referencePalettes[title][r];
        if (!ref.present) continue;
        const Replacement& rep = kReplacements[r];
        const uint8_t* block = w.input();
        // Compares bytes 2..255 (colours 1..127) and ignores colour 0 and the upper half. The
        // first row that matches writes its replacement bytes and ends the search.
        const bool match = rep.skips46 ? std::memcmp(block + 2, ref.bytes.data() + 2, 44) == 0 &&
                                             std::memcmp(block + 52, ref.bytes.data() + 52, 204) == 0
                                       : std::memcmp(block + 2, ref.bytes.data() + 2, 254) == 0;
        if (!match) continue;
        for (int i = 0; i < rep.length; ++i) w.setByte(rep.offset + i, ref.replacement[i]);
        break;
    }
    return BlockOutcome::Store;
}

// ---- 4361, 4362, 4373
BlockOutcome flashRuns(BlockWork& w) {
    const cd::FlashRuns& d = cd::g_flashRuns[nTitleNumber == 4361 ? 0 : nTitleNumber == 4362 ? 1 : 2];
    if (!d.present || !isFullPalette(w)) return BlockOutcome::Store;
    // The first form needs colours 192..239 to equal the pattern. The second form checks only
    // 192..207 and 224..239.
    const bool first = freshEqual(w, 192, d.pattern.data(), 48);
    const bool second = !first && freshEqual(w, 192, d.pattern2.data(), 16) &&
                        freshEqual(w, 224, d.pattern2.data() + 16, 16);
    if (!first && !second) return BlockOutcome::Store;
    if (freshEqual(w, 128, d.run.data(), 16))
        for (int i = 0; i < 16; ++i) w.setColour(128 + i, blend(w.fresh(192 + i), w.fresh(128 + i), 0.3f));
    if (first && freshEqual(w, 80, d.run.data(), 16))
        for (int i = 0; i < 16; ++i) w.setColour(80 + i, blend(d.colours[i], w.fresh(80 + i), 0.3f));
    return BlockOutcome::Store;
}

// ---- 4370, 4375, 4376
BlockOutcome tintRows(BlockWork& w) {
    if (!isFullPalette(w)) return BlockOutcome::Store;
    KPPU& k = w.ppu;
    const cd::TintRows& d = cd::g_tintRows[nTitleNumber == 4370 ? 0 : nTitleNumber == 4375 ? 1 : 2];
    // Needs CGRAM entry 256 to be 0. Then 80 references check new colours 64..143, and a negative
    // reference matches anything.
    bool match = d.present && k.aCgram[256] == 0;
    for (int i = 0; i < 80 && match; ++i)
        match = d.reference[i] < 0 || w.fresh(64 + i) == uint32_t(d.reference[i]);
    if (match) {
        for (int i = 0; i < 16; ++i) {
            w.setColour(80 + i, blend(d.set80[i], w.fresh(80 + i), 0.25));
            w.setColour(128 + i, blend(d.set128[i], w.fresh(128 + i), 0.25));
        }
    }
    // The tint is independent of the match above and works on whatever the copy holds by then.
    if (k.bTintEnable == 0) return BlockOutcome::Store;
    static constexpr int kSteps[8] = {0, 1, 3, 6, 10, 15, 21, 28};
    // Levels 0..7 take the triangular steps, and any higher level takes 31.
    const int v = k.nTintLevel <= 7 ? kSteps[k.nTintLevel] : 31;
    const auto tint = [&](int i) {
        const uint16_t c = w.colour(i);
        // Red gains v*23/31, and green and blue gain v*3/31. For example, level 7 gives v = 28, so
        // red gains about 20.8 and green about 2.7, each added before rounding. Colours 128..143
        // are skipped and bit 15 is dropped.
        w.setColour(i, make(roundComponent(red(c) + v * 23 / 31.0), roundComponent(green(c) + v * 3 / 31.0),
                            roundComponent(blue(c) + v * 3 / 31.0)));
    };
    for (int i = 0; i < 128; ++i) tint(i);
    for (int i = 144; i < 160; ++i) tint(i);
    return BlockOutcome::Store;
}

// ---- 4397
BlockOutcome patch(BlockWork& w) {
    const cd::Patch& d = cd::g_patch;
    // Needs both enables set. Colours 113..118 are replaced.
    if (d.present && isFullPalette(w) && w.ppu.bPatchEnableA && w.ppu.bPatchEnableB)
        for (int i = 0; i < 6; ++i) w.setColour(113 + i, d.colours[i]);
    return BlockOutcome::Store;
}

// Both bounds are inclusive.
bool within(int title, int first, int last) { return title >= first && title <= last; }

} // namespace

BlockOutcome applyTitleRules(BlockWork& w) {
    const int title = nTitleNumber;
    // Any other title stores the block unchanged.
    if (title < 4099 || title > 4405) return BlockOutcome::Store;
    if (within(title, 4099, 4101)) return whiteFlash(w);
    if (title == 4102) return title4102(w);
    if (within(title, 4150, 4153)) return colourCodeTitles(w);
    if (title == 4170 || title == 4172) return opTables(w);
    if (within(title, 4200, 4201)) return greyRows(w);
    if (title == 4228 || title == 4380) return scale25(w);
    if (within(title, 4230, 4233)) return whiteBlend(w);
    if (title == 4248) return dimRow(w);
    // While bit 0 of t4252_backdropHeld is set, 256-byte blocks are dropped.
    if (within(title, 4252, 4254))
        return w.count == 256 && (t4252_backdropHeld & 1) ? BlockOutcome::Dropped : BlockOutcome::Store;
    if (within(title, 4271, 4275)) return dimState(w);
    if (within(title, 4290, 4291)) {
        // Only a 16-colour block at colour 32 goes to the swap rule, and the block is stored
        // either way.
        if (w.start == 64 && w.count == 32) paletteSwapRule(w, title - 4290);
        return BlockOutcome::Store;
    }
    if (within(title, 4295, 4297)) return trueRows(w);
    // Index 0..2 for titles 4298..4300.
    if (within(title, 4298, 4300)) return isFullPalette(w) ? flashRule(w, title - 4298) : BlockOutcome::Store;
    if (title == 4319 || title == 4320 || title == 4405)
        return isFullPalette(w) ? lighteningRule(w, title == 4319 ? 0 : title == 4320 ? 1 : 2) : BlockOutcome::Store;
    if (title == 4327 || title == 4328 || title == 4388) return referencePalettes(w);
    if (title == 4361 || title == 4362 || title == 4373) return flashRuns(w);
    if (title == 4370 || title == 4375 || title == 4376) return tintRows(w);
    if (title == 4397) return patch(w);
    return BlockOutcome::Store;
}

} // namespace KMRD::ppu
