// Family 4243 (title 4243): flash filtering armed before the game's flashes, an effect table that
// slows a blink down and replaces a stored byte, and white flashes drawn as a grey of the palette.
// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "emulator/cpu/FlagsResult.h"
#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4243 {

// The instructions, all in the 24-bit form.
constexpr uint32_t kResetSei = 0x00FF00;        // SEI
constexpr uint32_t kFrameJump = 0x00FF07;       // JML [a]
constexpr uint32_t kFlashIncrement = 0xC3D5CD;  // INC a
constexpr uint32_t kFlashSep = 0xC0A0DF;        // SEP
constexpr uint32_t kKeyLoad = 0xC196E3;         // LDA al,x
constexpr uint32_t kEffectStore = 0xC1A184;     // STA a
constexpr uint32_t kByteStore = 0xC1AC4D;       // STA a
constexpr uint32_t kBlink = 0xC1AC3A;           // BIT #
constexpr uint32_t kEffectClear = 0xC19681;     // LDA a
constexpr uint32_t kGreyLoad = 0xC1D2BD;        // LDA al,x

constexpr int32_t kCountdownMax = 120;
constexpr uint16_t kFlashKey = 0xBDD6;
constexpr int32_t kBlinkSlow = 7;
constexpr uint32_t kBlinkOn = 0xC1AC3E, kBlinkOff = 0xC1AC51;

// The effect entries: key, then the values of t4243_active, t4243_blinkMode and t4243_storeValue.
struct Effect {
    uint16_t key;
    uint8_t active, blinkMode, storeValue;
};
constexpr Effect kEffects[] = {
    {0x04A6, 20, 0, 0xE3},  {0x060E, 40, 0, 0xE3}, {0x1239, 20, 0, 0xE3}, {0x1624, 22, 7, 0x00},
    {0x171A, 46, 0, 0xE3},  {0x21E2, 55, 0, 0xE3}, {0x35D6, 70, 0, 0xE3}, {0x3D65, 105, 0, 0xE3},
    {0x49A8, 55, 0, 0xE3},  {0x4D50, 52, 0, 0xE3}, {0x5AE5, 70, 0, 0xE3}, {0x6047, 75, 0, 0xE3},
    {0x620B, 105, 0, 0xE3}, {0x726A, 20, 0, 0xE3}, {0x78EC, 65, 0, 0xE3}, {0x7B06, 65, 0, 0xE3},
    {0x7DFB, 60, 0, 0xE3},  {0x8DA9, 80, 0, 0xE3}, {0xA8A4, 71, 0, 0xE3},
};

// The white the game loads from $C1:0982-$C1:099F while work RAM $0D07 bit 7 is set.
constexpr uint32_t kWhiteFirst = 0xC10982, kWhiteLast = 0xC1099F;
constexpr uint32_t kWhiteSwitch = 0x0D07;
constexpr int kGreyColourSets[] = {65, 81, 97, 113};

void armFlash(TitleHookState& hooks, int32_t countdown, int32_t mode) {
    hookStore(hooks.t4243_flashCountdown, countdown);
    hookStore(hooks.t4243_flashMode, mode);
}

void setLowByte(CPU& cpu, uint8_t value) { cpu.a = uint16_t((cpu.a & 0xFF00) | value); }

// The grey standing for white in slot i (0-15): the luminance of the average of the colours
// 65 + i, 81 + i, 97 + i and 113 + i that are not black, lifted by 6 and held to 12-31.
uint16_t greyForWhite(const KPPU& k, int i) {
    double red = 0, green = 0, blue = 0;
    int counted = 0;
    for (const int first : kGreyColourSets) {
        const uint16_t c = rawColour(k, unsigned(first + i));
        if ((c & 0x7FFF) == 0) continue;
        red += colour::red(c), green += colour::green(c), blue += colour::blue(c);
        ++counted;
    }
    if (counted != 0) red /= counted, green /= counted, blue /= counted;
    double level = std::fma(green, 0.586611, 0.0);
    level = std::fma(red, 0.298912, level);
    level = std::fma(blue, 0.114478, level);
    const int v = std::clamp(int(level) + 6, 12, 31);
    return uint16_t(v * 0x421);
}

template <unsigned Title>
KMRD_VARIANT_BODY setInterruptDisable(CPU& cpu) {
    if (at24(cpu, kResetSei)) {
        TitleHookState& hooks = cpu.system().titleHooks;
        hooks.t4243_key = 0;
        hookStore(hooks.t4243_flashCountdown, 0);
        hookStore(hooks.t4243_flashMode, 0);
        hooks.t4243_active = hooks.t4243_blinkMode = hooks.t4243_storeValue = 0;
    }
    defaultBody<0x78>(cpu);
}

// A restored countdown can be anything: it is held to 0-120 here.
template <unsigned Title>
KMRD_VARIANT_BODY jumpIndirectLong(CPU& cpu) {
    if (at24(cpu, kFrameJump)) {
        int32_t& countdown = cpu.system().titleHooks.t4243_flashCountdown;
        const int32_t left = hookLoad(countdown);
        hookStore(countdown, left <= 0 ? 0 : std::min(left - 1, kCountdownMax));
    }
    defaultBody<0xDC>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY incrementAbsolute(CPU& cpu) {
    if (at24(cpu, kFlashIncrement)) armFlash(cpu.system().titleHooks, 3, 9);
    defaultBody<0xEE>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY setStatusBits(CPU& cpu) {
    if (at24(cpu, kFlashSep)) armFlash(cpu.system().titleHooks, 10, 1);
    defaultBody<0xE2>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    TitleHookState& hooks = cpu.system().titleHooks;
    if (at24(cpu, kEffectStore)) {
        const auto effect = std::find_if(std::begin(kEffects), std::end(kEffects),
                                         [&](const Effect& e) { return e.key == hooks.t4243_key; });
        if (effect != std::end(kEffects)) {
            hooks.t4243_active = effect->active;
            hooks.t4243_blinkMode = effect->blinkMode;
            hooks.t4243_storeValue = effect->storeValue;
        }
    } else if (at24(cpu, kByteStore) && hooks.t4243_active != 0 && hooks.t4243_storeValue != 0) {
        setLowByte(cpu, uint8_t(hooks.t4243_storeValue));
    }
    defaultBody<0x8D>(cpu);
}

// The slowed blink jumps by itself; its BIT # is not carried out, so nothing more is charged.
template <unsigned Title>
KMRD_VARIANT_BODY bitImmediate(CPU& cpu) {
    const TitleHookState& hooks = cpu.system().titleHooks;
    if (at24(cpu, kBlink) && hooks.t4243_active != 0 && hooks.t4243_blinkMode == kBlinkSlow) {
        const int a = cpu.a & 0xFF;
        cpu.programCounter = (a + 3) % 7 > 3 ? kBlinkOn : kBlinkOff;
        return;
    }
    defaultBody<0x89>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadAbsolute(CPU& cpu) {
    if (at24(cpu, kEffectClear)) {
        TitleHookState& hooks = cpu.system().titleHooks;
        hooks.t4243_active = hooks.t4243_storeValue = 0;
    }
    defaultBody<0xAD>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadLongIndexed(CPU& cpu) {
    if (at24(cpu, kKeyLoad)) {
        TitleHookState& hooks = cpu.system().titleHooks;
        hooks.t4243_key = cpu.x;
        if (cpu.x == kFlashKey) armFlash(hooks, 90, 2);
    } else if (at24(cpu, kGreyLoad) && cpu.accumulatorIs8()) {
        // The default load, with its effective address kept for the test after it.
        const uint32_t address = addressing::absoluteLongIndexed(cpu, cpu.x, addressing::Latch::Yes);
        loads::loadFrom<loads::Target::A>(cpu, address);
        System& sys = cpu.system();
        if (address < kWhiteFirst || address > kWhiteLast || !(sys.workRam[kWhiteSwitch] & 0x80)) return;
        const int slot = std::clamp((int(cpu.x) - 0x82) >> 1, 0, 15);
        const uint16_t grey = greyForWhite(sys.ppu, slot);
        const uint8_t byte = (cpu.a & 0xFF) == 0xFF ? uint8_t(grey) : uint8_t(grey >> 8);
        setLowByte(cpu, byte);
        setResultFlags8(cpu, byte);
        return;
    }
    defaultBody<0xBF>(cpu);
}

}  // namespace family4243
}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(78, 4243, KMRD::titles::family4243::setInterruptDisable)
KMRD_TITLE_VARIANT(89, 4243, KMRD::titles::family4243::bitImmediate)
KMRD_TITLE_VARIANT(8D, 4243, KMRD::titles::family4243::storeAbsolute)
KMRD_TITLE_VARIANT(AD, 4243, KMRD::titles::family4243::loadAbsolute)
KMRD_TITLE_VARIANT(BF, 4243, KMRD::titles::family4243::loadLongIndexed)
KMRD_TITLE_VARIANT(DC, 4243, KMRD::titles::family4243::jumpIndirectLong)
KMRD_TITLE_VARIANT(E2, 4243, KMRD::titles::family4243::setStatusBits)
KMRD_TITLE_VARIANT(EE, 4243, KMRD::titles::family4243::incrementAbsolute)

namespace KMRD::titles {

namespace family4243 {
constexpr TitleVariantRow kVariants[] = {
    KMRD_VARIANT_ROW(78, 4243), KMRD_VARIANT_ROW(89, 4243), KMRD_VARIANT_ROW(8D, 4243), KMRD_VARIANT_ROW(AD, 4243),
    KMRD_VARIANT_ROW(BF, 4243), KMRD_VARIANT_ROW(DC, 4243), KMRD_VARIANT_ROW(E2, 4243), KMRD_VARIANT_ROW(EE, 4243),
};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4243

extern const TitleFamily kTitleFamily4243 = {family4243::registerFamily, {}};

}  // namespace KMRD::titles
