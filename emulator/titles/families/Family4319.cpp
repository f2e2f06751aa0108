// Family 4319 (titles 4319, 4320, 4405; triggers in the 24-bit form): one body per opcode, the titles
// differ in their hook addresses only. File-local names live in the family's namespace: the sources
// of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4319.h"

#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4319 {

// An STZ at this address sets the fade level back to 0, which stops the dimming at the branch
// sites.
constexpr uint32_t kLevelOff = 0x00FF90;    // STZ abs: the effect has ended
// The brightness byte is at D + 0xC3 in bank 0 and is overwritten with 0x17 while a fade level is
// set.
constexpr uint16_t kBrightnessByte = 0xC3;  // direct page
constexpr uint8_t kForcedBrightness = 0x17;
constexpr uint8_t kBlackFixedColour = 0xE0;  // all three components, intensity 0
// 256 colours of two bytes each from $0500, so the buffer ends at $06FF.
constexpr uint32_t kPaletteBuffer = 0x0500, kPaletteColours = 256;
constexpr uint16_t kGrey = 0x2D6B;
// The compared block is 10 by 10 tiles at rows 18-27 and columns 12-21 of a 32-tile-wide screen.
constexpr int kFirstRow = 18, kFirstColumn = 12, kBlockSize = 10;

// The jump index of the game's state table and the fade level it stands for.
struct FadeEntry {
    uint16_t x;
    uint16_t level;
};
// Entries with level 0 clear the fade level when their X is dispatched. An X missing from the
// table leaves the level unchanged.
constexpr FadeEntry kFadeLevels[] = {
    {22, 10}, {20, 11}, {32, 11}, {10, 12}, {18, 12}, {30, 12}, {42, 12}, {8, 13},  {16, 13}, {28, 13},
    {40, 13}, {6, 14},  {14, 14}, {26, 14}, {38, 14}, {4, 15},  {12, 15}, {24, 15}, {36, 15}, {44, 15},
    {0, 0},   {34, 0},  {46, 0},  {48, 0},  {50, 0},  {52, 0},  {54, 0},  {56, 0},
};

template <unsigned Title>
KMRD_VARIANT_BODY branchAlways(CPU& cpu) {
    const bool siteA = at24(cpu, addr4319_dimSiteA);
    const bool siteBC = at24(cpu, addr4319_dimSiteB) || at24(cpu, addr4319_dimSiteC);
    // All three sites act only while the fade level is nonzero.
    if ((siteA || siteBC) && cpu.system().titleHooks.t4319_fadeLevel != 0) {
        System& sys = cpu.system();
        // The write goes through the bus in bank 0; D + 0xC3 wraps within 16 bits.
        sys.write8(0, uint16_t(cpu.d + kBrightnessByte), kForcedBrightness);
        // Only sites B and C also clear the fixed colour.
        if (siteBC) KPPU::writeIO(sys.ppu, 0x2132, kBlackFixedColour);
    }
    defaultBody<0x80>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeZeroAbsolute(CPU& cpu) {
    if (at24(cpu, kLevelOff)) cpu.system().titleHooks.t4319_fadeLevel = 0;
    defaultBody<0x9C>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY setStatus(CPU& cpu) {
    if (at24(cpu, addr4319_screenCheckA) || at24(cpu, addr4319_screenCheckB)) n4319_GreyPaletteOnScreen(cpu);
    defaultBody<0xE2>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpToSubroutineIndexed(CPU& cpu) {
    if (at24(cpu, addr4319_stateDispatch)) n4319_SetFadeLevelFromX(cpu);
    defaultBody<0xFC>(cpu);
}

// Title 4405 has its own set throughout. 4319 and 4320 differ only in the two screen-check
// addresses.
void storeAddresses(uint16_t title) {
    const bool t4405 = title == 4405;
    addr4319_screenCheckA = t4405 ? 0xC06586 : title == 4320 ? 0xC06596 : 0xC0659C;
    addr4319_screenCheckB = t4405 ? 0xC065E9 : title == 4320 ? 0xC065F9 : 0xC065FF;
    addr4319_stateDispatch = t4405 ? 0xD2C11E : 0xD2B7A7;
    addr4319_dimSiteA = t4405 ? 0xD2C1AF : 0xD2B838;
    addr4319_dimSiteB = t4405 ? 0xD2C1EC : 0xD2B875;
    addr4319_dimSiteC = t4405 ? 0xD2C204 : 0xD2B88D;
}

}  // namespace family4319

int n4319_SetFadeLevelFromX(CPU& cpu) {
    using namespace family4319;
    // The first entry matching the full 16-bit X wins. For example, X = 18 sets level 12, and X =
    // 34 sets 0.
    for (const FadeEntry& entry : kFadeLevels)
        if (entry.x == cpu.x) {
            cpu.system().titleHooks.t4319_fadeLevel = entry.level;
            break;
        }
    return 0;
}

// The screen is read only through BG3's first-screen pointer, which lies whole inside video RAM.
int n4319_GreyPaletteOnScreen(CPU& cpu) {
    using namespace family4319;
    System& sys = cpu.system();
    // This is BG3 (index 2), first screen.
    const uint16_t* screen = bgScreenPointers(sys.ppu, 2, 0);
    for (int row = 0; row < kBlockSize; ++row)
        for (int column = 0; column < kBlockSize; ++column)
            if (screen[(kFirstRow + row) * 32 + kFirstColumn + column] != family4319TilemapReference[row * kBlockSize + column])
                return 0;
    // Every colour is written low byte first, so all 512 bytes alternate 0x6B, 0x2D.
    for (uint32_t i = 0; i < kPaletteColours; ++i) {
        sys.workRam[kPaletteBuffer + 2 * i] = uint8_t(kGrey);
        sys.workRam[kPaletteBuffer + 2 * i + 1] = uint8_t(kGrey >> 8);
    }
    return 0;
}

}  // namespace KMRD::titles

#define KMRD_FAMILY4319_VARIANTS(title)                                              \
    KMRD_TITLE_VARIANT(80, title, KMRD::titles::family4319::branchAlways)            \
    KMRD_TITLE_VARIANT(9C, title, KMRD::titles::family4319::storeZeroAbsolute)       \
    KMRD_TITLE_VARIANT(E2, title, KMRD::titles::family4319::setStatus)               \
    KMRD_TITLE_VARIANT(FC, title, KMRD::titles::family4319::jumpToSubroutineIndexed)
KMRD_FAMILY4319_VARIANTS(4319)
KMRD_FAMILY4319_VARIANTS(4320)
KMRD_FAMILY4319_VARIANTS(4405)
#undef KMRD_FAMILY4319_VARIANTS

#define KMRD_FAMILY4319_ROWS(title) \
    KMRD_VARIANT_ROW(80, title), KMRD_VARIANT_ROW(9C, title), KMRD_VARIANT_ROW(E2, title), KMRD_VARIANT_ROW(FC, title)

namespace KMRD::titles {

namespace family4319 {
constexpr TitleVariantRow kVariants[] = {KMRD_FAMILY4319_ROWS(4319), KMRD_FAMILY4319_ROWS(4320),
                                         KMRD_FAMILY4319_ROWS(4405)};
constexpr TitleAddressRow kAddresses[] = {{4319, 4320, storeAddresses}, {4405, 4405, storeAddresses}};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4319

extern const TitleFamily kTitleFamily4319 = {family4319::registerFamily, family4319::kAddresses};

}  // namespace KMRD::titles

#undef KMRD_FAMILY4319_ROWS
