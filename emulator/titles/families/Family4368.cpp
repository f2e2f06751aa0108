// Family 4368 (title 4368; triggers in the 24-bit form). File-local names live in the family's
// namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4368.h"

#include <algorithm>

#include "emulator/titles/RamWords.h"
#include "emulator/titles/TitleFamily.h"
#include "emulator/titles/families/TitleColour.h"

namespace KMRD::titles {

namespace family4368 {

// Where a scene starts or ends: the instruction and the scene it sets.
struct SceneSite {
    uint32_t address;
    int32_t scene;
};
// Each LDA # at one of these addresses sets its scene, which then lasts until an end site or the
// reset SEI sets kScene4368Plain.
constexpr SceneSite kSceneLoads[] = {{0xE2BEC0, kScene4368Lighter},
                                     {0xE2AC92, kScene4368RampA},
                                     {0xE2ACC1, kScene4368Faded},
                                     {0xEF6F4E, kScene4368RampB},
                                     {0xE2BEED, kScene4368Plain}};
constexpr uint32_t kSceneEndBranches[] = {0xE2ACBF, 0xE2ACEE};  // BRA
constexpr uint32_t kSceneEndReturn = 0xEF6F8A;                   // RTS
constexpr uint32_t kSceneEndJump = 0x00FF08;                     // JML
constexpr uint32_t kResetSite = 0x00FF00;                        // SEI: scene and phase
// At each of these JSRs the rainbow advances one step before the call runs.
constexpr uint32_t kCycleCalls[] = {0xE2E405, 0xE2E471, 0xE2E25A, 0xE2C8C5};  // JSR a
constexpr uint32_t kPhaseResetLoads[] = {0xE2E125, 0xE2E36E};                 // LDA #
constexpr uint32_t kPhaseResetIndexLoad = 0xE2C789;                           // LDY #
constexpr uint32_t kGreyRowLoad = 0xE2C38B;                                   // LDA #
constexpr uint32_t kRecolourSite = 0xC07CD7;                                  // STA al,x
constexpr uint32_t kHeldStore = 0xC04515;                                     // STA al
// The address of the instruction before the held store, so the game's own code runs again before
// the store is retried.
constexpr uint16_t kHeldStoreRetry = 0x4513;
constexpr int16_t kHeldStoreLine = 241;
constexpr uint32_t kVisibleSkip = 0xC0074D;  // STA a
constexpr uint16_t kVisibleSkipNext = 0x0750;
constexpr uint32_t kByteStore = 0xEFB5B2;  // STA a
constexpr uint8_t kByteStoreValue = 0x2C;

// Colours 80-125 of the palette at $3800 are the words $38A0-$38FA.
constexpr uint32_t kCyclePalette = 0x3800;
constexpr unsigned kFirstCycled = 80, kLastCycled = 125;
// $38A2 is colour 81, so the 15 grey words are colours 81-95, the rest of the row after colour 80.
constexpr uint32_t kGreyRow = 0x38A2;
constexpr int kGreyRowColours = 15;
constexpr uint16_t kGreyRowColour = 0x35AD;
constexpr uint8_t kFadedBank = 0xCC;
// Sums are taken in 16 bits: X = $0100 reads $CC:38E0, and X = $3A00 reads $CC:6B20.
constexpr uint16_t kFadedSplit = 0x3900, kFadedBelow = 0x37E0, kFadedFrom = 0x3120;
// Lighter moves a luminance a fifth of the way to 31: a luminance of 11 becomes 11 + 20 × 0.2 =
// 15.
constexpr double kLighter = 20.0 / 100.0;

template <size_t N>
bool atAny(const CPU& cpu, const uint32_t (&addresses)[N]) {
    return std::any_of(std::begin(addresses), std::end(addresses), [&](uint32_t a) { return at24(cpu, a); });
}

void setScene(CPU& cpu, int32_t scene) { cpu.system().titleHooks.t4368_scene = scene; }

// The colour the store site writes in `scene`, from the colour the game stores.
uint16_t recoloured(System& sys, int32_t scene, uint16_t x, uint16_t a) {
    if (scene == kScene4368Faded) {
        const uint16_t at = x < kFadedSplit ? uint16_t(kFadedBelow + x) : uint16_t(kFadedFrom + x);
        return blendColour(sys.read16(uint32_t(kFadedBank) << 16 | at), colour::make(21, 21, 21), 0.5);
    }
    if (scene != kScene4368Lighter && scene != kScene4368RampA && scene != kScene4368RampB) return a;
    const double lum = luminance(workRamWord(sys, x));
    if (scene == kScene4368Lighter) return greyOfLevel(std::clamp(lum + (31 - lum) * kLighter, 0.0, 31.0));
    const auto& ramp = scene == kScene4368RampA ? greyRampA : greyRampB;
    return greyOfLevel(ramp[size_t(std::clamp(lum, 0.0, 31.0))]);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    // No break: every site is compared, and as the addresses differ, at most one sets the scene.
    for (const SceneSite& site : kSceneLoads)
        if (at24(cpu, site.address)) setScene(cpu, site.scene);
    // Phase resets and the grey-row fill are tested separately from the scene sites; the grey row
    // is written before the LDA runs.
    if (atAny(cpu, kPhaseResetLoads)) {
        cpu.system().titleHooks.t4368_cyclePhase = 0;
    } else if (at24(cpu, kGreyRowLoad)) {
        for (int i = 0; i < kGreyRowColours; ++i) setWorkRamWord(cpu.system(), kGreyRow + 2u * i, kGreyRowColour);
    }
    defaultBody<0xA9>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadYImmediate(CPU& cpu) {
    if (at24(cpu, kPhaseResetIndexLoad)) cpu.system().titleHooks.t4368_cyclePhase = 0;
    defaultBody<0xA0>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY branchAlways(CPU& cpu) {
    if (atAny(cpu, kSceneEndBranches)) setScene(cpu, kScene4368Plain);
    defaultBody<0x80>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY returnFromSubroutine(CPU& cpu) {
    if (at24(cpu, kSceneEndReturn)) setScene(cpu, kScene4368Plain);
    defaultBody<0x60>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpLong(CPU& cpu) {
    if (at24(cpu, kSceneEndJump)) setScene(cpu, kScene4368Plain);
    defaultBody<0x5C>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY setInterruptDisable(CPU& cpu) {
    if (at24(cpu, kResetSite)) {
        setScene(cpu, kScene4368Plain);
        cpu.system().titleHooks.t4368_cyclePhase = 0;
    }
    defaultBody<0x78>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpToSubroutine(CPU& cpu) {
    if (atAny(cpu, kCycleCalls)) n4368_CyclePalette(cpu);
    defaultBody<0x20>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeLongIndexed(CPU& cpu) {
    // A is replaced before the default body stores it, so the game writes the recoloured value.
    if (at24(cpu, kRecolourSite)) cpu.a = recoloured(cpu.system(), cpu.system().titleHooks.t4368_scene, cpu.x, cpu.a);
    defaultBody<0x9F>(cpu);
}

// Off line 241 PC goes back to the instruction before the store: the game's own code waits.
template <unsigned Title>
KMRD_VARIANT_BODY storeLong(CPU& cpu) {
    if (at24(cpu, kHeldStore) && cpu.system().currentLine != kHeldStoreLine) {
        jumpInBank(cpu, kHeldStoreRetry);
        return;
    }
    defaultBody<0x8F>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    const System& sys = cpu.system();
    if (at24(cpu, kVisibleSkip)) {
        // The store is skipped only while the screen is not in forced blank and the line is in 0
        // to s_visibleLines - 1; otherwise it runs as usual.
        if (!sys.ppu.bForcedBlank && sys.currentLine >= 0 && sys.currentLine < System::s_visibleLines) {
            jumpInBank(cpu, kVisibleSkipNext);
            return;
        }
    } else if (at24(cpu, kByteStore)) {
        // Only the low byte of A is replaced; its high byte is kept.
        cpu.a = uint16_t((cpu.a & 0xFF00) | kByteStoreValue);
    }
    defaultBody<0x8D>(cpu);
}

}  // namespace family4368

// The phase is kept below 60: only its value modulo 60 matters, and a restored state's value is taken
// modulo 60 first, so no pass overflows it.
void n4368_CyclePalette(CPU& cpu) {
    using namespace family4368;
    System& sys = cpu.system();
    // With k = n AND 15, colour n gets rainbowCycle[(phase + 4(k - 1)) mod 60], and 0 when k is 0.
    // At phase 0, colour 81 gets entry 0 and colour 95 gets entry 56; each row of 16 repeats the
    // pattern, and the last row stops at k = 13.
    const int phase = cyclePhaseIndex4368(sys.titleHooks.t4368_cyclePhase);
    for (unsigned n = kFirstCycled; n <= kLastCycled; ++n) {
        const unsigned k = n & 15;
        const uint16_t c = k == 0 ? 0 : rainbowCycle[size_t(cyclePhaseIndex4368(phase + 4 * (int(k) - 1)))];
        setWorkRamWord(sys, kCyclePalette + 2 * n, c);
    }
    // Phase 59 wraps to 0.
    sys.titleHooks.t4368_cyclePhase = (phase + 1) % 60;
}

}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(20, 4368, KMRD::titles::family4368::jumpToSubroutine)
KMRD_TITLE_VARIANT(5C, 4368, KMRD::titles::family4368::jumpLong)
KMRD_TITLE_VARIANT(60, 4368, KMRD::titles::family4368::returnFromSubroutine)
KMRD_TITLE_VARIANT(78, 4368, KMRD::titles::family4368::setInterruptDisable)
KMRD_TITLE_VARIANT(80, 4368, KMRD::titles::family4368::branchAlways)
KMRD_TITLE_VARIANT(8D, 4368, KMRD::titles::family4368::storeAbsolute)
KMRD_TITLE_VARIANT(8F, 4368, KMRD::titles::family4368::storeLong)
KMRD_TITLE_VARIANT(9F, 4368, KMRD::titles::family4368::storeLongIndexed)
KMRD_TITLE_VARIANT(A0, 4368, KMRD::titles::family4368::loadYImmediate)
KMRD_TITLE_VARIANT(A9, 4368, KMRD::titles::family4368::loadImmediate)

namespace KMRD::titles {

namespace family4368 {
constexpr TitleVariantRow kVariants[] = {
    KMRD_VARIANT_ROW(20, 4368), KMRD_VARIANT_ROW(5C, 4368), KMRD_VARIANT_ROW(60, 4368), KMRD_VARIANT_ROW(78, 4368),
    KMRD_VARIANT_ROW(80, 4368), KMRD_VARIANT_ROW(8D, 4368), KMRD_VARIANT_ROW(8F, 4368), KMRD_VARIANT_ROW(9F, 4368),
    KMRD_VARIANT_ROW(A0, 4368), KMRD_VARIANT_ROW(A9, 4368)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4368

// No address rows: every site of this title is a constant above.
extern const TitleFamily kTitleFamily4368 = {family4368::registerFamily, {}};

}  // namespace KMRD::titles
