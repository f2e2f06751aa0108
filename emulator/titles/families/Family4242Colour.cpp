// Family 4242, titles 4245-4247: the fixed-colour share of their flashes, the grey palette, the
// colours replaced in work RAM and the interrupt hold-off at one store. File-local names live in the
// family's namespace: the sources of kmrd_titles share compile batches.
#include <algorithm>

#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/HostBytes.h"
#include "emulator/titles/families/Family4242.h"

namespace KMRD::titles {

// Nested: the title-4242 variants of the same opcodes share the family's namespace and a compile batch.
namespace family4242::titles4245 {

// Each colour set is checked in two runs of the CGRAM copy: its first 15 entries against entries
// 17-31, and the rest against entries from 33 on. Entry 32 between the two runs is skipped.
constexpr int kFirstCompared = 17, kSecondCompared = 33, kComparedRun = 15;

// Returns true as soon as any set in family4242ColourSets matches both runs. An empty list of sets
// gives false, and n4242_SetBrightnessPercent then leaves the percentage alone.
bool colourSetShown(const KPPU& k) {
    return std::any_of(family4242ColourSets.begin(), family4242ColourSets.end(), [&](const auto& set) {
        return std::equal(set.begin(), set.begin() + kComparedRun, k.aCgram + kFirstCompared) &&
               std::equal(set.begin() + kComparedRun, set.end(), k.aCgram + kSecondCompared);
    });
}

// Reads two work RAM bytes, low byte first: $40 at offset and $1F at offset + 1 give $1F40.
// Nothing here checks that offset + 1 lies inside workRam.
uint16_t workRamWord(const System& sys, uint32_t offset) {
    return uint16_t(sys.workRam[offset] | sys.workRam[offset + 1] << 8);
}

// The scene whose palette fades with the stronger contrast: these bytes at $0CFD and $0D7F.
constexpr uint8_t kSceneBytesA[] = {0xD0, 0x21, 0x8E, 0x19, 0x2B, 0x11, 0xE9, 0x08, 0xC6, 0x00, 0x84, 0x00, 0x21, 0x00};
// Compared at $0D7F after the 14 bytes at $0CFD; both runs must match for the stronger fade.
constexpr uint8_t kSceneBytesB[] = {0xDD, 0x73, 0xBD, 0x73, 0x9C, 0x6B, 0xBC, 0x6F};
// 128 two-byte colours are read from $0CDB-$0DDA and written to $0BDB-$0CDA. The target ends just
// before the source, so the loop never reads a colour it has already written.
constexpr uint16_t kGreySource = 0x0CDB, kGreyTarget = 0x0BDB;
constexpr int kGreyColours = 128;

// f x (c - 15) / 15 + 15, the division truncating toward zero.
int towardGrey(int component, int f) { return f * (component - 15) / 15 + 15; }

// The pull site and the palette copy both require the work RAM word at $34C7 to equal $1F40.
constexpr uint16_t kStateWord = 0x34C7, kStateValue = 0x1F40;
constexpr uint8_t kCalmValue = 10;
// At the pull site, three bytes from $F433 on are each set to 10.
constexpr uint16_t kCalmBytes = 0xF433;
// The saved low byte must be at most $DF for the three bytes to be set; $E0-$FF leave them as they
// are.
constexpr uint8_t kLastCalmSavedA = 0xDF;
// Both destinations receive the whole of family4242Palette, first $EE30 and then $EE40.
constexpr uint16_t kPaletteCopies[] = {0xEE30, 0xEE40};

// A four-byte range of 24-bit store targets, $7E:F0CB-$7E:F0CE inclusive.
constexpr uint32_t kHoldOffFirst = 0x7EF0CB, kHoldOffLast = 0x7EF0CE;
// Written to interruptHoldOff before defaultBody performs the store.
constexpr int32_t kStoreHoldOff = 12;

// The variants that only look for a brightness address before their default.
template <uint8_t Opcode>
struct BrightnessSite {
    // Title is not used: each brightness site is found by address alone, and then the unchanged
    // instruction runs. This body serves opcodes 0A, 20, 6B, 9C and A2.
    template <unsigned Title>
    [[gnu::always_inline]] static void body(CPU& cpu) {
        n4242_SetBrightnessPercent(cpu);
        defaultBody<Opcode>(cpu);
    }
};

template <unsigned Title>
KMRD_VARIANT_BODY pushAccumulator(CPU& cpu) {
    // Keeps the low byte of cpu.a from the push at the save site. pullAccumulator compares it
    // later, so a pull reached without this push tests whatever byte was saved last.
    if (at23(cpu, addr4242_saveA)) cpu.system().titleHooks.t4242_savedA = uint8_t(cpu.a);
    defaultBody<0x48>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY returnFromSubroutine(CPU& cpu) {
    // The palette copy is tested before the default return runs.
    if (at23(cpu, addr4242_copyPalette)) n4242_CopyPaletteOnState(cpu);
    defaultBody<0x60>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY pullAccumulator(CPU& cpu) {
    System& sys = cpu.system();
    // All three conditions are needed: the pull site, a saved byte of $DF or less, and the state
    // word at $1F40. The bytes are set before the pull itself changes cpu.a.
    if (at23(cpu, addr4242_pullA) && sys.titleHooks.t4242_savedA <= kLastCalmSavedA &&
        workRamWord(sys, kStateWord) == kStateValue)
        std::fill_n(sys.workRam + kCalmBytes, 3, kCalmValue);
    defaultBody<0x68>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY setInterruptDisable(CPU& cpu) {
    // Clears the percentage at the reset site, so a value left from before the reset does not
    // carry over.
    if (at23(cpu, addr4242_resetSei)) cpu.system().titleHooks.t4242_brightnessPercent = 0;
    defaultBody<0x78>(cpu);
}

// The store's target, DBR and the operand, read ahead of the default without the bus.
template <unsigned Title>
KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    System& sys = cpu.system();
    // hostByte gives a negative value when a byte can't be read; then no target is formed and the
    // store runs without a hold-off.
    const int low = hostByte(sys, cpu.programCounter), high = hostByte(sys, cpu.programCounter + 1);
    if (low >= 0 && high >= 0) {
        // Example: dbr $7E with operand bytes $CD, $F0 gives $7EF0CD, which is inside the range,
        // so interruptHoldOff becomes 12.
        const uint32_t target = uint32_t(cpu.dbr) << 16 | uint32_t(high) << 8 | uint32_t(low);
        if (target >= kHoldOffFirst && target <= kHoldOffLast) sys.interruptHoldOff = kStoreHoldOff;
    }
    defaultBody<0x8D>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    // Both helpers return at once unless the program counter is at one of their sites. This A9
    // therefore runs the brightness check first and the grey fade second.
    n4242_SetBrightnessPercent(cpu);
    n4242_FadePaletteToGrey(cpu);
    defaultBody<0xA9>(cpu);
}

}  // namespace family4242::titles4245

// Does nothing unless the program counter is at one of the seven brightness sites and a colour set
// is shown. Later tests override earlier ones: an off site gives 0 and the 25 site gives 25. The
// 35 site needs cpu.a to be exactly $00BF. The X site maps cpu.x $00BC or $00DC to 50, $0218 to 25
// and $01F0 to 30, and leaves any other value as it was.
int n4242_SetBrightnessPercent(CPU& cpu) {
    using namespace family4242::titles4245;
    const bool off = at23(cpu, addr4242_brightnessOff1) || at23(cpu, addr4242_brightnessOff2) ||
                     at23(cpu, addr4242_brightnessOff3) || at23(cpu, addr4242_brightnessOff4);
    const bool by35 = at23(cpu, addr4242_brightness35), byX = at23(cpu, addr4242_brightnessByX),
               by25 = at23(cpu, addr4242_brightness25);
    if (!(off || by35 || byX || by25) || !colourSetShown(cpu.system().ppu)) return 0;
    int32_t& percent = cpu.system().titleHooks.t4242_brightnessPercent;
    if (off) percent = 0;
    if (by25) percent = 25;
    // The whole 16-bit value is compared, so $01BF does not match.
    if (by35 && cpu.a == 0x00BF) percent = 35;
    if (byX) {
        switch (cpu.x) {
        case 0x00BC:
        case 0x00DC: percent = 50; break;
        case 0x0218: percent = 25; break;
        case 0x01F0: percent = 30; break;
        default: break;
        }
    }
    return 0;
}

int n4242_FadePaletteToGrey(CPU& cpu) {
    using namespace family4242::titles4245;
    // The alternate site only counts with cpu.x at $8A00 and dbr at $14; the main site has no
    // further condition.
    if (!at23(cpu, addr4242_greyPalette) && !(at23(cpu, addr4242_greyPaletteAlt) && cpu.x == 0x8A00 && cpu.dbr == 0x14))
        return 0;
    uint8_t* ram = cpu.system().workRam;
    const bool scene = std::equal(std::begin(kSceneBytesA), std::end(kSceneBytesA), ram + 0x0CFD) &&
                       std::equal(std::begin(kSceneBytesB), std::end(kSceneBytesB), ram + 0x0D7F);
    // Each component c becomes f x (c - 15) / 15 + 15. With f = 6, 31 becomes 21 and 0 becomes 9;
    // with f = 13, 31 becomes 28 and 0 becomes 2. Because the division truncates, a component of
    // 14 or 16 becomes 15 either way.
    const int f = scene ? 13 : 6;
    for (int i = 0; i < kGreyColours; ++i) {
        const uint16_t c = workRamWord(cpu.system(), kGreySource + 2 * i);
        const uint16_t grey = colour::make(towardGrey(colour::red(c), f), towardGrey(colour::green(c), f),
                                           towardGrey(colour::blue(c), f));
        // Written low byte first, the order workRamWord reads.
        ram[kGreyTarget + 2 * i] = uint8_t(grey);
        ram[kGreyTarget + 2 * i + 1] = uint8_t(grey >> 8);
    }
    return 0;
}

int n4242_CopyPaletteOnState(CPU& cpu) {
    using namespace family4242::titles4245;
    System& sys = cpu.system();
    // The address wraps within 16 bits, and so does the next one, so $FFFF is followed by $0000.
    const uint16_t at = uint16_t(cpu.d + 0x2A);
    const int low = hostByte(sys, at), high = hostByte(sys, uint16_t(at + 1));
    // Needs the bytes $80 then $02 (the word $0280) and the state word at $1F40. A negative byte
    // from hostByte fails the test.
    if (low != 0x80 || high != 0x02 || workRamWord(sys, kStateWord) != kStateValue) return 0;
    for (const uint16_t copy : kPaletteCopies) std::copy(family4242Palette.begin(), family4242Palette.end(), sys.workRam + copy);
    return 0;
}

// The title parameter is not used; all 13 hook addresses are set here.
void setTitleHookAddresses4245(uint16_t) {
    addr4242_resetSei = 0x008000;
    addr4242_brightness35 = 0x01EE0E;
    addr4242_brightnessOff1 = 0x01EE11;
    addr4242_brightnessByX = 0x02EB3D;
    addr4242_brightnessOff2 = 0x02EB4E;
    addr4242_brightness25 = 0x03F591;
    addr4242_brightnessOff3 = 0x03F5B5;
    addr4242_brightnessOff4 = 0x03F602;
    addr4242_greyPalette = 0x15C6F4;
    addr4242_greyPaletteAlt = 0x008FA7;
    addr4242_saveA = 0x02F678;
    addr4242_pullA = 0x02F68A;
    addr4242_copyPalette = 0x02F57A;
}

namespace family4242 {

void setTitleHookAddresses4246(uint16_t title) {
    // Starts from all of title 4245's addresses and then moves seven of them, so these two steps
    // must stay in this order.
    setTitleHookAddresses4245(title);  // the shared addresses
    addr4242_brightnessByX = 0x02EB40;
    addr4242_brightnessOff2 = 0x02EB51;
    addr4242_greyPalette = 0x15C6EE;
    addr4242_greyPaletteAlt = 0x0091C7;
    addr4242_saveA = 0x02F67B;
    addr4242_pullA = 0x02F68D;
    addr4242_copyPalette = 0x02F57D;
}

}  // namespace family4242
}  // namespace KMRD::titles

// Eleven opcodes, each mapped to a body from titles4245; the same bodies serve every title the
// macro is given.
#define KMRD_FAMILY4242_COLOUR_VARIANTS(title)                                                      \
    KMRD_TITLE_VARIANT(0A, title, KMRD::titles::family4242::titles4245::BrightnessSite<0x0A>::body) \
    KMRD_TITLE_VARIANT(20, title, KMRD::titles::family4242::titles4245::BrightnessSite<0x20>::body) \
    KMRD_TITLE_VARIANT(48, title, KMRD::titles::family4242::titles4245::pushAccumulator)            \
    KMRD_TITLE_VARIANT(60, title, KMRD::titles::family4242::titles4245::returnFromSubroutine)       \
    KMRD_TITLE_VARIANT(68, title, KMRD::titles::family4242::titles4245::pullAccumulator)            \
    KMRD_TITLE_VARIANT(6B, title, KMRD::titles::family4242::titles4245::BrightnessSite<0x6B>::body) \
    KMRD_TITLE_VARIANT(78, title, KMRD::titles::family4242::titles4245::setInterruptDisable)        \
    KMRD_TITLE_VARIANT(8D, title, KMRD::titles::family4242::titles4245::storeAbsolute)              \
    KMRD_TITLE_VARIANT(9C, title, KMRD::titles::family4242::titles4245::BrightnessSite<0x9C>::body) \
    KMRD_TITLE_VARIANT(A2, title, KMRD::titles::family4242::titles4245::BrightnessSite<0xA2>::body) \
    KMRD_TITLE_VARIANT(A9, title, KMRD::titles::family4242::titles4245::loadImmediate)
// Titles 4245, 4246 and 4247 get identical bodies; the sites they test come from the addr4242_
// globals.
KMRD_FAMILY4242_COLOUR_VARIANTS(4245)
KMRD_FAMILY4242_COLOUR_VARIANTS(4246)
KMRD_FAMILY4242_COLOUR_VARIANTS(4247)
#undef KMRD_FAMILY4242_COLOUR_VARIANTS

namespace KMRD::titles::family4242 {

#define KMRD_FAMILY4242_COLOUR_ROWS(title)                                                   \
    KMRD_VARIANT_ROW(0A, title), KMRD_VARIANT_ROW(20, title), KMRD_VARIANT_ROW(48, title),  \
        KMRD_VARIANT_ROW(60, title), KMRD_VARIANT_ROW(68, title), KMRD_VARIANT_ROW(6B, title), \
        KMRD_VARIANT_ROW(78, title), KMRD_VARIANT_ROW(8D, title), KMRD_VARIANT_ROW(9C, title), \
        KMRD_VARIANT_ROW(A2, title), KMRD_VARIANT_ROW(A9, title)
// 33 rows, 11 per title, in the macro's opcode order.
constexpr TitleVariantRow kColourVariants[] = {KMRD_FAMILY4242_COLOUR_ROWS(4245), KMRD_FAMILY4242_COLOUR_ROWS(4246),
                                               KMRD_FAMILY4242_COLOUR_ROWS(4247)};
#undef KMRD_FAMILY4242_COLOUR_ROWS

// A view over the static table, valid for the whole run.
std::span<const TitleVariantRow> colourTitleVariants() { return kColourVariants; }

}  // namespace KMRD::titles::family4242
