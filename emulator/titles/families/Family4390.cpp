// Family 4390 (title 4390). File-local names live in the family's namespace: the sources of
// kmrd_titles share compile batches.
#include "emulator/titles/families/Family4390.h"

#include <algorithm>

#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4390 {

// The instructions, all in the 23-bit form.
constexpr uint32_t kScreenPull = 0x03DFC1;       // PLB
constexpr uint32_t kBankScreenLoad = 0x02F74C;   // LDA #
constexpr uint32_t kNoticeLoad = 0x02F2F3;       // LDA #
constexpr uint32_t kTitleNoticeLoad = 0x03DF66;  // LDA #
constexpr uint32_t kNoticeJump = 0x02F1E8;       // JMP abs
constexpr uint32_t kColourLoad = 0x05DE89;       // LDX #
constexpr uint32_t kColourStore = 0x05DE9A;      // STA abs
constexpr uint32_t kHeldStore = 0x0096BE;        // STA abs
// PC keeps its bank and takes this offset; the instruction there is 3 bytes long, ending where
// kHeldStore begins.
constexpr uint16_t kHeldStoreRetry = 0x96BB;     // the instruction before it

// Work RAM.
constexpr uint32_t kScreenAt = 0x3000, kBankScreenAt = 0x10010;
constexpr uint32_t kNoticeState = 0x0011, kNoticeTitle = 0x0CE8, kColour = 0x1403;
constexpr uint8_t kNoticeStateShown = 5;
// Stored little-endian: $8C at $1403, $31 at $1404.
constexpr uint16_t kColourValue = 0x318C;
constexpr uint16_t kBrightColour = 0x7FFF, kDimColour = 0x4A52;
constexpr int16_t kFirstStoreLine = 120, kLastStoreLine = 210;

// The notice areas: 2-bit tiles $5900-$5BFF, and 4-bit tiles $2900-$2EFF.
constexpr uint16_t kNoticeBase2 = 0x5900, kNoticeEnd2 = 0x5C00;
constexpr uint16_t kNoticeBase4 = 0x2900, kNoticeEnd4 = 0x2F00;
// In a 4-bit tile, words 0-7 hold planes 0 and 1 and words 8-15 planes 2 and 3: $FF00 sets plane 1
// only (2), $FFFF planes 2 and 3 (4 + 8).
constexpr uint16_t kPlanes01Filled = 0xFF00, kPlanes23Filled = 0xFFFF;  // colour 14 together
constexpr uint8_t kTextColour2 = 3, kTextColour4 = 15;
// A 2-bit tile takes 8 words and a 4-bit tile 16; 16 tiles make a tile row.
constexpr int kTileWords2 = 8, kTileWords4 = 16, kTilesAcross = 16;

// The screen replaced when work RAM holds the reference word for word; compared and copied in place.
void replaceScreen(System& sys, uint32_t offset, const Screen4390& reference, const Screen4390& replacement) {
    uint8_t* ram = sys.workRam + offset;
    // Words are read little-endian from the byte array; the first mismatch returns before anything
    // is written.
    for (size_t i = 0; i < kScreenWords4390; ++i)
        if (uint16_t(ram[2 * i] | ram[2 * i + 1] << 8) != reference[i]) return;
    for (size_t i = 0; i < kScreenWords4390; ++i) {
        ram[2 * i] = uint8_t(replacement[i]);
        ram[2 * i + 1] = uint8_t(replacement[i] >> 8);
    }
}

template <unsigned Title>
KMRD_VARIANT_BODY pullDataBank(CPU& cpu) {
    if (at23(cpu, kScreenPull)) {
        // The second check sees what the first left, so a replacement B equal to reference C would
        // be replaced by D in the same pass.
        replaceScreen(cpu.system(), kScreenAt, family4390ReferenceA, family4390ReplacementB);
        replaceScreen(cpu.system(), kScreenAt, family4390ReferenceC, family4390ReplacementD);
    }
    defaultBody<0xAB>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    // Only one of the three sites can match; at the title notice a title byte of 0 selects mode 2
    // and any other value mode 1.
    if (at23(cpu, kBankScreenLoad))
        replaceScreen(cpu.system(), kBankScreenAt, family4390ReferenceE, family4390ReplacementF);
    else if (at23(cpu, kNoticeLoad))
        nTMV_CharWrite(cpu, 0);
    else if (at23(cpu, kTitleNoticeLoad))
        nTMV_CharWrite(cpu, cpu.system().workRam[kNoticeTitle] == 0 ? 2 : 1);
    defaultBody<0xA9>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpAbsolute(CPU& cpu) {
    // Redraws only while the notice state byte is 5; the JMP runs either way.
    if (at23(cpu, kNoticeJump) && cpu.system().workRam[kNoticeState] == kNoticeStateShown) nTMV_CharWrite(cpu, 0);
    defaultBody<0x4C>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadIndexImmediate(CPU& cpu) {
    if (at23(cpu, kColourLoad)) {
        cpu.system().workRam[kColour] = uint8_t(kColourValue);
        cpu.system().workRam[kColour + 1] = uint8_t(kColourValue >> 8);
    }
    defaultBody<0xA2>(cpu);
}

// Off lines 120-210 the store waits: PC goes back to the instruction before it, so the game's own two
// instructions loop until the display reaches the lines.
template <unsigned Title>
KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    if (at23(cpu, kColourStore)) {
        // The whole 16-bit A is replaced before the STA runs: Y of 0 or 1 gives $7FFF, Y of 2 or
        // more $4A52.
        cpu.a = cpu.y <= 1 ? kBrightColour : kDimColour;
    } else if (at23(cpu, kHeldStore)) {
        const int16_t line = cpu.system().currentLine;
        if (line < kFirstStoreLine || line > kLastStoreLine) {
            cpu.programCounter = (cpu.programCounter & 0xFFFF0000u) | kHeldStoreRetry;
            return;
        }
    }
    defaultBody<0x8D>(cpu);
}

}  // namespace family4390

int nTMV_CharWrite(CPU& cpu, int mode) {
    using namespace family4390;
    KPPU& k = cpu.system().ppu;
    const CharTable2Rows* page0 = &nTMV_Copyright_Chr_2gyo_Title0_Page0;
    const CharTable2Rows* page1 = &nTMV_Copyright_Chr_2gyo_Title0_Page1;
    uint16_t base = kNoticeBase2;
    int bitsPerPixel = 2;
    uint8_t colour = kTextColour2;
    // Mode 0 keeps the Title0 two-line pages and zeroes all 768 words of $5900-$5BFF.
    if (mode == 0) {
        for (uint16_t address = kNoticeBase2; address < kNoticeEnd2; ++address) writeVramWordAt(k, address, 0);
    } else {
        // Any nonzero mode fills 96 tiles of 16 words so every pixel is colour 14, over which the
        // text is drawn in colour 15.
        for (uint16_t tile = kNoticeBase4; tile < kNoticeEnd4; tile += kTileWords4)
            for (int word = 0; word < kTileWords4; ++word)
                writeVramWordAt(k, uint16_t(tile + word), word < 8 ? kPlanes01Filled : kPlanes23Filled);
        base = kNoticeBase4;
        bitsPerPixel = 4;
        colour = kTextColour4;
        // Only mode 1 picks Title1; any other nonzero mode, 2 or not, picks Title2.
        page0 = mode == 1 ? &nTMV_Copyright_Chr_2gyo_Title1_Page0 : &nTMV_Copyright_Chr_2gyo_Title2_Page0;
        page1 = mode == 1 ? &nTMV_Copyright_Chr_2gyo_Title1_Page1 : &nTMV_Copyright_Chr_2gyo_Title2_Page1;
    }
    // The three-line pages are the same in every mode, at rows 14 and 38; the two-line pages go at
    // rows 3 and 27.
    n4390_WriteCharRows(cpu, base, bitsPerPixel, 14, nTMV_Copyright_Chr_3gyo_Title0_Page0, colour);
    n4390_WriteCharRows(cpu, base, bitsPerPixel, 38, nTMV_Copyright_Chr_3gyo_Title0_Page1, colour);
    n4390_WriteCharRows(cpu, base, bitsPerPixel, 3, *page0, colour);
    n4390_WriteCharRows(cpu, base, bitsPerPixel, 27, *page1, colour);
    return 0;
}

void n4390_WriteCharRows(CPU& cpu, uint16_t base, int bitsPerPixel, int firstRow, std::span<const uint8_t> table,
                         uint8_t colour) {
    using namespace family4390;
    // A missing header or zero width draws nothing, which also keeps the width from dividing by 0.
    if (table.size() < 2 || table[0] == 0) return;
    const size_t width = table[0];
    // A table shorter than its header says is drawn as far as its whole rows go.
    const size_t height = std::min<size_t>(table[1], (table.size() - 2) / width);
    // 256 words per tile row for 4-bit tiles, 128 for 2-bit.
    const int tileRowWords = kTilesAcross * (bitsPerPixel == 4 ? kTileWords4 : kTileWords2);
    const int tileWords = bitsPerPixel == 4 ? kTileWords4 : kTileWords2;
    KPPU& k = cpu.system().ppu;
    for (size_t r = 0; r < height; ++r) {
        const int y = firstRow + int(r);
        for (size_t x = 0; x < width; ++x) {
            if ((table[2 + r * width + x] & 3) == 0) continue;
            const int bit = 7 - int(x % 8);
            // Example, 4-bit at $2900, y = 14, x = 20: $2900 + 256 + 6 + 32 = $2A26, bit 3; the
            // second write goes to $2A2E.
            const uint16_t word = uint16_t(base + (y / 8) * tileRowWords + y % 8 + int(x / 8) * tileWords);
            writeTileRowPixel(k, word, bit, colour, 0);
            // The second write covers the half of the 4-bit tile eight words on, with the same bit
            // and colour and final argument 2.
            if (bitsPerPixel == 4) writeTileRowPixel(k, uint16_t(word + 8), bit, colour, 2);
        }
    }
}

}  // namespace KMRD::titles

// Each line binds one opcode for title 4390 to its body: $4C JMP, $8D STA, $A2 LDX #, $A9 LDA #,
// $AB PLB.
KMRD_TITLE_VARIANT(4C, 4390, KMRD::titles::family4390::jumpAbsolute)
KMRD_TITLE_VARIANT(8D, 4390, KMRD::titles::family4390::storeAbsolute)
KMRD_TITLE_VARIANT(A2, 4390, KMRD::titles::family4390::loadIndexImmediate)
KMRD_TITLE_VARIANT(A9, 4390, KMRD::titles::family4390::loadImmediate)
KMRD_TITLE_VARIANT(AB, 4390, KMRD::titles::family4390::pullDataBank)

namespace KMRD::titles {

namespace family4390 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(4C, 4390), KMRD_VARIANT_ROW(8D, 4390),
                                         KMRD_VARIANT_ROW(A2, 4390), KMRD_VARIANT_ROW(A9, 4390),
                                         KMRD_VARIANT_ROW(AB, 4390)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4390

extern const TitleFamily kTitleFamily4390 = {family4390::registerFamily, {}};

}  // namespace KMRD::titles
