// Family 4363 (titles 4363-4365): one body per opcode for the three titles; they differ in their hook
// addresses, and 4365's LDA [d] carries a byte fix instead of the scene tests. Hooks read and write
// work RAM directly (bank $7E offsets) unless they say otherwise. File-local names live in the
// family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4363.h"

#include <algorithm>

#include "emulator/cpu/BlockMove.h"
#include "emulator/titles/TitleFamily.h"
#include "emulator/titles/families/TitleColour.h"

namespace KMRD::titles {

namespace family4363 {

// The instructions at the same address in all three titles.
constexpr uint32_t kResetSei = 0x00FF00;
// Each JML here counts the countdown down by one through countDown.
constexpr uint32_t kCountdownJml = 0x00FF10;
// LDA # here ends scenes 2373, 2376 and 2386.
constexpr uint32_t kSceneEndLoad = 0xFDE8AC;
// LDA # here turns scene 2374 into 6470 when A's low byte is 0.
constexpr uint32_t kFadeWeightCheck = 0xFDE844;
// STA a,Y here may start scene 2373, 2374 or 2376, depending on the stored value and the bytes at
// $0521 + Y.
constexpr uint32_t kSceneStore = 0xC04ACC;
// STA a here gets A rewritten by scene before the store.
constexpr uint32_t kBrightnessStore = 0xFDE866;
// STA a here records A's low byte as the fade weight.
constexpr uint32_t kFadeWeightStore = 0xFDE5DE;
// STA a here is adjusted for scenes 2387, 2388, 2389 and 2391.
constexpr uint32_t kSceneAdjustedStore = 0xD1E7C4;
// RTS here ends scenes 6470 and 2391.
constexpr uint32_t kSceneEndReturn = 0xFDE886;
// RTS here patches the palettes for scenes 2390, 6469, 2375 and 2377.
constexpr uint32_t kPaletteReturn = 0xCD1051;
constexpr uint32_t kRampFade = 0xFDE801;
constexpr uint32_t kDarkRedFade = 0xFDE989;
// The three LDA [d] sites below read the script pointer at $0040 to set or end scenes.
constexpr uint32_t kPointerLoadScene2377 = 0xCD1F3C;
constexpr uint32_t kPointerLoadScript = 0xCD29F2;
constexpr uint32_t kPointerLoadScene = 0xCD3078;
// Only title 4365 tests this LDA [d].
constexpr uint32_t kByteFixLoad4365 = 0xC258B2;

// Work RAM.
constexpr uint32_t kSourcePalette = 0x2000, kWorkingPalette = 0x2200;
constexpr uint32_t kSceneByte = 0x987C, kSceneByte2 = 0x987E;
// A 24-bit little-endian pointer, read by the pointer hooks and the pass counter.
constexpr uint32_t kScriptPointer = 0x0040;
constexpr uint32_t kKeyBytes = 0xAE91;
// The scene stores index $0521 by Y's low byte, and the fade-end test indexes $0527 by the full Y.
constexpr uint32_t kStoreBytes = 0x0521, kFadeEndBytes = 0x0527;
// Whitening covers 15 colours from $2382; brightening reads the block at $2320 and writes the
// block at $2380.
constexpr uint32_t kWhitenColours = 0x2382, kBrightenFrom = 0x2320, kBrightenTo = 0x2380;
constexpr uint32_t kFixBytes = 0x0231;

// The largest work-RAM offset a hook reaches through a 16-bit index on these bases: a colour word at
// $2200 + $FFFF still lies in the 128 KiB.
static_assert(kWorkingPalette + 0xFFFF + 1 < sizeof(System::workRam));
// The fade-end test indexes $0527 by the full 16-bit Y.
static_assert(kFadeEndBytes + 0xFFFF < sizeof(System::workRam));

// loadAbsolute stores kCountdownArm; countDown bounds the count by kCountdownCap.
constexpr int32_t kCountdownArm = 4, kCountdownCap = 30;
constexpr int32_t kFlashFrames = 10, kFlashRise = 3;
constexpr uint16_t kWhite = 0x7FFF, kDarkRed = 0x108D, kScene2377Colour = 0x0C6A;
// DMA channel 0 byte counts from $D000 upward count as large.
constexpr uint16_t kLargeTransfer = 0xD000;
constexpr int kWaitLine = 50;
// The fade weight divisors give at most 255 / 256, almost 1, for the ramp and 255 / 352, about
// 0.72, for the dark red.
constexpr double kBrighten = 0.2, kRampWeightUnit = 256.0, kDarkRedWeightUnit = 352.0;

// Scene ids are held in t4363_scene; kNoScene (0) means no scene.
enum Scene : int32_t {
    kNoScene = 0,
    k2373 = 2373, k2374 = 2374, k2375 = 2375, k2376 = 2376, k2377 = 2377,
    k2384 = 2384, k2385 = 2385, k2386 = 2386, k2387 = 2387, k2388 = 2388, k2389 = 2389, k2390 = 2390, k2391 = 2391,
    k4193 = 4193, k6469 = 6469, k6470 = 6470,
};

// A little-endian word at offset and offset + 1.
uint16_t ramWord(const uint8_t* ram, uint32_t offset) { return uint16_t(ram[offset] | ram[offset + 1] << 8); }
void setRamWord(uint8_t* ram, uint32_t offset, uint16_t value) {
    ram[offset] = uint8_t(value);
    ram[offset + 1] = uint8_t(value >> 8);
}
// A 24-bit little-endian value at offset to offset + 2, with the bank byte last.
uint32_t ramLong(const uint8_t* ram, uint32_t offset) { return ramWord(ram, offset) | uint32_t(ram[offset + 2]) << 16; }

bool sceneIs(int32_t scene, std::initializer_list<int32_t> scenes) {
    return std::find(scenes.begin(), scenes.end(), scene) != scenes.end();
}

// All three accepted keys have 2 in the middle byte and 0 in the low byte, so the byte at $AE91
// must be below 3.
bool paletteKeyEnables(const System& sys) {
    const int32_t key = sys.titleHooks.t4363_paletteKey;
    return key == 0x6E0200 || key == 0x010200 || key == 0x2A0200;
}

// Both an accepted key and a matching palette signature are needed.
bool paletteHooksAct(CPU& cpu) { return paletteKeyEnables(cpu.system()) && n4363_ClassifyPalette(cpu) != 0; }

// Replaces A's low byte and keeps the high one.
void setA8(CPU& cpu, int value) { cpu.a = uint16_t((cpu.a & 0xFF00) | uint8_t(value)); }

// Scenes end (0) only from the listed ones.
[[gnu::noinline]] void endScene(System& sys, std::initializer_list<int32_t> from) {
    // For example, scene 2384 passed with {k6470, k2391} stays 2384.
    if (sceneIs(sys.titleHooks.t4363_scene, from)) sys.titleHooks.t4363_scene = kNoScene;
}

// countdownToo is true only at the reset SEI; the JSL at addr4363_resetCall keeps the countdown.
[[gnu::noinline]] void clearState(TitleHookState& hooks, bool countdownToo) {
    hooks.t4363_scene = hooks.t4363_fadeWeight = hooks.t4363_passCount = 0;
    hookStore(hooks.t4363_flashCountdown, 0);
    hookStore(hooks.t4363_flashRise, 0);
    hooks.t4363_paletteKey = 0;
    if (countdownToo) hooks.t4363_countdown = 0;
}

// Step 4: the scene from the work-RAM byte $987C.
[[gnu::noinline]] void setSceneFromByte(System& sys) {
    int32_t& scene = sys.titleHooks.t4363_scene;
    // $62 also needs $987E to be $41; any other byte leaves the scene unchanged.
    switch (sys.workRam[kSceneByte]) {
    case 0x66: scene = k2384; break;
    case 0x78: scene = k2385; break;
    case 0x62:
        if (sys.workRam[kSceneByte2] == 0x41) scene = k6469;
        break;
    default: break;
    }
}

// The byte count of DMA channel 0 is large and the screen in forced blank away from line 50: the store
// is held (PC back onto the instruction two bytes before it).
[[gnu::noinline]] bool holdStore(System& sys) {
    return sys.dmaChannels[0].byteCount >= kLargeTransfer && sys.ppu.bForcedBlank && sys.currentLine != kWaitLine;
}

// Colours 25, 26, 27, 29, 30 and 31 of both palettes, by byte.
constexpr uint32_t kSixColours[] = {25, 26, 27, 29, 30, 31};
void setPaletteByte(uint8_t* ram, uint32_t colour, bool high, uint8_t value) {
    // The byte offset is 2 * colour, plus 1 for the high byte; both palettes get the same value.
    const uint32_t offset = 2 * colour + (high ? 1 : 0);
    ram[kSourcePalette + offset] = value;
    ram[kWorkingPalette + offset] = value;
}
void setPaletteColour(uint8_t* ram, uint32_t colour, uint16_t value) {
    setPaletteByte(ram, colour, false, uint8_t(value));
    setPaletteByte(ram, colour, true, uint8_t(value >> 8));
}
void setSixColours(uint8_t* ram, uint16_t value) {
    for (const uint32_t colour : kSixColours) setPaletteColour(ram, colour, value);
}

// Scene 2375's colours by the low bytes (a, b, c).
void setScene2375Bytes(uint8_t* ram, uint8_t a, uint8_t b, uint8_t c) {
    // Colours 25 and 29 become a and 26 and 30 become b, all with high byte 0; only the low bytes
    // of 27 and 31 take c.
    setPaletteColour(ram, 25, a), setPaletteColour(ram, 29, a);
    setPaletteColour(ram, 26, b), setPaletteColour(ram, 30, b);
    setPaletteByte(ram, 27, false, c), setPaletteByte(ram, 31, false, c);
    setPaletteByte(ram, 31, true, 0), setPaletteByte(ram, 28, true, 0);
}

// The rare work of the variants, out of line so that the bodies stay a few compares before the
// default: most instructions they run are at no trigger.
[[gnu::noinline]] void setPaletteKey(System& sys) {
    const uint8_t* ram = sys.workRam;
    // The key's low byte is 3 when $AE91 is 3 or more and 0 otherwise; paletteKeyEnables accepts
    // only 0.
    sys.titleHooks.t4363_paletteKey =
        int32_t(ram[kKeyBytes + 2]) << 16 | int32_t(ram[kKeyBytes + 1]) << 8 | (ram[kKeyBytes] >= 3 ? 3 : 0);
}

// A restored countdown above the cap is cut to it; otherwise it counts down to 0.
[[gnu::noinline]] void countDown(int32_t& countdown) {
    // A count of 0 stays 0; a count of 4 goes 3, 2, 1, 0 over four JMLs.
    if (countdown > kCountdownCap)
        countdown = kCountdownCap;
    else if (countdown != 0)
        --countdown;
}

[[gnu::noinline]] void setFadeWeight(CPU& cpu) {
    System& sys = cpu.system();
    // Only A's low byte becomes the weight, so it lies in 0-255.
    sys.titleHooks.t4363_fadeWeight = cpu.a & 0xFF;
    // A $F8 at $0527 + Y ends scene 2384 after its weight has been stored.
    if (sys.workRam[kFadeEndBytes + cpu.y] == 0xF8) endScene(sys, {k2384});
}

[[gnu::noinline]] void checkFadeWeight(CPU& cpu) {
    TitleHookState& hooks = cpu.system().titleHooks;
    if ((cpu.a & 0xFF) == 0 && hooks.t4363_scene == k2374) hooks.t4363_scene = k6470;
}

[[gnu::noinline]] void setScene2377(System& sys) {
    // Only the pointer $D17352 at $0040 sets scene 2377; any other pointer leaves the scene as it
    // is.
    if (ramLong(sys.workRam, kScriptPointer) == 0xD17352) sys.titleHooks.t4363_scene = k2377;
}

[[gnu::noinline]] void countPass(System& sys) {
    // Pointer $D17664 restarts the pass count and $D176D3 adds one; scene 2389's store reads the
    // count.
    const uint32_t pointer = ramLong(sys.workRam, kScriptPointer);
    if (pointer == 0xD17664) sys.titleHooks.t4363_passCount = 0;
    if (pointer == 0xD176D3) ++sys.titleHooks.t4363_passCount;
}

[[gnu::noinline]] void fixBytes(uint8_t* ram) {
    uint8_t* fix = ram + kFixBytes;
    // The bytes are rewritten only when all three hold these values; a second run finds $89 first
    // and does nothing.
    if (fix[0] == 0xC8 && fix[1] == 0x85 && fix[2] == 0xF7) fix[0] = 0x89, fix[1] = 0xC8, fix[2] = 0xF9;
}

[[gnu::noinline]] void patchPalettes(CPU& cpu) {
    // Scenes 2390, 6469 and 2375 are handled first, then scene 2377; each hook checks the scene
    // itself.
    n4363_PatchPaletteBytes(cpu);
    n4363_SetSixColours(cpu);
}

// ---------------------------------------------------------------- variant bodies

template <unsigned Title>
KMRD_VARIANT_BODY jumpToSubroutine(CPU& cpu) {
    // This JSR sets the palette key that the other palette hooks test.
    if (at24(cpu, addr4363_paletteKeySite)) setPaletteKey(cpu.system());
    defaultBody<0x20>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpToSubroutineLong(CPU& cpu) {
    if (at24(cpu, addr4363_resetCall)) clearState(cpu.system().titleHooks, false);
    defaultBody<0x22>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY returnFromInterrupt(CPU& cpu) {
    // Every RTI in these titles zeroes both audio guards, whatever its address.
    cpu.system().audio.t4363_guardFF10 = 0;
    cpu.system().audio.t4363_guardFF14 = 0;
    defaultBody<0x40>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY blockMoveNext(CPU& cpu) {
    // When the whole move is done, the body returns without running the default MVN.
    if ((at24(cpu, addr4363_blockMoveA) || at24(cpu, addr4363_blockMoveB)) && n4363_BlockMoveAll(cpu)) return;
    defaultBody<0x54>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpLong(CPU& cpu) {
    if (at24(cpu, kCountdownJml)) countDown(cpu.system().titleHooks.t4363_countdown);
    defaultBody<0x5C>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY returnFromSubroutine(CPU& cpu) {
    System& sys = cpu.system();
    // At most one of the three RTS sites matches an instruction; the first match wins.
    if (at24(cpu, kSceneEndReturn)) {
        endScene(sys, {k6470, k2391});
    } else if (at24(cpu, addr4363_sceneEndSite)) {
        endScene(sys, {k2390, k4193});
    } else if (at24(cpu, kPaletteReturn)) {
        patchPalettes(cpu);
    }
    defaultBody<0x60>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY setInterruptDisable(CPU& cpu) {
    // The SEI at $00FF00 clears every hook value, including the countdown.
    if (at24(cpu, kResetSei)) clearState(cpu.system().titleHooks, true);
    defaultBody<0x78>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY transferDirectPage(CPU& cpu) {
    // TCD here may brighten the top colours of the working palette.
    if (at24(cpu, addr4363_whiteFixSite)) n4363_BrightenWhites(cpu);
    defaultBody<0x7B>(cpu);
}

// The steps in this order: the held store, the brightness, the fade weight or the scene's store, the
// intensity, then the store itself.
template <unsigned Title>
KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    System& sys = cpu.system();
    // A held store skips every later step and the store itself; PC moves back 3 so that the game
    // code before the store runs again.
    if ((at24(cpu, addr4363_waitStoreA) || at24(cpu, addr4363_waitStoreB)) && holdStore(sys)) {
        cpu.programCounter -= 3;
        return;
    }
    if (at24(cpu, kBrightnessStore)) n4363_AdjustBrightnessByScene(cpu);
    // The fade weight and the scene adjustment exclude each other, and the intensity test follows
    // either one.
    if (at24(cpu, kFadeWeightStore))
        setFadeWeight(cpu);
    else if (at24(cpu, kSceneAdjustedStore))
        n4363_AdjustStoreByScene(cpu);
    // Dims A just before the default store writes it.
    if (at24(cpu, addr4363_intensitySite)) n4363_DimIntensity(cpu);
    defaultBody<0x8D>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeAbsoluteY(CPU& cpu) {
    if (at24(cpu, kSceneStore)) n4363_SetSceneOnStore(cpu);
    defaultBody<0x99>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadIndirectLong(CPU& cpu) {
    // Chosen at compile time: 4365's body has only the three-byte rewrite, while 4363's and 4364's
    // have only the pointer tests.
    if constexpr (Title == 4365) {
        if (at24(cpu, kByteFixLoad4365)) fixBytes(cpu.system().workRam);
    } else {
        // The four sites are distinct addresses, so at most one test runs for an instruction.
        if (at24(cpu, kPointerLoadScene2377))
            setScene2377(cpu.system());
        else if (at24(cpu, kPointerLoadScript))
            n4363_SetSceneOnScript(cpu);
        else if (at24(cpu, kPointerLoadScene))
            n4363_SetSceneFromPointer(cpu);
        else if (at24(cpu, addr4363_counterSite))
            countPass(cpu.system());
    }
    defaultBody<0xA7>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    if (at24(cpu, kFadeWeightCheck))
        checkFadeWeight(cpu);
    else if (at24(cpu, kSceneEndLoad))
        endScene(cpu.system(), {k2373, k2376, k2386});
    else if (at24(cpu, addr4363_whitenSite))
        n4363_WhitenPalette(cpu);
    defaultBody<0xA9>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY transferAToX(CPU& cpu) {
    // No trigger: the default TAX runs.
    defaultBody<0xAA>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadAbsolute(CPU& cpu) {
    // LDA a here arms the countdown at 4 before the load runs.
    if (at24(cpu, addr4363_countdownSite)) cpu.system().titleHooks.t4363_countdown = kCountdownArm;
    defaultBody<0xAD>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadLongIndexed(CPU& cpu) {
    // On success PC is already at addr4363_brightenReturn, so the LDA long,X is skipped.
    if (at24(cpu, addr4363_brightenSite) && n4363_BrightenPaletteAndJump(cpu)) return;
    defaultBody<0xBF>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY resetStatus(CPU& cpu) {
    // In both address sets sceneByteSite equals sceneWordSiteB, so at that address the byte test
    // runs first and a matching word pair then overrides it.
    if (at24(cpu, addr4363_sceneByteSite)) setSceneFromByte(cpu.system());
    if (at24(cpu, addr4363_sceneWordSiteA) || at24(cpu, addr4363_sceneWordSiteB)) n4363_SetSceneFromWord(cpu);
    defaultBody<0xC2>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY incrementX(CPU& cpu) {
    // X is the colour's byte offset into both palettes.
    if (at24(cpu, kRampFade))
        n4363_FadeTowardRamp(cpu);
    else if (at24(cpu, kDarkRedFade))
        n4363_FadeTowardDarkRed(cpu);
    defaultBody<0xE8>(cpu);
}

void storeAddresses4364(uint16_t) {
    // Title 4364's sites; the intensity, counter, scene-end and reset sites equal the other two
    // titles', and the rest lie elsewhere.
    addr4363_paletteKeySite = 0xC14132;
    addr4363_whitenSite = 0xC14158;
    addr4363_brightenSite = 0xC15EB7;
    addr4363_brightenReturn = 0xC15ED9;
    addr4363_whiteFixSite = 0xC15F01;
    addr4363_sceneByteSite = 0xC14749;
    addr4363_sceneWordSiteA = 0xC14671;
    addr4363_sceneWordSiteB = 0xC14749;
    addr4363_countdownSite = 0xC2E778;
    addr4363_waitStoreA = 0xC294EB;
    addr4363_waitStoreB = 0xC29539;
    addr4363_intensitySite = 0xCD08DE;
    addr4363_counterSite = 0xCD165F;
    addr4363_sceneEndSite = 0xCD16A5;
    addr4363_resetCall = 0xC10023;
    addr4363_blockMoveA = 0xC3102E;
    addr4363_blockMoveB = 0xC3103C;
}

}  // namespace family4363

void setTitleHookAddresses4363(uint16_t) {
    // kAddresses uses this set for both 4363 and 4365.
    addr4363_paletteKeySite = 0xC140AD;
    addr4363_whitenSite = 0xC140D3;
    addr4363_brightenSite = 0xC15E32;
    addr4363_brightenReturn = 0xC15E54;
    addr4363_whiteFixSite = 0xC15E7C;
    addr4363_sceneByteSite = 0xC146C4;
    addr4363_sceneWordSiteA = 0xC145EC;
    addr4363_sceneWordSiteB = 0xC146C4;
    addr4363_countdownSite = 0xC2E61B;
    addr4363_waitStoreA = 0xC294EE;
    addr4363_waitStoreB = 0xC2953C;
    addr4363_intensitySite = 0xCD08DE;
    addr4363_counterSite = 0xCD165F;
    addr4363_sceneEndSite = 0xCD16A5;
    addr4363_resetCall = 0xC10023;
    addr4363_blockMoveA = 0xC30FED;
    addr4363_blockMoveB = 0xC30FFB;
}

// ---------------------------------------------------------------- palette hooks
// The hooks are out of line like the variants' other rare work.

[[gnu::noinline]] int n4363_ClassifyPalette(CPU& cpu) {
    // Each signature's bytes are compared from $20C2 + first.
    constexpr uint32_t kSignatureBase = 0x20C2;
    const uint8_t* ram = cpu.system().workRam + kSignatureBase;
    for (size_t i = 0; i < family4363PaletteSignatures.size(); ++i) {
        const PaletteSignature4363& s = family4363PaletteSignatures[i];
        // The first signature whose first length bytes match wins; the result is its index plus 1,
        // so 0 means no match.
        if (std::equal(s.bytes.begin(), s.bytes.begin() + s.length, ram + s.first)) return int(i + 1);
    }
    return 0;
}

[[gnu::noinline]] int n4363_WhitenPalette(CPU& cpu) {
    using namespace family4363;
    System& sys = cpu.system();
    // The fifteen words from $2382 become white only when the hooks act.
    if (paletteHooksAct(cpu))
        for (uint32_t k = 0; k < 15; ++k) setRamWord(sys.workRam, kWhitenColours + 2 * k, kWhite);
    // The key is cleared either way, so every key test fails until the JSR at
    // addr4363_paletteKeySite sets it again.
    sys.titleHooks.t4363_paletteKey = 0;
    return 0;
}

[[gnu::noinline]] int n4363_BrightenPaletteAndJump(CPU& cpu) {
    using namespace family4363;
    // Runs only with Y at 0 and X at most 23; these cheap checks come before the signature scan.
    if (cpu.y != 0 || cpu.x > 23 || !paletteHooksAct(cpu)) return 0;
    uint8_t* ram = cpu.system().workRam;
    // Colours 1-15 of the $2320 block, each blended 0.2 toward white, go to the same colours of
    // the $2380 block; colour 0 is left alone.
    for (uint32_t k = 1; k <= 15; ++k)
        setRamWord(ram, kBrightenTo + 2 * k, blendColour(ramWord(ram, kBrightenFrom + 2 * k), kWhite, kBrighten));
    // The whole 24-bit PC is replaced.
    cpu.programCounter = addr4363_brightenReturn;
    return 1;
}

[[gnu::noinline]] int n4363_BrightenWhites(CPU& cpu) {
    using namespace family4363;
    if (!paletteHooksAct(cpu)) return 0;
    uint8_t* ram = cpu.system().workRam;
    const auto white = [ram](uint32_t first, uint32_t last) {
        for (uint32_t n = first; n <= last; ++n)
            if (ramWord(ram, kWorkingPalette + 2 * n) != kWhite) return false;
        return true;
    };
    // Colour 112 is never looked at.
    const bool from113 = white(113, 127);
    uint32_t start;
    // The widest white run wins: 89-127 all white starts at 89, 97-127 starts at 96, and 113-127
    // alone starts at 112; otherwise nothing changes.
    if (from113 && white(89, 111))
        start = 89;
    else if (from113 && white(97, 111))
        start = 96;
    else if (from113)
        start = 112;
    else
        return 0;
    for (uint32_t n = start; n <= 127; ++n)
        setRamWord(ram, kWorkingPalette + 2 * n, blendColour(ramWord(ram, kSourcePalette + 2 * n), kWhite, kBrighten));
    return 0;
}

[[gnu::noinline]] int n4363_DimIntensity(CPU& cpu) {
    using namespace family4363;
    if (!paletteKeyEnables(cpu.system())) return 0;
    // Bits 5-7 of A's low byte stay, and bits 0-4 (0-31) index dimIntensityTable.
    setA8(cpu, (cpu.a & 0xE0) | dimIntensityTable[cpu.a & 0x1F]);
    return 0;
}

[[gnu::noinline]] int n4363_FadeTowardRamp(CPU& cpu) {
    using namespace family4363;
    System& sys = cpu.system();
    // Acts only in scene 2384.
    if (sys.titleHooks.t4363_scene != k2384) return 0;
    const uint16_t source = ramWord(sys.workRam, kSourcePalette + cpu.x);
    // The ramp entry is picked by the source colour's red component.
    const uint16_t ramp = redFadeRamp[colour::red(source)];
    // A weight of 128 gives 0.5.
    const double w = sys.titleHooks.t4363_fadeWeight / kRampWeightUnit;
    setRamWord(sys.workRam, kWorkingPalette + cpu.x, blendColour(ramp, source, w));
    return 0;
}

[[gnu::noinline]] int n4363_FadeTowardDarkRed(CPU& cpu) {
    using namespace family4363;
    System& sys = cpu.system();
    if (!sceneIs(sys.titleHooks.t4363_scene, {k2374, k6470})) return 0;
    const uint16_t source = ramWord(sys.workRam, kSourcePalette + cpu.x);
    // The weight is at most 255 / 352, about 0.72.
    const double w = sys.titleHooks.t4363_fadeWeight / kDarkRedWeightUnit;
    setRamWord(sys.workRam, kWorkingPalette + cpu.x, blendColour(source, colour::make(13, 4, 4), w));
    return 0;
}

// ---------------------------------------------------------------- scenes

[[gnu::noinline]] int n4363_SetSceneFromWord(CPU& cpu) {
    using namespace family4363;
    System& sys = cpu.system();
    const uint8_t first = sys.workRam[kSceneByte], second = sys.workRam[kSceneByte2];
    struct Pair {
        uint8_t first, second;
        int32_t scene;
    };
    // Pairs of the bytes at $987C and $987E; two pairs lead to 2375, and no match leaves the scene
    // unchanged.
    constexpr Pair kPairs[] = {{0x18, 0x01, k2375}, {0x79, 0x00, k2375}, {0x0D, 0x0A, k2390},
                               {0x13, 0x01, k2391}, {0x26, 0x1C, k4193}};
    for (const Pair& p : kPairs)
        if (p.first == first && p.second == second) sys.titleHooks.t4363_scene = p.scene;
    return 0;
}

[[gnu::noinline]] int n4363_SetSceneOnStore(CPU& cpu) {
    using namespace family4363;
    System& sys = cpu.system();
    const uint8_t* b = sys.workRam + kStoreBytes + (cpu.y & 0xFF);  // b[0] = $0521 + y
    int32_t& scene = sys.titleHooks.t4363_scene;
    // A's low byte picks which bytes are checked; any other value does nothing.
    switch (cpu.a & 0xFF) {
    case 0xFF:
        if (b[0] == 0x41 && b[1] == 0x2F && b[4] == 2) scene = k2373;
        break;
    case 0x66:
        if (b[0] == 0x10 && b[1] == 0x8F) scene = k2374;
        break;
    case 0x00: {
        const uint16_t* cgram = sys.ppu.aCgram;
        // Scene 2376 also needs CGRAM colour 80 to be 0 and the colours from 81 on to equal
        // family4363SceneColours.
        if (b[0] == 0x10 && b[1] == 0x70 && cgram[80] == 0 &&
            std::equal(family4363SceneColours.begin(), family4363SceneColours.end(), cgram + 81))
            scene = k2376;
        break;
    }
    default: break;
    }
    return 0;
}

[[gnu::noinline]] int n4363_SetSceneOnScript(CPU& cpu) {
    using namespace family4363;
    System& sys = cpu.system();
    const uint32_t pointer = ramLong(sys.workRam, kScriptPointer);
    // Only pointers in bank $D1 count.
    if (pointer >> 16 != 0xD1) return 0;
    const uint16_t word = uint16_t(pointer);
    if (word == 0x686A || word == 0x6853 || word == 0x6959 || word == 0x6976) sys.titleHooks.t4363_scene = k2386;
    return 0;
}

[[gnu::noinline]] int n4363_SetSceneFromPointer(CPU& cpu) {
    using namespace family4363;
    System& sys = cpu.system();
    int32_t& scene = sys.titleHooks.t4363_scene;
    // The fourth pointer ends any of five scenes instead of setting one.
    switch (ramLong(sys.workRam, kScriptPointer)) {
    case 0xD176CD: scene = k2389; break;
    case 0xD17E06: scene = k2388; break;
    case 0xD1A0C9: scene = k2387; break;
    case 0xD1A113: endScene(sys, {k2375, k2385, k2387, k2388, k2389}); break;
    default: break;
    }
    return 0;
}

// ---------------------------------------------------------------- stored values

[[gnu::noinline]] int n4363_AdjustBrightnessByScene(CPU& cpu) {
    using namespace family4363;
    System& sys = cpu.system();
    // The scene decides how A's low byte changes; setA8 always keeps the high byte.
    const int v = cpu.a & 0xFF;
    switch (sys.titleHooks.t4363_scene) {
    case k2373:
        // Scene 2373 divides only when $0521 + Y holds $41; for example, 31 becomes 10.
        if (sys.workRam[kStoreBytes + (cpu.y & 0xFF)] == 0x41) setA8(cpu, v / 3);
        break;
    case k2375:
    case k2386: setA8(cpu, v / 3); break;
    case k2374:
    // These scenes leave A as it is and record it as the fade weight for the dark red fade.
    case k6470: sys.titleHooks.t4363_fadeWeight = v; break;
    case k2376:
        // Every matching pair is applied in turn, so among duplicates the last one wins.
        for (const auto& [from, to] : family4363Scene2376Values)
            if (from == v) setA8(cpu, to);
        break;
    case k2385:
        // The first step whose last is at least v gives the value; a v above every step leaves A
        // unchanged.
        for (const BrightnessStep4363& step : family4363Scene2385Steps)
            if (v <= step.last) {
                setA8(cpu, step.value);
                break;
            }
        break;
    case k2390: {
        // 15 gives 180 / 100 = 1, 5 gives 0 and is raised to 1, and only 0 stays 0.
        const int scaled = v * 12 / 100;
        setA8(cpu, scaled == 0 && v != 0 ? 1 : scaled);
        break;
    }
    default: break;  // no scene, or a restored number of none
    }
    return 0;
}

[[gnu::noinline]] int n4363_AdjustStoreByScene(CPU& cpu) {
    using namespace family4363;
    TitleHookState& hooks = cpu.system().titleHooks;
    switch (hooks.t4363_scene) {
    case k2387:
    case k2388:
        // These scenes arm the flash for 10 frames with a rise of 3.
        hookStore(hooks.t4363_flashCountdown, kFlashFrames);
        hookStore(hooks.t4363_flashRise, kFlashRise);
        // Bits 5-7 stay and bits 0-4 are scaled to 60%: $1F becomes $12, because 31 * 60 / 100 =
        // 18. A's high byte becomes 0.
        cpu.a = uint16_t((cpu.a & 0xE0) | (cpu.a & 0x1F) * 60 / 100);
        break;
    case k2389: {
        // From the 18th pass on, every third pass leaves A unchanged.
        if (hooks.t4363_passCount >= 18 && hooks.t4363_passCount % 3 == 0) break;
        // The whole 16-bit A is compared, so any value with its high byte set falls to the default
        // of 224.
        switch (cpu.a) {
        case 226:
        case 228:
        case 230: cpu.a = 238; break;
        case 232:
        case 234:
        case 236:
        case 242:
        case 244: cpu.a = 239; break;
        case 238:
        case 240: cpu.a = 240; break;
        default: cpu.a = 224; break;
        }
        break;
    }
    case k2391: {
        const int v = cpu.a & 0xFF;
        // The values $E0 and $E8 stay; any other value gets low five bits of 3 when they are at
        // most 8 and 4 when above, so $E5 becomes $E3 and $EF becomes $E4.
        if ((v & 0xF7) != 0xE0) setA8(cpu, (v & 0xE0) | ((v & 0x1F) <= 8 ? 3 : 4));
        break;
    }
    default: break;
    }
    return 0;
}

[[gnu::noinline]] int n4363_PatchPaletteBytes(CPU& cpu) {
    using namespace family4363;
    System& sys = cpu.system();
    uint8_t* ram = sys.workRam;
    // Scene 6469 ends after its patch, while 2390 and 2375 stay set.
    switch (sys.titleHooks.t4363_scene) {
    case k2390:
        for (const uint32_t colour : kSixColours) setPaletteByte(ram, colour, false, 7);
        break;
    case k6469:
        setSixColours(ram, kDarkRed);
        sys.titleHooks.t4363_scene = kNoScene;
        break;
    case k2375:
        // Scene 2375 chooses its colours by colour 25 of the source palette; any other value
        // changes nothing.
        switch (ramWord(ram, kSourcePalette + 2 * 25)) {
        case 0x0054: setScene2375Bytes(ram, 42, 6, 3); break;
        case 0x0131: setScene2375Bytes(ram, 136, 103, 37); break;
        case 0x7D00:
            setPaletteColour(ram, 25, 0x3C80);
            setPaletteColour(ram, 26, 0x3C20);
            setPaletteColour(ram, 29, 0x3C80);
            setPaletteColour(ram, 30, 0x3C20);
            setPaletteByte(ram, 27, false, 0), setPaletteByte(ram, 31, false, 0);
            setPaletteByte(ram, 28, true, 0x22), setPaletteByte(ram, 31, true, 0x22);
            break;
        default: break;
        }
        break;
    default: break;
    }
    return 0;
}

[[gnu::noinline]] int n4363_SetSixColours(CPU& cpu) {
    using namespace family4363;
    System& sys = cpu.system();
    // Scene 2377 ends once its colours are set, so the patch happens once each time the scene
    // starts.
    if (sys.titleHooks.t4363_scene != k2377) return 0;
    setSixColours(sys.workRam, kScene2377Colour);
    sys.titleHooks.t4363_scene = kNoScene;
    return 0;
}

// ---------------------------------------------------------------- the block move

[[gnu::noinline]] int n4363_BlockMoveAll(CPU& cpu) {
    System& sys = cpu.system();
    const uint32_t word = cpu.programCounter;
    // The two operand bytes follow PC: the destination bank first, then the source bank.
    const uint8_t destinationBank = cpu.programByte(word);
    const uint8_t sourceBank = cpu.programByte(word + 1);
    // DBR takes the destination bank, as the move instruction leaves it.
    cpu.dbr = destinationBank;
    cpu.openBus = sourceBank;
    // The index width is read once; with 8-bit index registers only the low bytes of X and Y
    // address the move.
    const bool index8 = cpu.indexIs8();
    do {
        const uint16_t source = index8 ? uint16_t(cpu.x & 0xFF) : cpu.x;
        const uint16_t destination = index8 ? uint16_t(cpu.y & 0xFF) : cpu.y;
        // The read's access time is added here by hand.
        cpu.cycles += sys.accessTime(uint32_t(sourceBank) << 16 | source);
        sys.write8(destinationBank, destination, sys.read8(sourceBank, source));  // the write charges itself
        blockmove::stepRegisters<+1>(cpu, word, index8, cpu.x, cpu.y);
    } while (cpu.a != 0xFFFF);
    // PC moves past the two bank bytes, to the end of the instruction.
    cpu.programCounter = word + 2;
    return 1;
}

}  // namespace KMRD::titles

// The same 17 bodies serve all three titles; KMRD_FAMILY4363_ROWS must list the same opcodes.
#define KMRD_FAMILY4363_VARIANTS(title)                                              \
    KMRD_TITLE_VARIANT(20, title, KMRD::titles::family4363::jumpToSubroutine)        \
    KMRD_TITLE_VARIANT(22, title, KMRD::titles::family4363::jumpToSubroutineLong)    \
    KMRD_TITLE_VARIANT(40, title, KMRD::titles::family4363::returnFromInterrupt)     \
    KMRD_TITLE_VARIANT(54, title, KMRD::titles::family4363::blockMoveNext)           \
    KMRD_TITLE_VARIANT(5C, title, KMRD::titles::family4363::jumpLong)                \
    KMRD_TITLE_VARIANT(60, title, KMRD::titles::family4363::returnFromSubroutine)    \
    KMRD_TITLE_VARIANT(78, title, KMRD::titles::family4363::setInterruptDisable)     \
    KMRD_TITLE_VARIANT(7B, title, KMRD::titles::family4363::transferDirectPage)      \
    KMRD_TITLE_VARIANT(8D, title, KMRD::titles::family4363::storeAbsolute)           \
    KMRD_TITLE_VARIANT(99, title, KMRD::titles::family4363::storeAbsoluteY)          \
    KMRD_TITLE_VARIANT(A7, title, KMRD::titles::family4363::loadIndirectLong)        \
    KMRD_TITLE_VARIANT(A9, title, KMRD::titles::family4363::loadImmediate)           \
    KMRD_TITLE_VARIANT(AA, title, KMRD::titles::family4363::transferAToX)            \
    KMRD_TITLE_VARIANT(AD, title, KMRD::titles::family4363::loadAbsolute)            \
    KMRD_TITLE_VARIANT(BF, title, KMRD::titles::family4363::loadLongIndexed)         \
    KMRD_TITLE_VARIANT(C2, title, KMRD::titles::family4363::resetStatus)             \
    KMRD_TITLE_VARIANT(E8, title, KMRD::titles::family4363::incrementX)
KMRD_FAMILY4363_VARIANTS(4363)
KMRD_FAMILY4363_VARIANTS(4364)
KMRD_FAMILY4363_VARIANTS(4365)
#undef KMRD_FAMILY4363_VARIANTS

#define KMRD_FAMILY4363_ROWS(title)                                                                      \
    KMRD_VARIANT_ROW(20, title), KMRD_VARIANT_ROW(22, title), KMRD_VARIANT_ROW(40, title),               \
        KMRD_VARIANT_ROW(54, title), KMRD_VARIANT_ROW(5C, title), KMRD_VARIANT_ROW(60, title),           \
        KMRD_VARIANT_ROW(78, title), KMRD_VARIANT_ROW(7B, title), KMRD_VARIANT_ROW(8D, title),           \
        KMRD_VARIANT_ROW(99, title), KMRD_VARIANT_ROW(A7, title), KMRD_VARIANT_ROW(A9, title),           \
        KMRD_VARIANT_ROW(AA, title), KMRD_VARIANT_ROW(AD, title), KMRD_VARIANT_ROW(BF, title),           \
        KMRD_VARIANT_ROW(C2, title), KMRD_VARIANT_ROW(E8, title)

namespace KMRD::titles {

namespace family4363 {
constexpr TitleVariantRow kVariants[] = {KMRD_FAMILY4363_ROWS(4363), KMRD_FAMILY4363_ROWS(4364),
                                         KMRD_FAMILY4363_ROWS(4365)};
// 4363 and 4365 share one address set, and 4364 has its own.
constexpr TitleAddressRow kAddresses[] = {
    {4363, 4363, setTitleHookAddresses4363},
    {4364, 4364, storeAddresses4364},
    {4365, 4365, setTitleHookAddresses4363},
};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4363

extern const TitleFamily kTitleFamily4363 = {family4363::registerFamily, family4363::kAddresses};

}  // namespace KMRD::titles

#undef KMRD_FAMILY4363_ROWS
