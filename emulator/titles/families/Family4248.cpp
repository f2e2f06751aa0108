// Family 4248 (title 4248). File-local names live in the family's namespace: the sources of
// kmrd_titles share compile batches. The fixed-colour halving itself is the picture unit's, at its
// $2132 write; the filter level is read by the flashing filter.
#include "emulator/titles/families/Family4248.h"

#include <algorithm>

#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/HostBytes.h"
#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4248 {

// The instructions, all in the 24-bit form.
constexpr uint32_t kResetSei = 0x00CEC0;         // SEI
constexpr uint32_t kFrameJump = 0x00CEE0;        // JML al
constexpr uint32_t kLongFlash = 0xC0A6DB;        // STZ d
constexpr uint32_t kShortFlash = 0xC0A6FB;       // LDA #
constexpr uint32_t kHalveCall = 0xC0BADB;        // JSR a
constexpr uint32_t kHalveEnd = 0xC0BADE;         // JMP a
constexpr uint32_t kScaleStores[] = {0xC11295, 0xC1129C, 0xC112A3};  // STA al
constexpr uint32_t kDarkenStores[] = {0xC1CBAA, 0xC1CBBB};           // STA a,x
constexpr uint32_t kSpeedStores[] = {0xC0A78F, 0xC0A7D8};            // STA a
constexpr uint32_t kSceneStore = 0xC17410;       // STA a
constexpr uint32_t kSpeedJump = 0xC0C69B;        // JMP a
constexpr uint32_t kScriptJump = 0xC0C67A;       // JMP a

// The countdown is clamped to 0-900 at each frame jump. A long flash sets 600 and a short one 3,
// each replacing the count left rather than adding to it.
constexpr int32_t kCountdownMax = 900, kLongFlashFrames = 600, kShortFlashFrames = 3;
// The filter level is chosen at each frame jump: 16 while paletteIsTheScene holds, and 4 otherwise
// and after reset.
constexpr int32_t kLevelMatch = 16, kLevelOther = 4;
// The scene timer starts at 1188 and loses one at each frame jump, stopping at 0.
constexpr int16_t kSceneFrames = 1188;
// The halving flag is raised only when the low byte of cpu.a is $F7 at the call.
constexpr uint8_t kHalveTrigger = 0xF7;

// Work RAM: the colour mode, the darkening index and the speed byte the fixed stores set.
constexpr uint32_t kColourMode = 0xF586, kDarkenIndex = 0xEE56, kSpeedByte = 0x0C01;
// At either speed store, work RAM $0C01 is set to $30 and cpu.a is replaced by $001A before the
// default store runs. The value cpu.a held before is not what gets stored.
constexpr uint8_t kSpeedValue = 0x30;
constexpr uint16_t kSpeedA = 0x001A;

// Bank-0 bytes at D + offset.
constexpr uint16_t kSpeedFlag = 0x4C, kScriptMarker = 0xDE, kScriptPointer = 0xD6, kRate = 0x46, kStep = 0x44;
// A byte of $D7 at cpu.d + $4C is turned into $CF at the speed jump. Once rewritten it no longer
// matches, so the rewrite happens once for each $D7.
constexpr uint8_t kFastFlag = 0xD7, kSlowFlag = 0xCF, kScriptMarkerValue = 0xC5;
constexpr uint32_t kSlowScript = 0xC9F906;
// 38 script addresses, searched in order; a match sets rate $50 and step 4.
constexpr uint32_t kFastScripts[] = {
    0xC89457, 0xC96107, 0xC96110, 0xC96119, 0xC96122, 0xC96145, 0xC96195, 0xC961D1, 0xC96211, 0xC962CD,
    0xC962D9, 0xC962DE, 0xC990AC, 0xC99204, 0xC99686, 0xC996AA, 0xC99750, 0xC99753, 0xC99756, 0xC9986D,
    0xC99891, 0xC998B5, 0xC998D9, 0xC998FD, 0xC99921, 0xC99966, 0xC9FC82, 0xC9FC85, 0xC9FD88, 0xC9FD91,
    0xC9FD99, 0xC9FDA0, 0xC9FDA7, 0xC9FDAE, 0xC9FDCB, 0xC9FDCE, 0xC9FE10, 0xC9FE2A,
};

// True when the program counter is at any address in the list. The array size comes from the
// template, so adding an entry needs no other change.
template <size_t N>
bool atAny(const CPU& cpu, const uint32_t (&addresses)[N]) {
    return std::any_of(std::begin(addresses), std::end(addresses), [&](uint32_t a) { return at24(cpu, a); });
}

// The darkening amount of index i: i up to 9, then (i + 9) / 2 up to 20 at 32 and beyond.
int darkeningAmount(int i) { return i <= 9 ? i : (std::min(i, 32) + 9) / 2; }

// Checks each entry of family4248ReferencePalette against the colour at the same index, skipping
// negative entries, and stops at the first mismatch. A table of only negative entries always
// matches.
bool paletteIsTheScene(const KPPU& k) {
    for (unsigned i = 0; i < family4248ReferencePalette.size(); ++i) {
        const int32_t expected = family4248ReferencePalette[i];
        if (expected >= 0 && rawColour(k, i) != uint16_t(expected)) return false;
    }
    return true;
}

// The direct page of the game lies in work RAM; a byte elsewhere in bank 0 is not written.
void setDirectByte(CPU& cpu, uint16_t offset, uint8_t value) {
    // cpu.d + offset wraps within 16 bits; a result of $2000 or more is dropped.
    const uint16_t address = uint16_t(cpu.d + offset);
    if (address < 0x2000) cpu.system().workRam[address] = value;
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpToSubroutine(CPU& cpu) {
    // The flag stays 1 until the program counter reaches the JMP at $C0BADE or the reset SEI
    // clears it.
    if (at24(cpu, kHalveCall) && (cpu.a & 0xFF) == kHalveTrigger) cpu.system().titleHooks.t4248_halveFixedColour = 1;
    defaultBody<0x20>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpAbsolute(CPU& cpu) {
    if (at24(cpu, kHalveEnd)) {
        cpu.system().titleHooks.t4248_halveFixedColour = 0;
    } else if (at24(cpu, kSpeedJump)) {
        // Reads through hostByte but writes through setDirectByte, so a byte above $1FFF can be
        // tested but is never rewritten.
        if (hostByte(cpu.system(), uint16_t(cpu.d + kSpeedFlag)) == kFastFlag) setDirectByte(cpu, kSpeedFlag, kSlowFlag);
    } else if (at24(cpu, kScriptJump) && hostByte(cpu.system(), uint16_t(cpu.d + kScriptMarker)) == kScriptMarkerValue) {
        // Only reached when the marker byte at cpu.d + $DE is $C5. The slow script gives rate $39
        // and step 3, a fast one gives $50 and 4, and any other script leaves both bytes alone.
        const int32_t script = directPagePointer(cpu, kScriptPointer);
        if (script == int32_t(kSlowScript)) {
            setDirectByte(cpu, kRate, 0x39);
            setDirectByte(cpu, kStep, 3);
        } else if (std::find(std::begin(kFastScripts), std::end(kFastScripts), script) != std::end(kFastScripts)) {
            setDirectByte(cpu, kRate, 0x50);
            setDirectByte(cpu, kStep, 4);
        }
    }
    defaultBody<0x4C>(cpu);
}

// A restored countdown or timer can be anything: both are held to their ranges here.
template <unsigned Title>
KMRD_VARIANT_BODY jumpLong(CPU& cpu) {
    if (at24(cpu, kFrameJump)) {
        TitleHookState& hooks = cpu.system().titleHooks;
        // Example: 600 becomes 599, 0 stays 0 rather than -1, and a restored 5000 comes back as
        // 900.
        hooks.t4248_flashCountdown = std::clamp(hooks.t4248_flashCountdown - 1, 0, kCountdownMax);
        // Re-evaluated at every frame jump, so the level follows the palette as soon as it
        // changes.
        hookStore(hooks.t4248_filterLevel, paletteIsTheScene(cpu.system().ppu) ? kLevelMatch : kLevelOther);
        // Only the lower end is held here: a negative restored timer becomes 0, while a large one
        // just counts down.
        hooks.t4248_sceneTimer = int16_t(std::max(hooks.t4248_sceneTimer - 1, 0));
    }
    defaultBody<0x5C>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeZeroDirect(CPU& cpu) {
    // Sets 600 at the STZ, replacing any countdown left.
    if (at24(cpu, kLongFlash)) cpu.system().titleHooks.t4248_flashCountdown = kLongFlashFrames;
    defaultBody<0x64>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY setInterruptDisable(CPU& cpu) {
    if (at24(cpu, kResetSei)) {
        TitleHookState& hooks = cpu.system().titleHooks;
        hookStore(hooks.t4248_filterLevel, kLevelOther);
        // Clears the halving flag too, so a reset between the $C0BADB call and the $C0BADE JMP
        // leaves no flag set.
        hooks.t4248_flashCountdown = hooks.t4248_halveFixedColour = 0;
        hooks.t4248_sceneTimer = 0;
    }
    defaultBody<0x78>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    if (atAny(cpu, kSpeedStores)) {
        cpu.system().workRam[kSpeedByte] = kSpeedValue;
        cpu.a = kSpeedA;
    } else if (at24(cpu, kSceneStore)) {
        // Restarts the timer at 1188 on each store at this site, even while it is still running.
        cpu.system().titleHooks.t4248_sceneTimer = kSceneFrames;
    }
    defaultBody<0x8D>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeLong(CPU& cpu) {
    // Scales cpu.a before the long store writes it, at any of the three sites.
    if (atAny(cpu, kScaleStores)) n4248_ScaleFixedColour(cpu);
    defaultBody<0x8F>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeAbsoluteIndexed(CPU& cpu) {
    // Darkens cpu.a before the indexed store, at either of the two sites.
    if (atAny(cpu, kDarkenStores)) n4248_DarkenColour(cpu);
    defaultBody<0x9D>(cpu);
}

// No condition of its own: the default load.
template <unsigned Title>
KMRD_VARIANT_BODY loadDirect(CPU& cpu) {
    defaultBody<0xA5>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    if (at24(cpu, kShortFlash)) cpu.system().titleHooks.t4248_flashCountdown = kShortFlashFrames;
    defaultBody<0xA9>(cpu);
}

}  // namespace family4248

int n4248_DarkenColour(CPU& cpu) {
    using namespace family4248;
    System& sys = cpu.system();
    const uint8_t mode = sys.workRam[kColourMode];
    // Any mode other than 2 or 4 leaves cpu.a untouched.
    if (mode != 2 && mode != 4) return 0;
    // Example: index 15 gives (15 + 9) / 2 = 12, so a red of 20 becomes 8 and a red of 5 becomes
    // 0. Index 40 is treated as 32, giving 20.
    const int amount = darkeningAmount(sys.workRam[kDarkenIndex]);
    const auto darker = [amount](int c) { return std::max(c - amount, 0); };
    cpu.a = colour::make(darker(colour::red(cpu.a)), darker(colour::green(cpu.a)), darker(colour::blue(cpu.a)));
    return 0;
}

int n4248_ScaleFixedColour(CPU& cpu) {
    using namespace family4248;
    // Worked for i = 31: mode 3 gives 93 >> 4 = 5, $A9 gives (248 + 31) / 32 = 8, $BA gives (217 +
    // 31) / 32 = 7, and $DC gives 62 / 5 = 12. With i = 0, each mode gives 0.
    const int i = cpu.a & 0x1F;
    int scaled;
    switch (cpu.system().workRam[kColourMode]) {
    case 0x03: scaled = (i * 3) >> 4; break;
    case 0xA9: scaled = (i * 8 + 31) / 32; break;
    case 0xBA: scaled = (i * 7 + 31) / 32; break;
    case 0xDC: scaled = i * 2 / 5; break;
    default: return 0;
    }
    // Only bits 0-4 change; the mask keeps every other bit of cpu.a.
    cpu.a = uint16_t((cpu.a & ~0x1F) | scaled);
    return 0;
}

}  // namespace KMRD::titles

// Ten opcodes for title 4248. Each body runs its check and then the default instruction;
// loadDirect has no check.
KMRD_TITLE_VARIANT(20, 4248, KMRD::titles::family4248::jumpToSubroutine)
KMRD_TITLE_VARIANT(4C, 4248, KMRD::titles::family4248::jumpAbsolute)
KMRD_TITLE_VARIANT(5C, 4248, KMRD::titles::family4248::jumpLong)
KMRD_TITLE_VARIANT(64, 4248, KMRD::titles::family4248::storeZeroDirect)
KMRD_TITLE_VARIANT(78, 4248, KMRD::titles::family4248::setInterruptDisable)
KMRD_TITLE_VARIANT(8D, 4248, KMRD::titles::family4248::storeAbsolute)
KMRD_TITLE_VARIANT(8F, 4248, KMRD::titles::family4248::storeLong)
KMRD_TITLE_VARIANT(9D, 4248, KMRD::titles::family4248::storeAbsoluteIndexed)
KMRD_TITLE_VARIANT(A5, 4248, KMRD::titles::family4248::loadDirect)
KMRD_TITLE_VARIANT(A9, 4248, KMRD::titles::family4248::loadImmediate)

namespace KMRD::titles {

namespace family4248 {
// The same ten opcodes as the variants above, in the same order, handed to registerVariants.
constexpr TitleVariantRow kVariants[] = {
    KMRD_VARIANT_ROW(20, 4248), KMRD_VARIANT_ROW(4C, 4248), KMRD_VARIANT_ROW(5C, 4248), KMRD_VARIANT_ROW(64, 4248),
    KMRD_VARIANT_ROW(78, 4248), KMRD_VARIANT_ROW(8D, 4248), KMRD_VARIANT_ROW(8F, 4248), KMRD_VARIANT_ROW(9D, 4248),
    KMRD_VARIANT_ROW(A5, 4248), KMRD_VARIANT_ROW(A9, 4248),
};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4248

// The family entry: registerFamily with an empty second member.
extern const TitleFamily kTitleFamily4248 = {family4248::registerFamily, {}};

}  // namespace KMRD::titles
