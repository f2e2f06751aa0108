// Family 4397 (title 4397). File-local names live in the family's namespace: the sources of
// kmrd_titles share compile batches. The flash filter reads t4397_flashCount and t4397_flashLevel
// (FlashHookBindings.cpp); the picture unit reads the override pair (TitleHookAccess.h).
#include "emulator/titles/families/Family4397.h"

#include <algorithm>

#include "emulator/ppu/CgramTitleData.h"
#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/TitleHookAccess.h"
#include "emulator/titles/families/TitleColour.h"

namespace KMRD::titles {

// Every listed colour must equal its entry in colour RAM; an empty signature matches at once, as
// all_of over nothing is true.
bool signatureMatches(const System& sys, std::span<const SignatureColour> signature) {
    return std::all_of(signature.begin(), signature.end(),
                       [&](const SignatureColour& c) { return rawColour(sys.ppu, c.index) == c.value; });
}

namespace family4397 {

// The instructions, all in the 24-bit form.
constexpr uint32_t kResetSei = 0x00FF98;           // SEI
// At each pass through this JML both the scene timer and the flash count step down once.
constexpr uint32_t kFrameJump = 0x00FFA0;          // JML al
constexpr uint32_t kScene2454Start = 0xCD5A4C;     // STA d,s
constexpr uint32_t kScene2454End = 0xCD5A7B;       // LDA #
constexpr uint32_t kScene2454Store = 0xC045FC;     // STA a
constexpr uint32_t kScene4133Start = 0xC3EA27;     // JSL al
constexpr uint32_t kScene4133End = 0xC3EA2B;       // JSL al
constexpr uint32_t kScene4133Colour = 0xC3EC79;    // JSL al
constexpr uint32_t kScene4133Store = 0xC3EC6F;     // STA a
constexpr uint32_t kScene4149Start = 0xC4A2F9;     // PHA
constexpr uint32_t kScene4149Step = 0xC4A307;      // ASL A
constexpr uint32_t kScene4149Fade = 0xC4A30E;      // LDA d,s
constexpr uint32_t kScene4149End = 0xC4A320;       // PLA
constexpr uint32_t kScene4166Start = 0xC49EDF;     // JSL al
constexpr uint32_t kScene4166Update = 0xC0072E;    // STA al
constexpr uint32_t kScene4166End = 0xC49F25;       // JSL al
constexpr uint32_t kMarkCall = 0xC3479C;           // JSL al
constexpr uint32_t kFlashLoad = 0xC04919;          // LDA a
constexpr uint32_t kGreyReturn = 0xCBB176;         // RTL
constexpr uint32_t kPointerLoad = 0xC1B04A;        // LDX #
constexpr uint32_t kFillLoad = 0xC1B140;           // LDY #

// A count above its cap is set to the cap on its next step instead of dropping by one.
constexpr int32_t kTimerCap = 200, kFlashCap = 60;
// Scene ids kept in t4397_scene; id 0 with timer 0 means no scene.
constexpr int32_t kScene2454 = 2454, kScene4133 = 4133, kScene4149 = 4149, kScene4166 = 4166;

// Scene 2454: the colours its store replaces.
struct ColourSwap {
    uint16_t from, to;
};
// Looked up by A with bit 15 cleared, first match wins: A = $8429 becomes $0C69. $58E2 is both a
// result and a source, yet one store swaps once, so $3881 ends as $58E2.
constexpr ColourSwap kScene2454Colours[16] = {
    {0x0000, 0x1084}, {0x0429, 0x0C69}, {0x04C1, 0x0501}, {0x0872, 0x10AC}, {0x08C7, 0x08A6}, {0x0982, 0x0962},
    {0x0CBC, 0x14CF}, {0x118E, 0x08E8}, {0x1263, 0x0DA2}, {0x1405, 0x2449}, {0x1A76, 0x0D2A}, {0x1C40, 0x4082},
    {0x2C2B, 0x3C2F}, {0x3881, 0x58E2}, {0x4451, 0x4852}, {0x58E2, 0x6922},
};

// Scene 4133: the colour put in work RAM, and the store's colour swap.
constexpr uint16_t kScene4133WorkColour = 0x1CE7, kScene4133From = 0x3DEF, kScene4133To = 0x2529;
// Work RAM of the colour scenes 4133 and 4166 share.
constexpr uint32_t kWorkColour = 0x7FD4;

// Scene 4149: started by A = 0 with this X; the step is X + $5CCA; the fade table by step.
constexpr uint16_t kScene4149X = 0xA336, kStepOffset = 0x5CCA;
// Indexed by the step; a step of 10 or more leaves X unchanged.
constexpr uint16_t kFade[10] = {0x2421, 0x2484, 0x24E6, 0x20C5, 0x20A4, 0x1C83, 0x1862, 0x1442, 0x0C21, 0x1000};

// Counts of passes through kFrameJump, since only jumpLong counts the timer down.
constexpr int32_t kSceneFrames4133 = 20, kSceneFrames4149 = 20, kSceneFrames2454 = 160, kSceneFrames4166 = 70;
constexpr int32_t kFlashFrames = 4, kFlashLevel = 2;

// The grey palette: every colour toward (16, 16, 16) by 0.6, written from work RAM $7FFE on.
constexpr uint32_t kGreyPalette = 0x7FFE;
constexpr double kGreyWeight = 0.6;
// $4210 packs 16 into each 5-bit field: 16 << 10 | 16 << 5 | 16.
constexpr uint16_t kMidGrey = 0x4210;

// The pointer state machine: P (24-bit) at work RAM $00A0-$00A2, S at $00A4.
constexpr uint32_t kPointer = 0x00A0, kPointerState = 0x00A4;
// A value no field can take, since written fields are bytes or 24-bit pointers.
constexpr int32_t kKeep = -1;
struct PointerRow {
    uint32_t pointer;
    uint8_t state;
    int32_t newPointer;  // the whole pointer, or kKeep
    int32_t newLow;      // its low byte alone, or kKeep
    int32_t newState;
};
// Rows are tried in order and only the first whose P and S both match is applied. Example: P =
// $FD5579, S = $02 takes low byte $7C and state $04, leaving P = $FD557C.
constexpr PointerRow kPointerRows[] = {
    {0xFCD7C8, 0x20, 0xFEFD20, kKeep, 0x80}, {0xFD5532, 0x08, 0xFEFD00, kKeep, kKeep},
    {0xFD5579, 0x02, kKeep, 0x7C, 0x04},     {0xFD5596, 0x08, kKeep, kKeep, 0x02},
    {0xFD560F, 0x10, kKeep, kKeep, 0x01},    {0xFD568A, 0x20, kKeep, 0x8C, 0x40},
    {0xFD5789, 0x01, kKeep, 0x8A, 0x04},     {0xFD57CB, 0x02, kKeep, 0xCC, 0x08},
    {0xFD581E, 0x80, 0xFEFD10, kKeep, kKeep}, {0xFDD98E, 0x01, kKeep, 0x8F, 0x80},
    {0xFDEB7A, 0x08, kKeep, 0x7E, kKeep},    {0xFEFD06, 0x04, 0xFD5536, kKeep, 0x80},
    {0xFEFD13, 0x20, 0xFD5820, kKeep, 0x02}, {0xFEFD24, 0x01, 0xFCD7C9, kKeep, 0x08},
};

// The work-RAM fill, at either pointer state.
struct PointerState {
    uint32_t pointer;
    uint8_t state;
};
constexpr PointerState kFillStates[] = {{0xFDEB70, 0x20}, {0xFDEB79, 0x02}};
constexpr uint32_t kFillStart = 0xC089;
// 26 bytes, written at $C089-$C0A2.
constexpr uint8_t kFill[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x80, 0x31, 0x40, 0x40, 0x40, 0x40, 0x20,
                             0x80, 0x20, 0x9F, 0x20, 0x80, 0x40, 0x40, 0x40, 0x40, 0x80, 0x31, 0x00, 0x0E};

TitleHookState& hooksOf(CPU& cpu) { return cpu.system().titleHooks; }

// A scene whose timer has counted to 0 is inactive, though its id stays until it is ended,
// replaced or reset.
bool sceneActive(const TitleHookState& hooks, int32_t scene) {
    return hooks.t4397_sceneTimer != 0 && hooks.t4397_scene == scene;
}

// Only one scene is tracked, so starting one drops whatever scene was running.
void startScene(TitleHookState& hooks, int32_t scene, int32_t frames) {
    hooks.t4397_scene = scene;
    hooks.t4397_sceneTimer = frames;
}

// Ends the scene when it is the one named (whether its timer runs or not).
bool endScene(TitleHookState& hooks, int32_t scene) {
    // Returns true even when the timer already ran out, so an end site always clears its own
    // scene.
    if (hooks.t4397_scene != scene) return false;
    startScene(hooks, 0, 0);
    return true;
}

// Above the cap: the cap; below 0: 0; else one less down to 0. The count may be one the flash
// compensation shares.
void countDown(int32_t& count, int32_t cap) {
    const int32_t value = hookLoad(count);
    // The cap test comes first: 250 with cap 200 becomes 200, 5 becomes 4, 0 and -3 become 0.
    hookStore(count, value > cap ? cap : value <= 0 ? 0 : value - 1);
}

uint32_t pointerAt(const System& sys) {
    // P is little-endian: bytes $00A0, $00A1 and $00A2 give bits 0-7, 8-15 and 16-23.
    return sys.workRam[kPointer] | sys.workRam[kPointer + 1] << 8 | uint32_t(sys.workRam[kPointer + 2]) << 16;
}

bool stateIs(const System& sys, uint32_t pointer, uint8_t state) {
    return pointerAt(sys) == pointer && sys.workRam[kPointerState] == state;
}

// At most one row applies per call, so a new P and S that match a later row wait for the next pass
// through kPointerLoad.
void stepPointerMachine(System& sys) {
    for (const PointerRow& row : kPointerRows) {
        if (!stateIs(sys, row.pointer, row.state)) continue;
        if (row.newPointer != kKeep)
            for (int i = 0; i < 3; ++i) sys.workRam[kPointer + i] = uint8_t(row.newPointer >> (8 * i));
        // The low byte is written after the whole pointer, so a row with both would keep the new
        // pointer's upper bytes and its own low byte.
        if (row.newLow != kKeep) sys.workRam[kPointer] = uint8_t(row.newLow);
        if (row.newState != kKeep) sys.workRam[kPointerState] = uint8_t(row.newState);
        return;
    }
}

void writeGreyPalette(System& sys) {
    for (unsigned n = 0; n < 256; ++n) {
        // Read from the picture unit's colour RAM, not from work RAM; bit 15 is cleared before
        // each colour is stored little-endian from $7FFE.
        const uint16_t grey = blendColour(rawColour(sys.ppu, n), kMidGrey, kGreyWeight) & 0x7FFF;
        sys.workRam[kGreyPalette + 2 * n] = uint8_t(grey);
        sys.workRam[kGreyPalette + 2 * n + 1] = uint8_t(grey >> 8);
    }
}

// X set to `value` within the index width.
void setX(CPU& cpu, uint16_t value) { cpu.x = cpu.indexIs8() ? uint8_t(value) : value; }

template <unsigned Title>
KMRD_VARIANT_BODY setInterruptDisable(CPU& cpu) {
    if (at24(cpu, kResetSei)) {
        TitleHookState& hooks = hooksOf(cpu);
        hookStore(hooks.t4397_flashCount, 0);
        hookStore(hooks.t4397_flashLevel, 0);
        // Scene, timer, mark and both override values start from 0 at the reset SEI, alongside the
        // flash hooks.
        hooks.t4397_sceneTimer = hooks.t4397_scene = 0;
        hooks.t4397_mark = 0;
        t4397_cgramOverride(cpu.system()) = t4397_cgramColour(cpu.system()) = 0;
    }
    defaultBody<0x78>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpLong(CPU& cpu) {
    if (at24(cpu, kFrameJump)) {
        TitleHookState& hooks = hooksOf(cpu);
        countDown(hooks.t4397_sceneTimer, kTimerCap);
        countDown(hooks.t4397_flashCount, kFlashCap);
    }
    defaultBody<0x5C>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY callLong(CPU& cpu) {
    System& sys = cpu.system();
    TitleHookState& hooks = sys.titleHooks;
    // Scene 4133 starts here with no palette check; its colour call writes work RAM only while the
    // scene is active.
    if (at24(cpu, kScene4133Start)) {
        startScene(hooks, kScene4133, kSceneFrames4133);
    } else if (at24(cpu, kScene4133End)) {
        endScene(hooks, kScene4133);
    } else if (at24(cpu, kScene4133Colour)) {
        if (sceneActive(hooks, kScene4133)) {
            // The same work-RAM word the 4166 update copies into the override colour, so this
            // write also reaches scene 4166's colour.
            sys.workRam[kWorkColour] = uint8_t(kScene4133WorkColour);
            sys.workRam[kWorkColour + 1] = uint8_t(kScene4133WorkColour >> 8);
        }
    } else if (at24(cpu, kScene4166Start)) {
        // The 4166 scene starts only when its signature matches, and then switches the override on
        // with colour 0 until the next update pass.
        if (signatureMatches(sys, family4397Scene4166Signature)) {
            startScene(hooks, kScene4166, kSceneFrames4166);
            t4397_cgramOverride(sys) = 1;
            t4397_cgramColour(sys) = 0;
        }
    } else if (at24(cpu, kScene4166End)) {
        // The override is cleared only if the current scene was 4166; ending at another scene
        // leaves it alone.
        if (endScene(hooks, kScene4166)) t4397_cgramOverride(sys) = t4397_cgramColour(sys) = 0;
    } else if (at24(cpu, kMarkCall)) {
        // Set at every pass through the call; only the reset SEI clears it.
        hooks.t4397_mark = 1;
    }
    defaultBody<0x22>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeStackRelative(CPU& cpu) {
    // A signature mismatch leaves any running scene untouched.
    if (at24(cpu, kScene2454Start) && signatureMatches(cpu.system(), family4397Scene2454Signature))
        startScene(hooksOf(cpu), kScene2454, kSceneFrames2454);
    defaultBody<0x83>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    if (at24(cpu, kScene2454End)) endScene(hooksOf(cpu), kScene2454);
    defaultBody<0xA9>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    const TitleHookState& hooks = hooksOf(cpu);
    if (at24(cpu, kScene2454Store) && sceneActive(hooks, kScene2454)) {
        // Bit 15 is dropped before the lookup, and A is replaced by the table value, which has bit
        // 15 clear.
        const uint16_t colour = cpu.a & 0x7FFF;
        for (const ColourSwap& swap : kScene2454Colours)
            if (swap.from == colour) {
                cpu.a = swap.to;
                break;
            }
    } else if (at24(cpu, kScene4133Store) && sceneActive(hooks, kScene4133) && cpu.a == kScene4133From) {
        cpu.a = kScene4133To;
    }
    defaultBody<0x8D>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeLong(CPU& cpu) {
    if (at24(cpu, kScene4166Update)) {
        System& sys = cpu.system();
        // Cleared at every pass, so the override lasts only while scene 4166 is active; the colour
        // is read fresh from work RAM each time.
        t4397_cgramOverride(sys) = 0;
        if (sceneActive(sys.titleHooks, kScene4166)) {
            t4397_cgramOverride(sys) = 1;
            t4397_cgramColour(sys) = uint16_t(sys.workRam[kWorkColour] | sys.workRam[kWorkColour + 1] << 8);
        }
    }
    defaultBody<0x8F>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY pushA(CPU& cpu) {
    // Needs A = 0 and X = $A336 together at the PHA.
    if (at24(cpu, kScene4149Start) && cpu.a == 0 && cpu.x == kScene4149X)
        startScene(hooksOf(cpu), kScene4149, kSceneFrames4149);
    defaultBody<0x48>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY shiftLeft(CPU& cpu) {
    if (at24(cpu, kScene4149Step) && sceneActive(hooksOf(cpu), kScene4149))
        hooksOf(cpu).t4397_colourStep = uint16_t(cpu.x + kStepOffset);
    defaultBody<0x0A>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadStackRelative(CPU& cpu) {
    const TitleHookState& hooks = hooksOf(cpu);
    // The X change is made before the LDA d,s runs; outside the scene or past the table nothing
    // changes.
    if (at24(cpu, kScene4149Fade) && sceneActive(hooks, kScene4149) && hooks.t4397_colourStep < std::size(kFade))
        setX(cpu, kFade[hooks.t4397_colourStep]);
    defaultBody<0xA3>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY pullA(CPU& cpu) {
    if (at24(cpu, kScene4149End)) endScene(hooksOf(cpu), kScene4149);
    defaultBody<0x68>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadAbsolute(CPU& cpu) {
    if (at24(cpu, kFlashLoad)) {
        TitleHookState& hooks = hooksOf(cpu);
        // Either signature sets 4 frames at level 2; both matching stores the same values twice.
        for (const bool matches : {signatureMatches(cpu.system(), family4397FlashSignatureA),
                                   signatureMatches(cpu.system(), family4397FlashSignatureB)})
            if (matches) {
                hookStore(hooks.t4397_flashCount, kFlashFrames);
                hookStore(hooks.t4397_flashLevel, kFlashLevel);
            }
    }
    defaultBody<0xAD>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY returnLong(CPU& cpu) {
    // The RTL runs afterwards whether or not the palette was written.
    if (at24(cpu, kGreyReturn) && signatureMatches(cpu.system(), family4397GreySignature))
        writeGreyPalette(cpu.system());
    defaultBody<0x6B>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadXImmediate(CPU& cpu) {
    if (at24(cpu, kPointerLoad)) stepPointerMachine(cpu.system());
    defaultBody<0xA2>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadYImmediate(CPU& cpu) {
    System& sys = cpu.system();
    // The fill needs P and S to match one of the two states; with any other state work RAM is left
    // alone.
    if (at24(cpu, kFillLoad) &&
        std::any_of(std::begin(kFillStates), std::end(kFillStates),
                    [&](const PointerState& s) { return stateIs(sys, s.pointer, s.state); }))
        std::copy(std::begin(kFill), std::end(kFill), sys.workRam + kFillStart);
    defaultBody<0xA0>(cpu);
}

// At every load of the title: the picture unit's override colours.
void storeOverrideColours(uint16_t) {
    // The argument is unused; every call sets the same global patch of override colours.
    ppu::cgramdata::g_patch = {.present = true, .colours = family4397OverrideColours};
}

}  // namespace family4397
}  // namespace KMRD::titles

// Each line binds one opcode for title 4397 to its body, fifteen in all, matching the fifteen rows
// below.
KMRD_TITLE_VARIANT(0A, 4397, KMRD::titles::family4397::shiftLeft)
KMRD_TITLE_VARIANT(22, 4397, KMRD::titles::family4397::callLong)
KMRD_TITLE_VARIANT(48, 4397, KMRD::titles::family4397::pushA)
KMRD_TITLE_VARIANT(5C, 4397, KMRD::titles::family4397::jumpLong)
KMRD_TITLE_VARIANT(68, 4397, KMRD::titles::family4397::pullA)
KMRD_TITLE_VARIANT(6B, 4397, KMRD::titles::family4397::returnLong)
KMRD_TITLE_VARIANT(78, 4397, KMRD::titles::family4397::setInterruptDisable)
KMRD_TITLE_VARIANT(83, 4397, KMRD::titles::family4397::storeStackRelative)
KMRD_TITLE_VARIANT(8D, 4397, KMRD::titles::family4397::storeAbsolute)
KMRD_TITLE_VARIANT(8F, 4397, KMRD::titles::family4397::storeLong)
KMRD_TITLE_VARIANT(A0, 4397, KMRD::titles::family4397::loadYImmediate)
KMRD_TITLE_VARIANT(A2, 4397, KMRD::titles::family4397::loadXImmediate)
KMRD_TITLE_VARIANT(A3, 4397, KMRD::titles::family4397::loadStackRelative)
KMRD_TITLE_VARIANT(A9, 4397, KMRD::titles::family4397::loadImmediate)
KMRD_TITLE_VARIANT(AD, 4397, KMRD::titles::family4397::loadAbsolute)

namespace KMRD::titles {

namespace family4397 {
constexpr TitleVariantRow kVariants[] = {
    KMRD_VARIANT_ROW(0A, 4397), KMRD_VARIANT_ROW(22, 4397), KMRD_VARIANT_ROW(48, 4397), KMRD_VARIANT_ROW(5C, 4397),
    KMRD_VARIANT_ROW(68, 4397), KMRD_VARIANT_ROW(6B, 4397), KMRD_VARIANT_ROW(78, 4397), KMRD_VARIANT_ROW(83, 4397),
    KMRD_VARIANT_ROW(8D, 4397), KMRD_VARIANT_ROW(8F, 4397), KMRD_VARIANT_ROW(A0, 4397), KMRD_VARIANT_ROW(A2, 4397),
    KMRD_VARIANT_ROW(A3, 4397), KMRD_VARIANT_ROW(A9, 4397), KMRD_VARIANT_ROW(AD, 4397),
};
// Ties storeOverrideColours to title 4397; kTitleFamily4397 carries this table alongside
// registerFamily.
constexpr TitleAddressRow kAddresses[] = {{4397, 4397, storeOverrideColours}};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4397

extern const TitleFamily kTitleFamily4397 = {family4397::registerFamily, family4397::kAddresses};

}  // namespace KMRD::titles
