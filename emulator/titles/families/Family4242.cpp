// Family 4242: title 4242's screen shake, value table, colour fade and block-move hold-off, the
// hold-off of titles 4338 and 4339, and the family's registrar (titles 4245-4247 are
// Family4242Colour.cpp). File-local names live in the family's namespace: the sources of kmrd_titles
// share compile batches.
#include "emulator/titles/families/Family4242.h"

#include <algorithm>
#include <array>

#include "emulator/titles/HostBytes.h"
#include "emulator/titles/families/TitleColour.h"

namespace KMRD::titles {

namespace family4242 {

// Title 4242's instructions, 23-bit form.
constexpr uint32_t kShakeStep = 0x0294A2;       // BIT #
constexpr uint32_t kShakeRestart = 0x028C95;    // PHD
constexpr uint32_t kPhaseSave = 0x01B96F;       // PHA
constexpr uint32_t kFixedValueStore = 0x01B96A; // STA a
constexpr uint32_t kTableValueStore = 0x01B97E; // STA a
constexpr uint32_t kFadeArm = 0x01EDB4;         // PHB
constexpr uint32_t kFadeBaseCall = 0x01EE0A;    // JSR a
constexpr uint32_t kFadeStore = 0x01EE0D;       // STA (d)
// Titles 4338 and 4339: STA a,x.
constexpr uint32_t kIndexedStore = 0x00846D;

// The shake's directions, one per BIT # pass: 9 up, 1 still, 9 down, 9 up, 1 still, 9 down, 4 up, 1 still.
constexpr std::array<uint8_t, 43> kShakePattern = [] {
    std::array<uint8_t, 43> pattern{};
    const auto run = [&](size_t first, size_t last, uint8_t value) {
        for (size_t i = first; i <= last; ++i) pattern[i] = value;
    };
    run(0, 8, 0xFF), run(9, 9, 0x00), run(10, 18, 0x01), run(19, 27, 0xFF), run(28, 28, 0x00);
    run(29, 37, 0x01), run(38, 41, 0xFF), run(42, 42, 0x00);
    return pattern;
}();
// The script pointers (at D+8) of the shaking scenes, and the one (at D+3) that starts a shake.
constexpr uint32_t kShakeScripts[] = {0x1EDB81, 0x1EDB88, 0x1EDB8F, 0x1EDB92};
constexpr uint32_t kShakeStartScript = 0x1EDB7B;

// The value table by phase: a 16-step cycle four times (the last cut at 56), then a run down.
constexpr std::array<uint8_t, 16> kPhaseCycle = {0xF0, 0xF0, 0xF0, 0xF1, 0xF1, 0xF2, 0xF2, 0xF2,
                                                 0xF1, 0xF1, 0xF1, 0xF0, 0xF0, 0xEF, 0xEF, 0xEF};
constexpr std::array<uint8_t, 7> kPhaseTail = {0xF0, 0xEE, 0xEC, 0xEA, 0xE8, 0xE6, 0xE4};  // phases 57-63
constexpr uint8_t kFixedValue = 0xE0, kValueAbove63 = 0xE2;

uint8_t phaseValue(int32_t phase) {
    if (phase < 0 || phase > 63) return kValueAbove63;
    return phase <= 56 ? kPhaseCycle[size_t(phase) % kPhaseCycle.size()] : kPhaseTail[size_t(phase) - 57];
}

constexpr uint16_t kFadeArmX = 0xBAC0, kFadeArmA = 0x001F;
constexpr uint16_t kFadeY5 = 245, kFadeYOther = 246;
constexpr uint16_t kFadeTarget5 = 3 << 10 | 3 << 5 | 8;  // red 8, green 3, blue 3

// MVN: Y in $1A00-$1C1F with a destination bank other than $7F.
constexpr uint16_t kMoveFirstY = 0x1A00, kMoveLastY = 0x1C1F;
constexpr int32_t kMoveHoldOff = 2, kIndexedStoreHoldOff = 3;

void setLowByte(CPU& cpu, uint8_t value) { cpu.a = uint16_t((cpu.a & 0xFF00) | value); }

// The armed fade's colour for Y: the weight (16 - Y's second nibble) / divisor of the way from the
// base colour to the target.
uint16_t fadedColour(const TitleHookState& hooks, uint16_t y) {
    const bool five = (y & 0xF) == 5;
    const double weight = double(16 - ((y >> 4) & 0xF)) / (five ? 16.0 : 32.0);
    return blendColour(five ? hooks.t4242_fadeBase5 : hooks.t4242_fadeBaseOther, five ? kFadeTarget5 : 0, weight);
}

template <unsigned Title>
KMRD_VARIANT_BODY pushDirect(CPU& cpu) {
    if (at23(cpu, kShakeRestart) && directPagePointer(cpu, 3) == int32_t(kShakeStartScript))
        cpu.system().titleHooks.t4242_patternIndex = 0;
    defaultBody<0x0B>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpToSubroutine(CPU& cpu) {
    TitleHookState& hooks = cpu.system().titleHooks;
    if (at23(cpu, kFadeBaseCall) && hooks.t4242_fadeArmed != 0) {
        if (cpu.y == kFadeY5) hooks.t4242_fadeBase5 = cpu.a;
        if (cpu.y == kFadeYOther) hooks.t4242_fadeBaseOther = cpu.a;
    }
    defaultBody<0x20>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY pushAccumulator(CPU& cpu) {
    if (at23(cpu, kPhaseSave)) cpu.system().titleHooks.t4242_shakePhase = cpu.a & 0xFF;
    defaultBody<0x48>(cpu);
}

// The bank operands are read by the default; its Y is the one before the byte moves.
template <unsigned Title>
KMRD_VARIANT_BODY blockMove(CPU& cpu) {
    const uint16_t y = cpu.y;
    defaultBody<0x54>(cpu);
    if (y >= kMoveFirstY && y <= kMoveLastY && cpu.dbr != 0x7F) cpu.system().interruptHoldOff = kMoveHoldOff;
}

// A restored index can be anything: one outside the pattern starts it again.
template <unsigned Title>
KMRD_VARIANT_BODY bitImmediate(CPU& cpu) {
    if (at23(cpu, kShakeStep)) {
        const int32_t pointer = directPagePointer(cpu, 8);
        if (std::find(std::begin(kShakeScripts), std::end(kShakeScripts), pointer) != std::end(kShakeScripts)) {
            int32_t& index = cpu.system().titleHooks.t4242_patternIndex;
            if (index < 0 || index >= int32_t(kShakePattern.size())) index = 0;
            setLowByte(cpu, kShakePattern[size_t(index)]);
            ++index;
        }
    }
    defaultBody<0x89>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY pushDataBank(CPU& cpu) {
    if (at23(cpu, kFadeArm)) cpu.system().titleHooks.t4242_fadeArmed = cpu.x == kFadeArmX && cpu.a == kFadeArmA;
    defaultBody<0x8B>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    if (at23(cpu, kFixedValueStore)) setLowByte(cpu, kFixedValue);
    if (at23(cpu, kTableValueStore)) setLowByte(cpu, phaseValue(cpu.system().titleHooks.t4242_shakePhase));
    defaultBody<0x8D>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeDirectIndirect(CPU& cpu) {
    const TitleHookState& hooks = cpu.system().titleHooks;
    if (at23(cpu, kFadeStore) && hooks.t4242_fadeArmed != 0) cpu.a = fadedColour(hooks, cpu.y);
    defaultBody<0x92>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeIndexed(CPU& cpu) {
    if (at23(cpu, kIndexedStore)) cpu.system().interruptHoldOff = kIndexedStoreHoldOff;
    defaultBody<0x9D>(cpu);
}

}  // namespace family4242
}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(0B, 4242, KMRD::titles::family4242::pushDirect)
KMRD_TITLE_VARIANT(20, 4242, KMRD::titles::family4242::jumpToSubroutine)
KMRD_TITLE_VARIANT(48, 4242, KMRD::titles::family4242::pushAccumulator)
KMRD_TITLE_VARIANT(54, 4242, KMRD::titles::family4242::blockMove)
KMRD_TITLE_VARIANT(89, 4242, KMRD::titles::family4242::bitImmediate)
KMRD_TITLE_VARIANT(8B, 4242, KMRD::titles::family4242::pushDataBank)
KMRD_TITLE_VARIANT(8D, 4242, KMRD::titles::family4242::storeAbsolute)
KMRD_TITLE_VARIANT(92, 4242, KMRD::titles::family4242::storeDirectIndirect)
KMRD_TITLE_VARIANT(9D, 4338, KMRD::titles::family4242::storeIndexed)
KMRD_TITLE_VARIANT(9D, 4339, KMRD::titles::family4242::storeIndexed)

namespace KMRD::titles {

namespace family4242 {
constexpr TitleVariantRow kVariants[] = {
    KMRD_VARIANT_ROW(0B, 4242), KMRD_VARIANT_ROW(20, 4242), KMRD_VARIANT_ROW(48, 4242), KMRD_VARIANT_ROW(54, 4242),
    KMRD_VARIANT_ROW(89, 4242), KMRD_VARIANT_ROW(8B, 4242), KMRD_VARIANT_ROW(8D, 4242), KMRD_VARIANT_ROW(92, 4242),
    KMRD_VARIANT_ROW(9D, 4338), KMRD_VARIANT_ROW(9D, 4339),
};
// Title 4246's addresses differ from those of 4245 and 4247 in seven places.
constexpr TitleAddressRow kAddresses[] = {
    {4245, 4245, setTitleHookAddresses4245},
    {4246, 4246, setTitleHookAddresses4246},
    {4247, 4247, setTitleHookAddresses4245},
};
// The step functions of all eight titles (the hold-off countdown) are registered with the others.
void registerFamily() {
    registerVariants(kVariants);
    registerVariants(colourTitleVariants());
}
}  // namespace family4242

extern const TitleFamily kTitleFamily4242 = {family4242::registerFamily, family4242::kAddresses};

}  // namespace KMRD::titles
