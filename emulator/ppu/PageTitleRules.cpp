// Per-title adjustments the picture unit's page makes to a written value before the register's
// normal write: title 4102's blanking, the window and fixed-colour rules of single titles, and the
// fixed-colour easing of titles 4150-4153.
#include <algorithm>

#include "emulator/cpu/System.h"
#include "emulator/ppu/FixedColourSmoothing.h"
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/titles/TitleHookState.h"

namespace KMRD {

namespace {

// Only the low 24 bits of the program counter take part in the address matches below.
uint32_t programAddress(const System& sys) { return sys.programCounter & 0xFFFFFF; }

// Keeps bits 5-7 of the written value and replaces its low five bits. For example, value 0x3F with
// intensity 10 gives 0x2A.
uint32_t withIntensity(uint32_t value, uint32_t intensity) { return (value & 0xE0) | (intensity & 0x1F); }

// Titles 4164/4165: the work-RAM signature at $17DD-$17DF.
enum class Signature { None, A, B, C };
// A and B share their first two bytes and differ only in the third. Any other byte pattern yields
// None, and no rule matches None.
Signature signature(const System& sys) {
    const uint8_t* w = &sys.workRam[0x17DD];
    if (w[0] == 0x3F && w[1] == 0x5F && w[2] == 0x9F) return Signature::A;
    if (w[0] == 0x3F && w[1] == 0x5F && w[2] == 0x88) return Signature::B;
    if (w[0] == 0x20 && w[1] == 0x5F && w[2] == 0x80) return Signature::C;
    return Signature::None;
}

struct SignatureRule {
    uint32_t programAddress;
    uint8_t value;
    Signature signature;
    bool needsPair; // signature A also needs $2131 != 0x83 and the sub/main layer pair
    uint8_t result;
    bool mainLayersFirst; // $212C is written with 0x17 first
};

constexpr SignatureRule kSignatureRules[] = {
    {0xC01C52, 0x3F, Signature::A, true, 0x22, false}, {0xC01C52, 0x3F, Signature::B, false, 0x27, false},
    {0xC01C58, 0x5F, Signature::A, true, 0x42, false}, {0xC01C58, 0x5F, Signature::B, false, 0x47, false},
    {0xC01C58, 0x5F, Signature::C, false, 0x4B, false}, {0xC01C5E, 0x9F, Signature::A, true, 0x82, true},
    {0xC01C5E, 0x88, Signature::B, false, 0x80, false},
};

// The first rule matching the program address, the written value and the current signature decides
// the result. Rules marked needsPair are skipped while nMathReg is 0x83, or unless the sub
// screen's effective layers are 2 and the main screen's are 0x15. For example, writing 0x5F at
// 0xC01C58 under signature C returns 0x4B. With no match, the value passes through unchanged.
uint32_t title4164Value(KPPU& k, System& sys, uint32_t value) {
    const Signature s = signature(sys);
    const bool pair = k.subScreen.nLayersEff == 2 && k.mainScreen.nLayersEff == 0x15;
    for (const SignatureRule& rule : kSignatureRules) {
        if (rule.programAddress != programAddress(sys) || rule.value != value || rule.signature != s) continue;
        if (rule.needsPair && (k.nMathReg == 0x83 || !pair)) continue;
        if (rule.mainLayersFirst) KPPU::writeIO(k, 0x212C, 0x17);
        return rule.result;
    }
    return value;
}

// Components the easing moves from, titles 4150-4153.
int g_previousRed, g_previousGreen, g_previousBlue;
// The last fixed colour the easing saw. Later calls act only when aCgram[256] differs from it.
uint16_t nOldFixedColour;

} // namespace

// On a match the counter rises by one. Otherwise it advances from 1 to 2, and any other value
// falls back to 0. So a match followed by two other writes leaves 2, then 0. Setting nCgramAddr to
// 0 before the two zero writes to $2122 makes those writes land at CGRAM entry 0.
void KPPU::title4102Blanking(KPPU& k, System& sys, uint32_t value) {
    uint8_t& state = g_title4102BlankingState;
    if (programAddress(sys) == 0x0086A2 && value == 0x90 && k.layers[2].nVofs == 0x1FF) {
        for (uint32_t address : {0x212C, 0x212D, 0x212E, 0x212F}) writeIO(k, address, 0);
        writeIO(k, 0x2132, 0xE0);
        k.nCgramAddr = 0;
        writeIO(k, 0x2122, 0);
        writeIO(k, 0x2122, 0);
        ++state;
    } else {
        state = state == 1 ? 2 : 0;
    }
}

// The three titles lose bit 0x20 of the write only under this exact combination of math,
// sub-screen and layer settings.
uint32_t KPPU::titleWindowSelect(const KPPU& k, uint32_t value) {
    if (nTitleNumber != 4370 && nTitleNumber != 4375 && nTitleNumber != 4376) return value;
    if ((value & 0x20) && (k.nMathReg & 0x20) && k.bAddSubScreen && k.mainScreen.nLayersReg == 0x17 &&
        k.subScreen.nLayersReg == 0x13 && k.mainScreen.nWindowLayers == 0x17 && k.subScreen.nWindowLayers == 0x13)
        return value & ~0x20u;
    return value;
}

uint32_t KPPU::titleFixedColourValue(KPPU& k, System& sys, uint32_t value) {
    TitleHookState& hooks = sys.titleHooks;
    const uint32_t intensity = value & 0x1F;
    switch (nTitleNumber) {
    case 4164:
    case 4165:
        return title4164Value(k, sys, value);
    case 4245:
    case 4246:
    case 4247: {
        // The percentage lives in the shared hook state. It is reset to 0 when it exceeds 100 or
        // while sub-screen addition or math bit 0x80 is active. For example, intensity 20 at 50%
        // gives 10, and the result is clamped to 1..31. Intensities 0 and 1 are left alone.
        int32_t& percent = hooks.t4242_brightnessPercent;
        if (percent > 100) percent = 0;
        if (k.bAddSubScreen || (k.nMathReg & 0x80)) {
            percent = 0;
            return value;
        }
        if (percent != 0 && intensity > 1)
            return withIntensity(value, std::clamp<uint32_t>(intensity * uint32_t(percent) / 100, 1, 31));
        return value;
    }
    case 4248:
        // A flash's full red during the countdown starts from a dim colour; only while halving is on
        // does the write itself become $00 (selects nothing).
        if (hooks.t4248_flashCountdown != 0 && value == 0x3F) {
            k.aCgram[256] = 0x1C12;
            return hooks.t4248_halveFixedColour != 0 ? 0 : value;
        }
        // Halving rounds up: 5 becomes 3, and 1 stays 1.
        if (hooks.t4248_halveFixedColour != 0) return withIntensity(value, (intensity + 1) / 2);
        return value;
    case 4335:
    case 4336: {
        // Only 1-99% applies. Intensity 3 at 10% truncates to 0 and is raised back to 1.
        const int32_t percent = hooks.t4335_colourPercent;
        if (percent >= 1 && percent <= 99 && intensity > 1)
            return withIntensity(value, std::max<uint32_t>(intensity * uint32_t(percent) / 100, 1));
        return value;
    }
    default:
        return value;
    }
}

// The components and nOldFixedColour are refreshed before the vertical-blank check. A change seen
// during blanking is therefore recorded but never eased.
void KPPU::titleFixedColourEasing(KPPU& k) {
    const uint16_t fixed = k.aCgram[256];
    if (fixed == nOldFixedColour) return;
    ppu::FixedColourComponents& components = ppu::g_fixedColourComponents;
    components = {uint8_t(fixed & 31), uint8_t((fixed >> 5) & 31), uint8_t((fixed >> 10) & 31)};
    nOldFixedColour = fixed;
    if (!k.pSystem || k.pSystem->vblankFlag) return;
    const uint32_t at = k.pSystem->programCounter & 0xFFFF;
    // Both previous values are seeded from the blue component. For example, blue 20 gives green
    // and blue 1 and red 11.
    if (at == 0xE2C1 || at == 0xE572) {
        g_previousGreen = g_previousBlue = 6 - (components.blue >> 2);
        g_previousRed = 16 - (components.blue >> 2);
    } else if (at == 0x84CE) {
        // Each component may fall by at most 3 per write.
        const auto ease = [](int previous, int next) { return previous + std::max(next - previous, -3); };
        g_previousRed = ease(g_previousRed, components.red);
        g_previousGreen = ease(g_previousGreen, components.green);
        g_previousBlue = ease(g_previousBlue, components.blue);
        k.aCgram[256] = static_cast<uint16_t>(g_previousRed | g_previousGreen << 5 | g_previousBlue << 10);
        // Recording the eased colour stops the next call from treating this write as a fresh
        // change.
        nOldFixedColour = k.aCgram[256];
    }
}

} // namespace KMRD
