// Family 4310 (titles 4310, 4311, 4312): the lightened flash palette and its restore, the white
// colour on a pointer, the brightened colour and the flash filter's start. File-local names live in
// the family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4310.h"

#include <algorithm>

#include "emulator/titles/HostBytes.h"
#include "emulator/titles/families/TitleColour.h"

namespace KMRD::titles {

namespace family4310 {

// These are the factors for the blend toward white: 0.4 gives the lightened set, and 0.0 leaves
// each table colour as it is.
constexpr double kLightened = 0.4, kPlain = 0.0;
constexpr uint16_t kWhite = 0x7FFF;
constexpr uint16_t kPointerOffset = 0x40;
constexpr uint32_t kStoredColour = 0x6103;  // work-RAM offset
constexpr int kBrightenStep = 3;
// Stored into the hook state at the flash site; the SEI site puts both back to 0.
constexpr int32_t kFlashLevel = 5, kFlashFrames = 10;
// Only an A of exactly $001F is replaced at the flash site; any other value passes through.
constexpr uint16_t kFlashA = 0x001F, kFlashAReplaced = 0x18D2;

// The colours a flash changes, in the order written; colours 65-79 tell which set the buffer holds.
struct ColourRun {
    int first, last;
};
// 3 + 15 + 15 = 33 colours, each written to the buffer and to CGRAM in this order.
constexpr ColourRun kFlashRuns[] = {{17, 19}, {65, 79}, {81, 95}};
constexpr ColourRun kTellingRun = {65, 79};

// Offsets wrap at 17 bits (mask $1FFFF): base $1743 and index 17 give $1743 + 34 = $1765.
uint32_t bufferOffset(int index) { return (addr4310_paletteBase + 2u * unsigned(index)) & 0x1FFFF; }

uint16_t bufferColour(const System& sys, int index) {
    // The high byte's offset is masked again, so a low byte at $1FFFF pairs with a high byte at
    // $00000.
    return uint16_t(sys.workRam[bufferOffset(index)] | sys.workRam[bufferOffset(index) + 1 & 0x1FFFF] << 8);
}

void setBufferColour(System& sys, int index, uint16_t colour) {
    sys.workRam[bufferOffset(index)] = uint8_t(colour);
    sys.workRam[bufferOffset(index) + 1 & 0x1FFFF] = uint8_t(colour >> 8);
}

// Compares only the fifteen colours 65-79 with the table lightened by `factor`; the first mismatch
// returns false.
bool bufferHolds(CPU& cpu, double factor) {
    for (int i = kTellingRun.first; i <= kTellingRun.last; ++i)
        if (bufferColour(cpu.system(), i) != n4310_LightenColour(cpu, i, factor)) return false;
    return true;
}

// From the colours of factor `from` to those of factor `to`, into the buffer and through the CGRAM
// ports; nothing unless the buffer holds the `from` set and not already the `to` set.
void switchColours(CPU& cpu, double from, double to) {
    // Returns early when the buffer already holds the target set, or when it holds neither set.
    if (bufferHolds(cpu, to) || !bufferHolds(cpu, from)) return;
    System& sys = cpu.system();
    for (const ColourRun& run : kFlashRuns) {
        for (int i = run.first; i <= run.last; ++i) {
            const uint16_t colour = n4310_LightenColour(cpu, i, to);
            setBufferColour(sys, i, colour);
            // Each colour sets the CGRAM address itself, then writes its low and high byte to
            // $2122, so the three runs need not be contiguous.
            KPPU::writeIO(sys.ppu, 0x2121, uint32_t(i));
            KPPU::writeIO(sys.ppu, 0x2122, colour & 0xFF);
            KPPU::writeIO(sys.ppu, 0x2122, colour >> 8);
        }
    }
}

template <unsigned Title>
KMRD_VARIANT_BODY setInterruptDisable(CPU& cpu) {
    // Clears the flash timer and level before the default SEI.
    if (at24(cpu, addr4310_reset)) {
        TitleHookState& hooks = cpu.system().titleHooks;
        hookStore(hooks.t4310_flashTimer, 0);
        hookStore(hooks.t4310_flashLevel, 0);
    }
    defaultBody<0x78>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadXImmediate(CPU& cpu) {
    if (at24(cpu, addr4310_flash)) {
        TitleHookState& hooks = cpu.system().titleHooks;
        hookStore(hooks.t4310_flashLevel, kFlashLevel);
        hookStore(hooks.t4310_flashTimer, kFlashFrames);
        if (cpu.a == kFlashA) cpu.a = kFlashAReplaced;
    }
    defaultBody<0xA2>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    if (at24(cpu, addr4310_brighten)) n4310_BrightenA(cpu);
    defaultBody<0x8D>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeLong(CPU& cpu) {
    if (at24(cpu, addr4310_lighten)) n4310_LightenPalette(cpu);
    // Both sites are tested; since their addresses differ, at most one matches per call.
    if (at24(cpu, addr4310_restore)) n4310_RestorePalette(cpu);
    defaultBody<0x8F>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadIndirectLong(CPU& cpu) {
    if (at24(cpu, addr4310_whiteCheck)) n4310_WhiteOnPointer(cpu);
    defaultBody<0xA7>(cpu);
}

// PHP, REP and STA long,X test nothing.
template <unsigned Title>
KMRD_VARIANT_BODY pushStatus(CPU& cpu) {
    defaultBody<0x08>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY resetFlags(CPU& cpu) {
    defaultBody<0xC2>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeLongIndexed(CPU& cpu) {
    defaultBody<0x9F>(cpu);
}

void storeAddresses(uint16_t title) {
    // Only title 4311 takes the second set of addresses; 4310 and 4312 share the first.
    const bool second = title == 4311;
    addr4310_reset = second ? 0x00FAF4 : 0x00FAF3;
    addr4310_flash = second ? 0xC22F72 : 0xC22F69;
    addr4310_brighten = second ? 0xC108E6 : 0xC10934;
    addr4310_lighten = second ? 0xC119FB : 0xC11A49;
    addr4310_restore = second ? 0xC11A04 : 0xC11A52;
    addr4310_whiteCheck = second ? 0xC03EBB : 0xC03E89;
    addr4310_whitePointer = second ? 0xC13A11 : 0xC13A5F;
    // This is a work-RAM offset, not a bus address; bufferOffset adds 2 per colour to it.
    addr4310_paletteBase = second ? 0x1745 : 0x1743;
}

}  // namespace family4310

uint16_t n4310_LightenColour(const CPU&, int index, double factor) {
    // Out-of-range indices are clamped to 0 or 95 rather than rejected, so index 120 reads entry
    // 95.
    const int32_t entry = kLightenColours4310[size_t(std::clamp(index, 0, int(kLightenColours4310.size()) - 1))];
    // Entries of -1 hold no colour and give 0 whatever the factor.
    if (entry < 0) return 0;
    // With factor 0.4, a component of 11 becomes 11 + (31 - 11) x 0.4 = 19.
    return blendColour(uint16_t(entry), family4310::kWhite, factor);
}

int n4310_LightenPalette(CPU& cpu) {
    family4310::switchColours(cpu, family4310::kPlain, family4310::kLightened);
    return 0;
}

int n4310_RestorePalette(CPU& cpu) {
    family4310::switchColours(cpu, family4310::kLightened, family4310::kPlain);
    return 0;
}

int n4310_WhiteOnPointer(CPU& cpu) {
    using namespace family4310;
    // Only buffer colour 0 in work RAM is changed; CGRAM is not written here.
    if (directPagePointer(cpu, kPointerOffset) == int32_t(addr4310_whitePointer)) setBufferColour(cpu.system(), 0, kWhite);
    return 0;
}

int n4310_BrightenA(CPU& cpu) {
    using namespace family4310;
    const System& sys = cpu.system();
    const uint16_t stored = uint16_t(sys.workRam[kStoredColour] | sys.workRam[kStoredColour + 1] << 8);
    // Each component gains 3 and stops at 31: components 10, 29 and 31 become 13, 31 and 31.
    const auto brighter = [](int c) { return std::min(c + kBrightenStep, 31); };
    // The rebuilt colour replaces A, so the default STA that follows stores the brightened value.
    cpu.a = colour::make(brighter(colour::red(stored)), brighter(colour::green(stored)), brighter(colour::blue(stored)));
    return 0;
}

}  // namespace KMRD::titles

// Eight opcode slots per title; this list must match the rows built by KMRD_FAMILY4310_ROWS below.
#define KMRD_FAMILY4310_VARIANTS(title)                                              \
    KMRD_TITLE_VARIANT(08, title, KMRD::titles::family4310::pushStatus)              \
    KMRD_TITLE_VARIANT(78, title, KMRD::titles::family4310::setInterruptDisable)     \
    KMRD_TITLE_VARIANT(8D, title, KMRD::titles::family4310::storeAbsolute)           \
    KMRD_TITLE_VARIANT(8F, title, KMRD::titles::family4310::storeLong)               \
    KMRD_TITLE_VARIANT(9F, title, KMRD::titles::family4310::storeLongIndexed)        \
    KMRD_TITLE_VARIANT(A2, title, KMRD::titles::family4310::loadXImmediate)          \
    KMRD_TITLE_VARIANT(A7, title, KMRD::titles::family4310::loadIndirectLong)        \
    KMRD_TITLE_VARIANT(C2, title, KMRD::titles::family4310::resetFlags)
KMRD_FAMILY4310_VARIANTS(4310)
KMRD_FAMILY4310_VARIANTS(4311)
KMRD_FAMILY4310_VARIANTS(4312)
#undef KMRD_FAMILY4310_VARIANTS

namespace KMRD::titles {

namespace family4310 {
#define KMRD_FAMILY4310_ROWS(title)                                                                       \
    KMRD_VARIANT_ROW(08, title), KMRD_VARIANT_ROW(78, title), KMRD_VARIANT_ROW(8D, title),                \
        KMRD_VARIANT_ROW(8F, title), KMRD_VARIANT_ROW(9F, title), KMRD_VARIANT_ROW(A2, title),            \
        KMRD_VARIANT_ROW(A7, title), KMRD_VARIANT_ROW(C2, title)
// Three titles times eight opcodes give 24 rows.
constexpr TitleVariantRow kVariants[] = {KMRD_FAMILY4310_ROWS(4310), KMRD_FAMILY4310_ROWS(4311),
                                         KMRD_FAMILY4310_ROWS(4312)};
#undef KMRD_FAMILY4310_ROWS
// One address row covers 4310-4312, so storeAddresses runs for each of them.
constexpr TitleAddressRow kAddresses[] = {{4310, 4312, storeAddresses}};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4310

extern const TitleFamily kTitleFamily4310 = {family4310::registerFamily, family4310::kAddresses};

}  // namespace KMRD::titles
