// Family 4354 (titles 4354-4358; triggers in the 23-bit form). File-local names live in the family's
// namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4354.h"

#include <array>

#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/TitleFamily.h"
#include "emulator/titles/families/TitleColour.h"

namespace KMRD::titles {

namespace family4354 {

// Trigger of the INC d body; only title 4354 registers that opcode, so the other four titles never
// test it.
constexpr uint32_t kPointerStep = 0x00E041;   // INC d, title 4354
// Start of the grey copy: 256 colours of two bytes each fill $15000-$151FF of work RAM, low byte
// first.
constexpr uint32_t kGreyCopy = 0x15000;       // work RAM $7F:5000
constexpr uint32_t kPointerBytes = 0x0017;    // work RAM $0017-$0019: low, middle, bank
// Each RTS at addr4354_setByte writes kForcedValue here before the return runs, however often it
// runs.
constexpr uint32_t kForcedByte = 0x19EF;
constexpr uint8_t kForcedValue = 31;
constexpr int16_t kStoreLine = 230;
constexpr int32_t kFlashFrames = 10, kFlashStrength = 3;
// The current INC d pointer and the one from two INC d runs earlier; both must match for A to
// change.
constexpr int32_t kMatchPointer = 0x00F294, kMatchEarlier = 0x03CB2F;

// The last three pointers of the INC d site, oldest first; for the life of the process.
std::array<int32_t, 3> pointerHistory{};

// Picks the target grey level from colour 17's raw value: two values give 9, one gives 11, and
// every other value gives 13.
int greyLevel(uint16_t colour17) {
    if (colour17 == 0x296E || colour17 == 0x56B5) return 9;
    return colour17 == 0x55AC ? 11 : 13;
}

uint16_t greyCopy(uint16_t c, int level) {
    // The colour's luminance plus 8 becomes three grey components before the pull.
    const std::array<double, 3> grey = greyComponents(luminance(c) + 8);
    // Each component moves three quarters of the way to the level: 5 pulled toward 13 becomes 5 +
    // 8 * 0.75 = 11.
    const auto pull = [level](double v) { return componentValue(v + (level - v) * 0.75); };
    return colour::make(pull(grey[0]), pull(grey[1]), pull(grey[2]));
}

template <unsigned Title>
KMRD_VARIANT_BODY loadXImmediate(CPU& cpu) {
    // The copy runs first and the LDX # then executes as usual, so the game's registers come out
    // the same.
    if (at23(cpu, addr4354_greyPalette)) n4354_GreyPaletteCopy(cpu);
    defaultBody<0xA2>(cpu);
}

// Before line 230 the instruction three bytes before the store runs again instead: the wait is a loop
// of the game's own instructions, never a loop inside one.
template <unsigned Title>
KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    if (at23(cpu, addr4354_storeWait) && cpu.system().currentLine < kStoreLine) {
        // Only the low 16 bits move back by 4, wrapping inside the bank while the upper bits stay:
        // $00:E57D becomes $00:E579, and $01:0002 becomes $01:FFFE.
        cpu.programCounter = (cpu.programCounter & 0xFFFF0000u) | uint16_t(cpu.programCounter - 4);
        return;
    }
    defaultBody<0x8D>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY returnFromSubroutine(CPU& cpu) {
    // The byte is written before the RTS pops its return address.
    if (at23(cpu, addr4354_setByte)) cpu.system().workRam[kForcedByte] = kForcedValue;
    defaultBody<0x60>(cpu);
}

// No trigger: the default store.
template <unsigned Title>
KMRD_VARIANT_BODY storeDirect(CPU& cpu) {
    defaultBody<0x85>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY incrementDirect(CPU& cpu) {
    // The history is updated, and A may be changed, before INC d itself executes.
    if (at23(cpu, kPointerStep)) nTNB_Msg_30114_Program_00(cpu);
    defaultBody<0xE6>(cpu);
}

void storeAddresses(uint16_t title) {
    // Titles 4355 and 4358 have both sites four bytes lower than 4354, 4356 and 4357.
    const bool early = title == 4355 || title == 4358;
    addr4354_greyPalette = early ? 0x01D62D : 0x01D631;
    addr4354_setByte = early ? 0x01B7B8 : 0x01B7BC;
    // Only 4354 and 4356 (same address) and 4358 get a wait site; this matches the three STA a
    // registrations below.
    addr4354_storeWait = title == 4358 ? 0x00E628 : title == 4354 || title == 4356 ? 0x00E57C : 0;
}

}  // namespace family4354

void n4354_GreyPaletteCopy(CPU& cpu) {
    using namespace family4354;
    System& sys = cpu.system();
    // The level is chosen once, before the loop, so every copied colour is pulled toward the same
    // level.
    const int level = greyLevel(rawColour(sys.ppu, 17));
    for (unsigned n = 0; n < 256; ++n) {
        const uint16_t grey = greyCopy(rawColour(sys.ppu, n), level);
        sys.workRam[kGreyCopy + 2 * n] = uint8_t(grey);
        sys.workRam[kGreyCopy + 2 * n + 1] = uint8_t(grey >> 8);
    }
    // Each copy rearms the flash compensation to 10 frames at strength 3.
    hookStore(sys.titleHooks.t4354_flashCountdown, kFlashFrames);
    hookStore(sys.titleHooks.t4354_flashStrength, kFlashStrength);
}

void nTNB_Msg_30114_Program_00(CPU& cpu) {
    using namespace family4354;
    const uint8_t* bytes = cpu.system().workRam + kPointerBytes;
    // Three little-endian bytes form a 24-bit pointer, with the bank byte in bits 16-23.
    const int32_t pointer = bytes[0] | bytes[1] << 8 | bytes[2] << 16;
    // The oldest entry drops out: afterwards [0] holds the pointer from two calls ago and [2] the
    // current one.
    pointerHistory = {pointerHistory[1], pointerHistory[2], pointer};
    // Only A's low byte becomes $AA; the high byte stays.
    if (pointer == kMatchPointer && pointerHistory[0] == kMatchEarlier) cpu.a = uint16_t((cpu.a & 0xFF00) | 0xAA);
}

// After a clear, [0] holds a real pointer again only from the third INC d run, so no match can
// happen before then.
void clearTNB_Msg_30114_History() { family4354::pointerHistory = {}; }

}  // namespace KMRD::titles

// All five titles get the same three bodies; the rows in kVariants below must list the same
// opcodes and titles.
#define FAMILY4354_VARIANTS(title)                                                         \
    KMRD_TITLE_VARIANT(60, title, KMRD::titles::family4354::returnFromSubroutine)          \
    KMRD_TITLE_VARIANT(85, title, KMRD::titles::family4354::storeDirect)                   \
    KMRD_TITLE_VARIANT(A2, title, KMRD::titles::family4354::loadXImmediate)
FAMILY4354_VARIANTS(4354)
FAMILY4354_VARIANTS(4355)
FAMILY4354_VARIANTS(4356)
FAMILY4354_VARIANTS(4357)
FAMILY4354_VARIANTS(4358)
#undef FAMILY4354_VARIANTS
KMRD_TITLE_VARIANT(8D, 4354, KMRD::titles::family4354::storeAbsolute)
KMRD_TITLE_VARIANT(8D, 4356, KMRD::titles::family4354::storeAbsolute)
KMRD_TITLE_VARIANT(8D, 4358, KMRD::titles::family4354::storeAbsolute)
KMRD_TITLE_VARIANT(E6, 4354, KMRD::titles::family4354::incrementDirect)

namespace KMRD::titles {

namespace family4354 {
#define FAMILY4354_ROWS(title) KMRD_VARIANT_ROW(60, title), KMRD_VARIANT_ROW(85, title), KMRD_VARIANT_ROW(A2, title)
// The registration table has 19 rows: 15 shared rows, three STA a rows and the INC d row for 4354.
constexpr TitleVariantRow kVariants[] = {
    FAMILY4354_ROWS(4354),      FAMILY4354_ROWS(4355),      FAMILY4354_ROWS(4356),      FAMILY4354_ROWS(4357),
    FAMILY4354_ROWS(4358),      KMRD_VARIANT_ROW(8D, 4354), KMRD_VARIANT_ROW(8D, 4356), KMRD_VARIANT_ROW(8D, 4358),
    KMRD_VARIANT_ROW(E6, 4354),
};
#undef FAMILY4354_ROWS
// One address row covers 4354 through 4358; storeAddresses chooses the values by title.
constexpr TitleAddressRow kAddresses[] = {{4354, 4358, storeAddresses}};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4354

extern const TitleFamily kTitleFamily4354 = {family4354::registerFamily, family4354::kAddresses};

}  // namespace KMRD::titles
