// Family 4371 (title 4371; triggers in the 23-bit form). File-local names live in the family's
// namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4371.h"

#include <algorithm>

#include "emulator/titles/RamWords.h"
#include "emulator/titles/TitleFamily.h"
#include "emulator/titles/families/TitleColour.h"

namespace KMRD::titles {

namespace family4371 {

// Checked with at23; at this LDA # the work-RAM block may be swapped and the image drawn, and the
// LDA itself always runs afterwards.
constexpr uint32_t kDrawSite = 0x07DA05;  // LDA #
// Both X and Y must hold these values at kDrawSite for the 128-word block to be swapped.
constexpr uint16_t kRamSiteX = 0xBBD9, kRamSiteY = 0x9E59;
constexpr uint32_t kRamBlock = 0xBBD9;
constexpr uint16_t kVramScreen = 0x6AC0;
constexpr uint16_t kImageTiles = 0x7E00;
// Words per row of tiles: 16 tiles of 8 words, as a 2-bit tile takes 8 words.
constexpr int kTileRowWords = 128;

constexpr uint32_t kGreySite = 0x06B28B;  // MVN
constexpr uint32_t kGreyFrom = 0x0E00, kGreyTo = 0x0C00;
// 256 colours of 2 bytes each: read from $0E00-$0FFF and written to $0C00-$0DFF.
constexpr int kGreyColours = 256;
constexpr uint8_t kGreyLevel = 18;

constexpr uint32_t kChoiceBranches[] = {0x06C261, 0x06C3A5};  // BRA
constexpr uint32_t kChoiceByte = 0x00A6, kChoiceTable = 0x0068;

constexpr uint32_t kPaletteStore = 0x068C5A;  // STA a
constexpr uint32_t kPalettes = 0x0C40;
constexpr uint32_t kMissByte = 0x00A5;
constexpr uint8_t kMatchValue = 0x25, kMissValue = 0x42;

constexpr uint32_t kMathReturn = 0x008177;  // RTI
constexpr uint16_t kMathVramA = 0x3000, kMathVramB = 0x3400;
constexpr uint8_t kMathSelect = 0xA2;

// All 128 words are compared before any is written, so a block that differs anywhere, even in its
// last word, is left whole.
void replaceRamBlock(System& sys) {
    for (size_t i = 0; i < family4371RamReference.size(); ++i)
        if (workRamWord(sys, kRamBlock + 2 * i) != family4371RamReference[i]) return;
    for (size_t i = 0; i < family4371RamReplacement.size(); ++i)
        setWorkRamWord(sys, kRamBlock + 2 * i, family4371RamReplacement[i]);
}

// The colour-math screen: every register the game set for it, its colours and two tile runs.
bool colourMathScreen(const System& sys) {
    const LastRegisterValues r = lastRegisterValues(sys);
    const uint8_t select = r.colourMathSelect;
    // Of the colour-math select only bits 7-6 (must be 2), 5-4 (must be 0) and 1-0 (must be 2) are
    // checked; bits 3-2 may be anything, so $82 and $8E both pass.
    if (r.mainLayers != 0x17 || r.subLayers != 0x04 || r.mainWindowLayers != 0x1F || r.subWindowLayers != 0x1F ||
        r.windowSelect[0] != 0x33 || r.windowSelect[1] != 0x33 || r.windowSelect[2] != 0x23 ||
        r.windowLogic[0] != 0x55 || r.windowLogic[1] != 0x55 || (select >> 6) != 2 || (select >> 4 & 3) != 0 ||
        (select & 3) != 2 || r.colourMathLayers != 0x20 || r.fixedColour != 0x7FFF)
        return false;
    for (unsigned i = 0; i < family4371CgramReference.size(); ++i) {
        const int32_t wanted = family4371CgramReference[i];
        if (wanted >= 0 && rawColour(sys.ppu, i) != wanted) return false;
    }
    return vramEquals(sys.ppu, kMathVramA, family4371VramReferenceA) &&
           vramEquals(sys.ppu, kMathVramB, family4371VramReferenceB);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    // The RAM swap and the drawing are tested separately, so either, both or neither may happen at
    // one pass.
    if (at23(cpu, kDrawSite)) {
        System& sys = cpu.system();
        if (cpu.x == kRamSiteX && cpu.y == kRamSiteY) replaceRamBlock(sys);
        if (vramEquals(sys.ppu, kVramScreen, family4371VramReference)) n4371_DrawImage(cpu);
    }
    defaultBody<0xA9>(cpu);
}

// In place of the block move: the colours greyed from one palette into the other, no byte moved and
// no register changed; PC past the two bank operands.
template <unsigned Title>
KMRD_VARIANT_BODY blockMove(CPU& cpu) {
    if (at23(cpu, kGreySite)) {
        System& sys = cpu.system();
        const uint16_t grey = colour::make(kGreyLevel, kGreyLevel, kGreyLevel);
        for (int n = 0; n < kGreyColours; ++n)
            setWorkRamWord(sys, kGreyTo + 2u * n, blendColour(workRamWord(sys, kGreyFrom + 2u * n), grey, 0.5));
        // PC + 2 within the bank skips the MVN's two operand bytes; the return after it keeps
        // defaultBody from executing the move.
        jumpInBank(cpu, uint16_t(cpu.programCounter + 2));
        return;
    }
    defaultBody<0x54>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY branchAlways(CPU& cpu) {
    if (at23(cpu, kChoiceBranches[0]) || at23(cpu, kChoiceBranches[1])) {
        uint8_t* ram = cpu.system().workRam;
        // The table index wraps at 16 bits: Y = 3 reads $006B; a table byte of 0 or 1 gives $E3,
        // anything else $E0.
        ram[kChoiceByte] = ram[uint16_t(kChoiceTable + cpu.y)] < 2 ? 0xE3 : 0xE0;
    }
    defaultBody<0x80>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    if (at23(cpu, kPaletteStore)) {
        System& sys = cpu.system();
        bool match = true;
        // Once one palette differs, && stops the remaining comparisons.
        for (size_t i = 0; i < family4371PaletteReferences.size(); ++i)
            match = match && workRamEquals(sys, kPalettes + 16 * i, family4371PaletteReferences[i]);
        // Only A's low byte becomes $25, so an 8-bit STA stores $25; on a miss A is left alone and
        // $00A5 gets $42 instead.
        if (match)
            cpu.a = uint16_t((cpu.a & 0xFF00) | kMatchValue);
        else
            sys.workRam[kMissByte] = kMissValue;
    }
    defaultBody<0x8D>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY returnFromInterrupt(CPU& cpu) {
    // $A2 sets bits 5-4 of the select to 2 where the recognised screen had 0, and clears bits 3-2;
    // the write lands before the RTI runs.
    if (at23(cpu, kMathReturn) && colourMathScreen(cpu.system())) KPPU::writeIO(cpu.system().ppu, 0x2130, kMathSelect);
    defaultBody<0x40>(cpu);
}

}  // namespace family4371

void n4371_DrawImage(CPU& cpu) {
    using namespace family4371;
    KPPU& k = cpu.system().ppu;
    for (int r = 0; r < kImageHeight4371; ++r)
        for (int c = 0; c < kImageWidth4371; ++c) {
            const uint8_t p = family4371Image[size_t(r * kImageWidth4371 + c)];
            // Tile row r/8 of 16 tiles, pixel row r&7 in the tile, tile c/8 at 8 words each: r =
            // 9, c = 20 gives $7E00 + 128 + 1 + 16 = $7E91, bit 3.
            const uint16_t at = uint16_t(kImageTiles + (r / 8) * kTileRowWords + (r & 7) + (c & ~7));
            writeTileRowPixel(k, at, 7 - (c & 7), p, 0);
        }
}

}  // namespace KMRD::titles

// Each line binds one opcode for title 4371 to its body: $40 RTI, $54 MVN, $80 BRA, $8D STA a, $A9
// LDA #.
KMRD_TITLE_VARIANT(40, 4371, KMRD::titles::family4371::returnFromInterrupt)
KMRD_TITLE_VARIANT(54, 4371, KMRD::titles::family4371::blockMove)
KMRD_TITLE_VARIANT(80, 4371, KMRD::titles::family4371::branchAlways)
KMRD_TITLE_VARIANT(8D, 4371, KMRD::titles::family4371::storeAbsolute)
KMRD_TITLE_VARIANT(A9, 4371, KMRD::titles::family4371::loadImmediate)

namespace KMRD::titles {

namespace family4371 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(40, 4371), KMRD_VARIANT_ROW(54, 4371),
                                         KMRD_VARIANT_ROW(80, 4371), KMRD_VARIANT_ROW(8D, 4371),
                                         KMRD_VARIANT_ROW(A9, 4371)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4371

extern const TitleFamily kTitleFamily4371 = {family4371::registerFamily, {}};

}  // namespace KMRD::titles
