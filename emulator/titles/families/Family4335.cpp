// Family 4335 (titles 4335, 4336; triggers in the 23-bit form): one body per opcode, both titles the
// same. File-local names live in the family's namespace: the sources of kmrd_titles share compile
// batches.
#include "emulator/titles/families/Family4335.h"

#include <algorithm>

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4335 {

// An SEI at this address zeroes the percentage, the strength and the flags together, so no hook
// state from before the game's reset carries over.
constexpr uint32_t kResetSei = 0x00801A;
constexpr uint32_t kSetFlag0 = 0x05B1D6;    // SEC
constexpr uint32_t kSetFlag3 = 0x00EFA1;    // LDA #
constexpr uint32_t kSetFlag2 = 0x058162;    // LDA #
constexpr uint32_t kSetFlag1 = 0x05EAD8;    // DEC abs,X
constexpr uint32_t kClearFlag0 = 0x00F97B;  // STZ abs
constexpr uint32_t kClearFlag1 = 0x00EC19;  // STZ abs
constexpr uint32_t kClearFlag3 = 0x05C8A9;  // CLC
constexpr uint32_t kArmSites[] = {0x00EBF9, 0x05C867};  // STA abs
constexpr uint32_t kDimStore = 0x03F85B;    // STA dp
constexpr uint32_t kLimits = 0x07F219;      // LDA dp
// Bank $80 addresses, each taking one limit as a 16-bit word from n4335_SetFixedColourLimits.
constexpr uint32_t kLimitAddresses[] = {0x800318, 0x80031A, 0x80031C};
// The strength set on each arming, both by setFlag with arms and by n4335_ArmColourPercent.
constexpr int32_t kArmedStrength = 8;
constexpr uint16_t kLimitMax = 15;

// The flags in the order they arm, each with its percentage limit.
struct FlagLimit {
    int bit;
    int32_t limit;
};
// Arming ends with the smallest limit among the set flags, unless a smaller nonzero percentage is
// already on: flags 3 and 1 with percentage 0 give 25, and 70 is then not taken because 25 is not
// above 70.
constexpr FlagLimit kArmOrder[] = {{3, 25}, {0, 25}, {2, 50}, {1, 70}};

// Sets only the bit; with arms the strength goes to 8, but the percentage is left for
// n4335_ArmColourPercent to choose.
void setFlag(CPU& cpu, int bit, bool arms = false) {
    TitleHookState& hooks = cpu.system().titleHooks;
    hooks.t4335_flashFlags |= 1 << bit;
    if (arms) hooks.t4335_strength = kArmedStrength;
}

// Clears only the bit, so strength and percentage stay as they were.
void clearFlag(CPU& cpu, int bit) { cpu.system().titleHooks.t4335_flashFlags &= ~(1 << bit); }

// The 16-bit word at D + offset, each byte read through the bus (its address wrapping in bank 0).
uint16_t directWord(CPU& cpu, uint16_t offset) {
    System& sys = cpu.system();
    // Both byte addresses wrap in 16 bits: with D = $FFFF and offset $55 the bytes come from $0054
    // and $0055.
    return uint16_t(sys.read8(0, uint16_t(cpu.d + offset)) | sys.read8(0, uint16_t(cpu.d + offset + 1)) << 8);
}

template <unsigned Title>
KMRD_VARIANT_BODY clearCarry(CPU& cpu) {
    if (at23(cpu, kClearFlag3)) clearFlag(cpu, 3);
    defaultBody<0x18>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY setCarry(CPU& cpu) {
    // Flag 0 also arms the strength.
    if (at23(cpu, kSetFlag0)) setFlag(cpu, 0, true);
    defaultBody<0x38>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY setInterruptDisable(CPU& cpu) {
    if (at23(cpu, kResetSei)) {
        TitleHookState& hooks = cpu.system().titleHooks;
        hooks.t4335_colourPercent = hooks.t4335_strength = hooks.t4335_flashFlags = 0;
    }
    defaultBody<0x78>(cpu);
}

// With flag 3 set the brightness the game stores keeps its blank bit and is full.
template <unsigned Title>
KMRD_VARIANT_BODY storeDirect(CPU& cpu) {
    // The high byte and the blank bit are kept, bits 4-6 cleared and the low nibble forced to 15:
    // A = $1283 becomes $128F.
    if (at23(cpu, kDimStore) && (cpu.system().titleHooks.t4335_flashFlags & 0x08))
        cpu.a = uint16_t((cpu.a & 0xFF00) | (cpu.a & 0x80) | 0x0F);
    defaultBody<0x85>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    // Both store sites share the one arming routine.
    if (at23(cpu, kArmSites[0]) || at23(cpu, kArmSites[1])) n4335_ArmColourPercent(cpu);
    defaultBody<0x8D>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeZeroAbsolute(CPU& cpu) {
    if (at23(cpu, kClearFlag0))
        clearFlag(cpu, 0);
    else if (at23(cpu, kClearFlag1))
        clearFlag(cpu, 1);
    defaultBody<0x9C>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadDirect(CPU& cpu) {
    if (at23(cpu, kLimits)) n4335_SetFixedColourLimits(cpu);
    defaultBody<0xA5>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    // Only flag 3 arms the strength here; flag 2 is just set.
    if (at23(cpu, kSetFlag3))
        setFlag(cpu, 3, true);
    else if (at23(cpu, kSetFlag2))
        setFlag(cpu, 2);
    defaultBody<0xA9>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY decrementAbsoluteX(CPU& cpu) {
    // Flag 1 is set without arming.
    if (at23(cpu, kSetFlag1)) setFlag(cpu, 1);
    defaultBody<0xDE>(cpu);
}

}  // namespace family4335

int n4335_ArmColourPercent(CPU& cpu) {
    using namespace family4335;
    TitleHookState& hooks = cpu.system().titleHooks;
    for (const FlagLimit& flag : kArmOrder) {
        // Unset flags are skipped, so with no flag set nothing changes.
        if ((hooks.t4335_flashFlags & (1 << flag.bit)) == 0) continue;
        hooks.t4335_strength = kArmedStrength;
        if (hooks.t4335_colourPercent == 0 || hooks.t4335_colourPercent > flag.limit) hooks.t4335_colourPercent = flag.limit;
    }
    return 0;
}

// All sums on 16-bit values: a sum that wraps is clamped as the small value it wrapped to.
int n4335_SetFixedColourLimits(CPU& cpu) {
    using namespace family4335;
    const uint16_t w55 = directWord(cpu, 0x55), w57 = directWord(cpu, 0x57), w59 = directWord(cpu, 0x59);
    const uint16_t w5B = directWord(cpu, 0x5B), w5D = directWord(cpu, 0x5D), w5F = directWord(cpu, 0x5F);
    // The product is cut to 16 bits before the shift: w5F = 16 gives 2304 >> 8 = 9, but w5F = 1000
    // gives 144000 mod 65536 = 12928, then 50.
    const uint16_t g = uint16_t(uint16_t(w5F * 144u) >> 8);
    // With all six words at 8, g is 4 and the limits come to 15, 14 and 14.
    const uint16_t limits[] = {
        uint16_t((w5B >> 2) + g + (w57 >> 3) + 2 * (w5D >> 1)),
        uint16_t(g + (w5D >> 1) + (w5B >> 2) + (w59 >> 1)),
        uint16_t(g + 2 * (w5B >> 2) + (w55 >> 1) + (w5D >> 2)),
    };
    // Each limit is capped at 15 before its word write.
    for (int i = 0; i < 3; ++i) cpu.system().write16(kLimitAddresses[i], std::min(limits[i], kLimitMax));
    return 0;
}

}  // namespace KMRD::titles

// Nine opcode bodies per title, shared unchanged by both titles.
#define KMRD_FAMILY4335_VARIANTS(title)                                          \
    KMRD_TITLE_VARIANT(18, title, KMRD::titles::family4335::clearCarry)          \
    KMRD_TITLE_VARIANT(38, title, KMRD::titles::family4335::setCarry)            \
    KMRD_TITLE_VARIANT(78, title, KMRD::titles::family4335::setInterruptDisable) \
    KMRD_TITLE_VARIANT(85, title, KMRD::titles::family4335::storeDirect)         \
    KMRD_TITLE_VARIANT(8D, title, KMRD::titles::family4335::storeAbsolute)       \
    KMRD_TITLE_VARIANT(9C, title, KMRD::titles::family4335::storeZeroAbsolute)   \
    KMRD_TITLE_VARIANT(A5, title, KMRD::titles::family4335::loadDirect)          \
    KMRD_TITLE_VARIANT(A9, title, KMRD::titles::family4335::loadImmediate)       \
    KMRD_TITLE_VARIANT(DE, title, KMRD::titles::family4335::decrementAbsoluteX)
KMRD_FAMILY4335_VARIANTS(4335)
KMRD_FAMILY4335_VARIANTS(4336)
#undef KMRD_FAMILY4335_VARIANTS

#define KMRD_FAMILY4335_ROWS(title)                                                                   \
    KMRD_VARIANT_ROW(18, title), KMRD_VARIANT_ROW(38, title), KMRD_VARIANT_ROW(78, title),            \
        KMRD_VARIANT_ROW(85, title), KMRD_VARIANT_ROW(8D, title), KMRD_VARIANT_ROW(9C, title),        \
        KMRD_VARIANT_ROW(A5, title), KMRD_VARIANT_ROW(A9, title), KMRD_VARIANT_ROW(DE, title)

namespace KMRD::titles {

namespace family4335 {
// One table holds the rows of both titles, so a single registration covers the family.
constexpr TitleVariantRow kVariants[] = {KMRD_FAMILY4335_ROWS(4335), KMRD_FAMILY4335_ROWS(4336)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4335

extern const TitleFamily kTitleFamily4335 = {family4335::registerFamily, {}};

}  // namespace KMRD::titles

#undef KMRD_FAMILY4335_ROWS
