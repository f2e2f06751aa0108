// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4209.h"

#include <algorithm>
#include <array>

#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4209 {

// Each flash start writes this count anew, so a start while one is running restarts the count at
// 20 rather than adding to it.
constexpr int32_t kFlashFrames = 20;
// Work-RAM offsets: the colour row spans $1564-$1583 (16 words) and the palette spans $1404-$1603
// (256 words).
constexpr uint16_t kColourRow = 0x1564, kPalette = 0x1404;
constexpr uint32_t kPaletteInRom = 0x3A7;
constexpr int kRowColours = 16, kPaletteColours = 256;
// Mid grey has 16 in each of the three 5-bit channels, and white has 31 in each.
constexpr uint16_t kMidGrey = 0x4210, kWhite = 0x7FFF;

// Instructions, 23-bit form.
constexpr std::array<uint32_t, 7> kFlashLoads = {0x048CF2, 0x04C3AC, 0x088CF9, 0x09C978, 0x0A8295, 0x0AD068, 0x0B858E};
constexpr uint32_t kGreyRowIndexLoad = 0x04BF71;  // LDX #, flag byte $0DD2
constexpr uint32_t kGreyRowCall = 0x0C806D;       // JSR
constexpr uint32_t kSkippedBranch = 0x008343;     // BEQ

// LDA a sites and the work-RAM flag byte each one tests.
struct FlaggedLoad {
    uint32_t address;
    uint16_t flag;
};
constexpr std::array<FlaggedLoad, 4> kGreyRowLoads = {
    FlaggedLoad{0x05BD8B, 0x0C02}, FlaggedLoad{0x088FB5, 0x0BE2}, FlaggedLoad{0x04B65D, 0x0DC4},
    FlaggedLoad{0x04C6DB, 0x0D9A}};

void startFlash(CPU& cpu) { hookStore(cpu.system().titleHooks.t4209_flashTimer, kFlashFrames); }

// Little-endian: $4210 goes in as $10, then $42.
void storeWord(uint8_t* at, uint16_t word) {
    at[0] = uint8_t(word);
    at[1] = uint8_t(word >> 8);
}

// The row filled with `colour`, then its entries 1, 8 and 15 white.
void paintRow(uint8_t* ram, uint16_t colour) {
    for (int i = 0; i < kRowColours; ++i) storeWord(ram + kColourRow + 2 * i, colour);
    // This runs after the fill, so the three white entries overwrite the fill colour.
    for (const int entry : {1, 8, 15}) storeWord(ram + kColourRow + 2 * entry, kWhite);
}

// The grey row of the LDX # and LDA a sites: the flag byte starts the flash; the row is grey either way.
void greyRowOnFlag(CPU& cpu, uint16_t flag) {
    uint8_t* ram = cpu.system().workRam;
    if (ram[flag] != 0) startFlash(cpu);
    paintRow(ram, kMidGrey);
}

// Integer arithmetic moves the channel toward 31 by a/256 of the gap. For c = 0 and a = 138: 0 +
// 4278 / 256 = 16. A channel of 31 stays 31.
int brighten(int channel, int a) { return colour::clamp31(channel + a * (31 - channel) / 256); }

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    if (std::any_of(kFlashLoads.begin(), kFlashLoads.end(), [&](uint32_t site) { return at23(cpu, site); }))
        startFlash(cpu);
    defaultBody<0xA9>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadIndexImmediate(CPU& cpu) {
    if (at23(cpu, kGreyRowIndexLoad)) greyRowOnFlag(cpu, 0x0DD2);
    defaultBody<0xA2>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadAbsolute(CPU& cpu) {
    for (const FlaggedLoad& site : kGreyRowLoads)
        if (at23(cpu, site.address)) greyRowOnFlag(cpu, site.flag);
    defaultBody<0xAD>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpToSubroutine(CPU& cpu) {
    if (at23(cpu, kGreyRowCall)) n4209_GreyRow(cpu);
    defaultBody<0x20>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY branchIfEqual(CPU& cpu) {
    // A returned 1 ends the variant before the default BEQ, so at this site the game's branch
    // never runs. Elsewhere the default BEQ runs as usual.
    if (at23(cpu, kSkippedBranch) && n4209_SkipBranch(cpu)) return;
    defaultBody<0xF0>(cpu);
}

}  // namespace family4209

int n4209_GreyRow(CPU& cpu) {
    using namespace family4209;
    uint8_t* ram = cpu.system().workRam;
    // Either flag byte starts the flash; with both at 0, the row goes white instead of grey.
    const bool flash = ram[0x0DC4] != 0 || ram[0x0DD6] != 0;
    if (flash) startFlash(cpu);
    paintRow(ram, flash ? kMidGrey : kWhite);
    return 0;
}

int n4209_SkipBranch(CPU& cpu) {
    // This is the only step taken in place of the default BEQ: one byte is added to the program
    // counter, and no cycles are charged here.
    cpu.programCounter += 1;
    // Example: A = $0003 has bit 0 set and brightens by 138, while A = $0002 brightens by 117.
    n4209_BrightenPalette(cpu, (cpu.a & 1) ? 138 : 117);
    return 1;
}

void n4209_BrightenPalette(CPU& cpu, int a) {
    using namespace family4209;
    System& sys = cpu.system();
    // The writes need 0x3A7 + 512 = 0x5A7 bytes, so a missing or shorter image returns before any
    // byte changes.
    if (sys.romImage == nullptr || sys.romSize < kPaletteInRom + 2 * kPaletteColours) return;
    const uint8_t* palette = sys.workRam + kPalette;
    uint8_t* rom = sys.romImage + kPaletteInRom;
    for (int i = 0; i < kPaletteColours; ++i) {
        // Each work-RAM colour is read little-endian, two bytes per colour, and the brightened
        // colour goes to the same index in the ROM copy.
        const uint16_t c = uint16_t(palette[2 * i] | palette[2 * i + 1] << 8);
        storeWord(rom + 2 * i, colour::make(brighten(colour::red(c), a), brighten(colour::green(c), a),
                                            brighten(colour::blue(c), a)));
    }
}

}  // namespace KMRD::titles

// Each title gets five variants, one per opcode, and the rows below repeat the same opcode and
// title pairs.
#define KMRD_FAMILY4209_VARIANTS(title)                                            \
    KMRD_TITLE_VARIANT(20, title, KMRD::titles::family4209::jumpToSubroutine)      \
    KMRD_TITLE_VARIANT(A2, title, KMRD::titles::family4209::loadIndexImmediate)    \
    KMRD_TITLE_VARIANT(A9, title, KMRD::titles::family4209::loadImmediate)         \
    KMRD_TITLE_VARIANT(AD, title, KMRD::titles::family4209::loadAbsolute)          \
    KMRD_TITLE_VARIANT(F0, title, KMRD::titles::family4209::branchIfEqual)
KMRD_FAMILY4209_VARIANTS(4209)
KMRD_FAMILY4209_VARIANTS(4210)
KMRD_FAMILY4209_VARIANTS(4379)
#undef KMRD_FAMILY4209_VARIANTS

namespace KMRD::titles {

namespace family4209 {
#define KMRD_FAMILY4209_ROWS(title)                                                          \
    KMRD_VARIANT_ROW(20, title), KMRD_VARIANT_ROW(A2, title), KMRD_VARIANT_ROW(A9, title), \
        KMRD_VARIANT_ROW(AD, title), KMRD_VARIANT_ROW(F0, title)
constexpr TitleVariantRow kVariants[] = {KMRD_FAMILY4209_ROWS(4209), KMRD_FAMILY4209_ROWS(4210),
                                         KMRD_FAMILY4209_ROWS(4379)};
#undef KMRD_FAMILY4209_ROWS
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4209

// There are no address rows, because every address this family uses is a constant above.
extern const TitleFamily kTitleFamily4209 = {family4209::registerFamily, {}};

}  // namespace KMRD::titles
