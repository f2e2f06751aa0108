// Family 4346 (one title, 23-bit triggers): a colour-cycling routine replaced by two colour writes
// chosen from a table, brightness values picked from a table, and the work-RAM palette turned grey at
// eleven call sites instead of the game's fade routine. File-local names live in the family's
// namespace: the sources of kmrd_titles share compile batches.
#include <algorithm>
#include <array>

#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/TitleFamily.h"
#include "emulator/titles/families/TitleColour.h"

namespace KMRD::titles::family4346 {

constexpr uint32_t kCycleLoad = 0x04D0C4, kCycleDone = 0x84D0DA, kBrightnessStore = 0x03D3A3;
constexpr uint32_t kCyclePhase = 0x00E6, kBrightnessIndex = 0x00D4, kFadeFlags = 0x00E1;  // bank-0 work RAM
constexpr unsigned kCycledColours[] = {127, 189};
constexpr uint8_t kFadeDone = 0x40;

// The cycled colour by phase v (0-127): the ranges rise to $0C78 at 60-67 and fall back; 0-3 and
// 124-127 give $084C.
struct PhaseColour {
    uint8_t rising, risingLast, falling, fallingLast;
    uint16_t colour;
};
constexpr PhaseColour kPhaseColours[] = {
    {4, 8, 119, 123, 0x084D},   {9, 12, 115, 118, 0x084E},  {13, 17, 110, 114, 0x084F},
    {18, 21, 106, 109, 0x0850}, {22, 26, 101, 105, 0x0C70}, {27, 31, 96, 100, 0x0C71},
    {32, 35, 92, 95, 0x0C72},   {36, 40, 87, 91, 0x0C73},   {41, 45, 82, 86, 0x0C74},
    {46, 49, 78, 81, 0x0C75},   {50, 54, 73, 77, 0x0C76},   {55, 59, 68, 72, 0x0C77},
    {60, 67, 60, 67, 0x0C78},
};
constexpr uint16_t kPhaseColourElse = 0x084C;

constexpr uint8_t kBrightness[8] = {16, 10, 5, 4, 27, 7, 4, 3};

// The grey fade of a call site: toward luminance b by the factor c, or (c 0) the luminance raised by a.
struct GreyFade {
    uint32_t site;
    double b, c, a;
};
constexpr GreyFade kGreyFades[] = {
    {0x03A0A0, 13, 0.8, 0},  {0x03D6D8, 13, 0.8, 0},  {0x03C326, 0, 0, 8},    {0x03C366, 0, 0, 8},
    {0x03C47C, 0, 0, 8},     {0x03C54F, 0, 0, 8},     {0x03C604, 0, 0, 8},    {0x03E66D, 20, 0.4, 0},
    {0x03FE4C, 21, 0.4, 0},  {0x09A145, 20, 0.3, 0},  {0x09CD2F, 20, 0.35, 0},
};
constexpr uint32_t kPalette = 0x1352, kTestColours = 0x1374;  // work RAM
constexpr size_t kPaletteColours = 256, kTestColourCount = 15;

uint16_t phaseColour(uint8_t v) {
    for (const PhaseColour& row : kPhaseColours)
        if ((v >= row.rising && v <= row.risingLast) || (v >= row.falling && v <= row.fallingLast)) return row.colour;
    return kPhaseColourElse;
}

uint16_t wordAt(const uint8_t* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }

bool isGrey(uint16_t c) { return colour::red(c) == colour::green(c) && colour::green(c) == colour::blue(c); }

// Every palette colour becomes the grey of its moved luminance, unless the test colours are grey
// already (the fade has been made).
void greyPalette(uint8_t* ram, const GreyFade& fade) {
    const uint8_t* tests = ram + kTestColours;
    bool allGrey = true;
    for (size_t i = 0; i < kTestColourCount; ++i) allGrey = allGrey && isGrey(wordAt(tests + 2 * i));
    if (allGrey) return;
    for (size_t i = 0; i < kPaletteColours; ++i) {
        uint8_t* word = ram + kPalette + 2 * i;
        const double lum = luminance(wordAt(word));
        const uint16_t grey = greyOfLevel(fade.c != 0 ? lum + (fade.b - lum) * fade.c : lum + fade.a);
        word[0] = uint8_t(grey);
        word[1] = uint8_t(grey >> 8);
    }
}

// The routine is not run: the two colours are written and the game goes on after it.
template <unsigned Title>
KMRD_VARIANT_BODY loadXImmediate(CPU& cpu) {
    if (at23(cpu, kCycleLoad)) {
        KPPU& k = cpu.system().ppu;
        const uint16_t c = phaseColour(cpu.system().workRam[kCyclePhase] & 0x7F);
        for (const unsigned index : kCycledColours) {
            setColourAddress(k, index);
            writeColourThroughPort(k, c);
        }
        cpu.programCounter = kCycleDone;
        return;
    }
    defaultBody<0xA2>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeDirect(CPU& cpu) {
    if (at23(cpu, kBrightnessStore))
        cpu.a = uint16_t((cpu.a & 0xFF00) | kBrightness[cpu.system().workRam[kBrightnessIndex] >> 5]);
    defaultBody<0x85>(cpu);
}

// The fade routine is not called: nothing is pushed, and the game goes on after the operand.
template <unsigned Title>
KMRD_VARIANT_BODY jumpSubroutineLong(CPU& cpu) {
    for (const GreyFade& fade : kGreyFades) {
        if (!at23(cpu, fade.site)) continue;
        uint8_t* ram = cpu.system().workRam;
        greyPalette(ram, fade);
        ram[kFadeFlags] |= kFadeDone;
        cpu.programCounter = (cpu.programCounter & 0xFFFF0000u) | uint16_t(cpu.programCounter + 3);
        return;
    }
    defaultBody<0x22>(cpu);
}

}  // namespace KMRD::titles::family4346

KMRD_TITLE_VARIANT(22, 4346, KMRD::titles::family4346::jumpSubroutineLong)
KMRD_TITLE_VARIANT(85, 4346, KMRD::titles::family4346::storeDirect)
KMRD_TITLE_VARIANT(A2, 4346, KMRD::titles::family4346::loadXImmediate)

namespace KMRD::titles {

namespace family4346 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(22, 4346), KMRD_VARIANT_ROW(85, 4346),
                                         KMRD_VARIANT_ROW(A2, 4346)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4346

extern const TitleFamily kTitleFamily4346 = {family4346::registerFamily, {}};

}  // namespace KMRD::titles
