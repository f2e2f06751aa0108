// Family 4370 (titles 4370, 4375, 4376). File-local names live in the family's namespace: the
// sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4370.h"

#include <cstring>

#include "emulator/titles/RamWords.h"
#include "emulator/titles/TitleFamily.h"
#include "emulator/titles/families/TitleColour.h"

namespace KMRD::titles {

namespace family4370 {

// These two sites are the same for all three titles; the others are set per title by
// storeAddresses.
constexpr uint32_t kSaveCall = 0x2FFB65;    // JSL, 24-bit
constexpr uint32_t kRestoreSite = 0x2FFB7D;  // REP, 24-bit
constexpr uint32_t kPalette = 0x0300;
constexpr size_t kPaletteBytes = 512;
constexpr uint32_t kEffectWord = 0x1FAD, kEffectByte = 0x0058;
constexpr uint16_t kEffectWordValue = 0x0405;
constexpr uint8_t kEffectByteValue = 2;
constexpr uint16_t kSelectByte = 0x27;
// Colours 128-191 are left as they are when the palette is brightened.
constexpr unsigned kKeptFirst = 128, kKeptLast = 191;

// Ties the saved buffer to the 512 bytes copied in and out, so neither memcpy runs past it.
static_assert(sizeof(TitleHookState::t4370_savedPalette) == kPaletteBytes);

// Both the word at $1FAD and the byte at $0058 must match.
bool inEffect(const System& sys) {
    return workRamWord(sys, kEffectWord) == kEffectWordValue && sys.workRam[kEffectByte] == kEffectByteValue;
}

void savePalette(System& sys) { std::memcpy(sys.titleHooks.t4370_savedPalette, sys.workRam + kPalette, kPaletteBytes); }

template <unsigned Title>
KMRD_VARIANT_BODY jumpToSubroutineLong(CPU& cpu) {
    // The JSL site saves unconditionally; the JSR site saves only while inEffect holds.
    if (at24(cpu, kSaveCall)) savePalette(cpu.system());
    defaultBody<0x22>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpToSubroutine(CPU& cpu) {
    if (at24(cpu, addr4370_saveSite) && inEffect(cpu.system())) savePalette(cpu.system());
    defaultBody<0x20>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY setStatusBits(CPU& cpu) {
    if (at24(cpu, addr4370_brightenSite)) n4370_BrightenSavedPalette(cpu);
    defaultBody<0xE2>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY resetStatusBits(CPU& cpu) {
    if (at24(cpu, kRestoreSite))
        std::memcpy(cpu.system().workRam + kPalette, cpu.system().titleHooks.t4370_savedPalette, kPaletteBytes);
    defaultBody<0xC2>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    if (at23(cpu, addr4370_intensitySite)) {
        // The low five bits of A are replaced by the table value at that index, or by 5 past the
        // end of intensityTable4370; bits 5-15 are kept.
        const unsigned intensity = cpu.a & 0x1F;
        const uint8_t lowered = intensity < intensityTable4370.size() ? intensityTable4370[intensity] : 5;
        cpu.a = uint16_t((cpu.a & 0xFFE0) | lowered);
    } else if (at24(cpu, addr4370_selectSite)) {
        n4370_SelectByDirectPage(cpu);
    }
    defaultBody<0x8D>(cpu);
}

// The SEI and JML of the family count occurrences nothing reads: the default handlers.
template <unsigned Title>
KMRD_VARIANT_BODY setInterruptDisable(CPU& cpu) {
    defaultBody<0x78>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpLong(CPU& cpu) {
    defaultBody<0x5C>(cpu);
}

void storeAddresses(uint16_t title) {
    // 4376 has its own save, brighten and select sites, and only 4375 differs at the intensity
    // site.
    const bool early = title == 4376;
    addr4370_saveSite = early ? 0x0095DF : 0x009615;
    addr4370_brightenSite = early ? 0x0095EB : 0x009621;
    addr4370_intensitySite = title == 4375 ? 0x299A96 : 0x299A9E;
    addr4370_selectSite = early ? 0x00BFEE : 0x00C02F;
}

}  // namespace family4370

// Reads the saved copy rather than the current palette, so repeated calls don't compound; each
// word outside 128-191 is blended half way toward 0x7FFF.
void n4370_BrightenSavedPalette(CPU& cpu) {
    using namespace family4370;
    System& sys = cpu.system();
    if (!inEffect(sys)) return;
    const uint8_t* saved = sys.titleHooks.t4370_savedPalette;
    for (unsigned n = 0; n < 256; ++n) {
        if (n >= kKeptFirst && n <= kKeptLast) continue;
        // Saved bytes are low byte first.
        const uint16_t c = uint16_t(saved[2 * n] | saved[2 * n + 1] << 8);
        setWorkRamWord(sys, kPalette + 2 * n, blendColour(c, 0x7FFF, 0.5));
    }
}

void n4370_SelectByDirectPage(CPU& cpu) {
    // D + $27 is wrapped to 16 bits before indexing work RAM; a value of 1, 4 or 7 sets the low
    // byte of A to 8, and any other value sets it to 0.
    const uint8_t value = cpu.system().workRam[uint16_t(cpu.d + family4370::kSelectByte)];
    cpu.a = uint16_t((cpu.a & 0xFF00) | (value == 1 || value == 4 || value == 7 ? 8 : 0));
}

}  // namespace KMRD::titles

#define FAMILY4370_VARIANTS(title)                                                  \
    KMRD_TITLE_VARIANT(20, title, KMRD::titles::family4370::jumpToSubroutine)      \
    KMRD_TITLE_VARIANT(22, title, KMRD::titles::family4370::jumpToSubroutineLong)  \
    KMRD_TITLE_VARIANT(5C, title, KMRD::titles::family4370::jumpLong)              \
    KMRD_TITLE_VARIANT(78, title, KMRD::titles::family4370::setInterruptDisable)   \
    KMRD_TITLE_VARIANT(8D, title, KMRD::titles::family4370::storeAbsolute)         \
    KMRD_TITLE_VARIANT(C2, title, KMRD::titles::family4370::resetStatusBits)       \
    KMRD_TITLE_VARIANT(E2, title, KMRD::titles::family4370::setStatusBits)
FAMILY4370_VARIANTS(4370)
FAMILY4370_VARIANTS(4375)
FAMILY4370_VARIANTS(4376)
#undef FAMILY4370_VARIANTS

namespace KMRD::titles {

namespace family4370 {
#define FAMILY4370_ROWS(title)                                                                                    \
    KMRD_VARIANT_ROW(20, title), KMRD_VARIANT_ROW(22, title), KMRD_VARIANT_ROW(5C, title), KMRD_VARIANT_ROW(78, title), \
        KMRD_VARIANT_ROW(8D, title), KMRD_VARIANT_ROW(C2, title), KMRD_VARIANT_ROW(E2, title)
constexpr TitleVariantRow kVariants[] = {FAMILY4370_ROWS(4370), FAMILY4370_ROWS(4375), FAMILY4370_ROWS(4376)};
#undef FAMILY4370_ROWS
// Title 4370 and the range 4375-4376 share storeAddresses, which uses the title number to pick the
// sites.
constexpr TitleAddressRow kAddresses[] = {{4370, 4370, storeAddresses}, {4375, 4376, storeAddresses}};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4370

extern const TitleFamily kTitleFamily4370 = {family4370::registerFamily, family4370::kAddresses};

}  // namespace KMRD::titles
