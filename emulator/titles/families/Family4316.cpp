// Family 4316 (titles 4316-4318): one body per opcode for the three titles; they differ in their hook
// addresses and, inside four hooks, in values chosen by the title. File-local names live in the
// family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4316.h"

#include <algorithm>

#include "emulator/ppu/ColourArithmetic.h"
#include "emulator/titles/TitleFamily.h"
#include "emulator/titles/families/TitleColour.h"
#include "emulator/titles/rompatches/RomPatches.h"

namespace KMRD::titles {

namespace family4316 {

// The instructions at the same address in all three titles.
constexpr uint32_t kResetSei = 0x00FF00;
// The PLX here starts the flash hold of 16 frames, but only when work-RAM byte $11F0 holds 15 at
// that moment.
constexpr uint32_t kFlashHoldPull = 0xC04ADE;
// The two STA abs sites handled by storeAbsolute. Title 4318 uses the 4316 pair, because the body
// picks the 4317 list only when Title is 4317.
constexpr uint32_t kDividerStores4316[] = {0xEE3EFF, 0xEE3F2E};
constexpr uint32_t kDividerStores4317[] = {0xEE3EF9, 0xEE3F28};
// This is compared with the low 16 bits of the effective address, so the bank byte of the store
// does not take part in the match.
constexpr uint16_t kDividerRegister = 0x4206;

// Bank-0 work RAM: the colour triple, and the bytes the hooks watch.
constexpr uint32_t kRed = 0x0014, kGreen = 0x0016, kBlue = 0x0018;
// kArmWord is read as a little-endian word: 0xCC45 arms the effect and 0xCC47 ends it. Each test
// is paired with kArmCount against the title's armCount or endCount.
constexpr uint32_t kStateByte = 0x00EB, kArmCount = 0x00E5, kArmWord = 0x00E6;
// $005B and $005C are tested together by several hooks. $005C is also saved at save5C for the 0x3B
// case of DimFlashOnState. The fixed-colour state writes $2132 only while kFixedGate holds 0x20.
constexpr uint32_t kScene5B = 0x005B, kScene5C = 0x005C, kFixedGate = 0x0054;
// The two 16-bit colour words that AdjustScreenOnState rewrites are W1 ($0024-$0025) and W2
// ($0026-$0027). Case A derives W1 from the byte at kScreenC.
constexpr uint32_t kScreenC = 0x0022, kScreenW1 = 0x0024, kScreenW2 = 0x0026;

// kFlashHoldFrames goes to t4316_flashHold and kLongHoldFrames to t4316_longHold. kColourLow is
// the byte DimRamColours writes.
constexpr int32_t kFlashHoldFrames = 16, kLongHoldFrames = 1500, kColourLow = 10;
// Every brightness store in the halve or third state sets the flash-filter countdown to 2 again.
// It keeps being refreshed while such a flash runs, then runs out.
constexpr int32_t kFilterHoldFrames = 2, kDelayFrames = 32;

// These are the values of t4316_flashState. Line-fed hooks set them: 927 at state927, 928/934/971
// from $00EB, and 935 while armed. ScaleBrightness switches on them, and the reset SEI or a zero
// brightness brings them back to kNone.
enum FlashState : int32_t { kNone = 0, kHalve = 927, kFixedColour = 928, kThird = 934, kTwoFifths = 935, kThreeFifths = 971 };

// Little-endian read: the low byte is at offset and the high byte at offset + 1. For example,
// bytes 0x47, 0xCC at $00E6 give 0xCC47.
uint16_t workRamWord(const System& sys, uint32_t offset) {
    return uint16_t(sys.workRam[offset] | sys.workRam[offset + 1] << 8);
}

// The flash-filter patches are applied (-fp 2 and above); a console without a patch object has none.
bool flashFilterPatchesApplied() {
    // When this is false, both DelayFlashFilter and the three-fifths case of ScaleBrightness do
    // nothing.
    return g_romPatches != nullptr && (g_romPatches->patchSets & kTarzicSet) != 0;
}

// With no patch object the hold request is dropped silently.
void holdFlashFilters(int32_t frames) {
    if (g_romPatches != nullptr) g_romPatches->SetFlashFilterCountdown(frames);
}

// Each body below only tests whether the instruction sits at a hook address, runs the hook, and
// then runs its opcode's default body. A hook can therefore change RAM, A or hook state before the
// game's instruction executes, never after.
template <unsigned Title>
KMRD_VARIANT_BODY jumpToSubroutine(CPU& cpu) {
    if (at24(cpu, addr4316_dimPaletteJsr)) n4316_DimPaletteOnSignature(cpu);
    defaultBody<0x20>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpAbsolute(CPU& cpu) {
    // The title chooses the $00E5 count that arms the effect (120 for 4317, 130 otherwise).
    if (at24(cpu, addr4316_armCheck)) n4316_ArmFlashState<Title>(cpu);
    defaultBody<0x4C>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY returnFromSubroutine(CPU& cpu) {
    // Both hooks run before the RTS executes, so whatever they write is already in RAM when the
    // caller resumes.
    if (at24(cpu, addr4316_dimColours))
        n4316_DimRamColours<Title>(cpu);
    else if (at24(cpu, addr4316_adjustColours))
        n4316_AdjustScreenOnState(cpu);
    defaultBody<0x60>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY setInterruptDisable(CPU& cpu) {
    // A reset clears the flash state, the saved $005C, the armed flag and the long hold.
    // t4316_flashHold and t4316_fadeStep are not cleared here.
    if (at24(cpu, kResetSei)) {
        TitleHookState& hooks = cpu.system().titleHooks;
        hooks.t4316_flashState = hooks.t4316_saved5C = hooks.t4316_armed = 0;
        hookStore(hooks.t4316_longHold, 0);
    }
    defaultBody<0x78>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeDirect(CPU& cpu) {
    // This runs before the STA dp, so the scaled low byte of A is the value the store writes.
    if (at24(cpu, addr4316_scaleBrightness)) n4316_ScaleBrightness(cpu);
    defaultBody<0x85>(cpu);
}

// A 16-bit store to the divisor register at the two sites writes its low byte only: $4207 (the
// horizontal timer's low byte) is not written.
template <unsigned Title>
KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    // Both arrays have two entries, so sites[0] and sites[1] are valid for every title.
    const auto& sites = Title == 4317 ? kDividerStores4317 : kDividerStores4316;
    if (at24(cpu, sites[0]) || at24(cpu, sites[1])) {
        // The effective address is computed here once. Both branches below perform the store, and
        // the body returns without the default.
        const uint32_t address = addressing::absolute(cpu, addressing::Latch::Yes);
        // Only a 16-bit accumulator writing to $4206 is narrowed. An 8-bit store, or any other
        // address, goes through the normal store of A.
        if (!cpu.accumulatorIs8() && uint16_t(address) == kDividerRegister)
            addressing::writeData8(cpu, address, uint8_t(cpu.a));
        else
            stores::store<stores::Source::A>(cpu, address);
        return;
    }
    defaultBody<0x8D>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeXAbsolute(CPU& cpu) {
    // The long hold starts only when the word at $1F60 reads 0xC2A8, that is 0xA8 at $1F60 and
    // 0xC2 at $1F61.
    if (at24(cpu, addr4316_longHold) && workRamWord(cpu.system(), 0x1F60) == 0xC2A8)
        hookStore(cpu.system().titleHooks.t4316_longHold, kLongHoldFrames);
    defaultBody<0x8E>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadXImmediate(CPU& cpu) {
    uint8_t* ram = cpu.system().workRam;
    // With $005B = 0x94 and $005C = 0xB8, $005B is rewritten in place to 0xA1 before the LDX runs.
    // Other pairs are left alone.
    if (at24(cpu, addr4316_patchByte) && ram[kScene5B] == 0x94 && ram[kScene5C] == 0xB8) ram[kScene5B] = 0xA1;
    defaultBody<0xA2>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadDirect(CPU& cpu) {
    // The state927 site needs no RAM test: reaching it sets the halve state directly.
    if (at24(cpu, addr4316_state927))
        cpu.system().titleHooks.t4316_flashState = kHalve;
    else if (at24(cpu, addr4316_selectState))
        n4316_SelectFlashState(cpu);
    else if (at24(cpu, addr4316_dimFlash))
        n4316_DimFlashOnState(cpu);
    else if (at24(cpu, addr4316_updateState))
        n4316_UpdateFlashState<Title>(cpu);
    defaultBody<0xA5>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadIndirectLong(CPU& cpu) {
    // The fade-step rules depend on the title; see SetFadeStepFromRam.
    if (at24(cpu, addr4316_fadeStep))
        n4316_SetFadeStepFromRam<Title>(cpu);
    else if (at24(cpu, addr4316_save5C))
        cpu.system().titleHooks.t4316_saved5C = cpu.system().workRam[kScene5C];
    else if (at24(cpu, addr4316_delayFilter))
        n4316_DelayFlashFilter(cpu);
    defaultBody<0xA7>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY resetStatus(CPU& cpu) {
    // This is the same palette dimming as the JSR hook, reached from a REP at a second site.
    if (at24(cpu, addr4316_dimPaletteRep)) n4316_DimPaletteOnSignature(cpu);
    defaultBody<0xC2>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY pullX(CPU& cpu) {
    // Who reads t4316_flashHold is not decided here; this only stores 16 frames into it.
    if (at24(cpu, kFlashHoldPull) && cpu.system().workRam[0x11F0] == 15)
        hookStore(cpu.system().titleHooks.t4316_flashHold, kFlashHoldFrames);
    defaultBody<0xFA>(cpu);
}

// These are title 4317's addresses. The title argument is ignored, and scaleBrightness is the one
// address equal to the 4316 set.
void storeAddresses4317(uint16_t) {
    addr4316_dimPaletteRep = 0xC11DF0;
    addr4316_dimPaletteJsr = 0xC11C4F;
    addr4316_paletteBase = 0x7E70;
    addr4316_paletteCopy = 0x7C70;
    addr4316_state927 = 0xC0B12C;
    addr4316_selectState = 0xC0B789;
    addr4316_dimFlash = 0xC1FC22;
    addr4316_updateState = 0xC0A6CA;
    addr4316_scaleBrightness = 0xC0108C;
    addr4316_fadeStep = 0xC1C6A8;
    addr4316_save5C = 0xC1EB50;
    addr4316_delayFilter = 0xC1EB31;
    addr4316_patchByte = 0xC1EB72;
    addr4316_longHold = 0xC0AACB;
    addr4316_armCheck = 0xC0B84C;
    addr4316_dimColours = 0xC1EB5F;
    addr4316_adjustColours = 0xC1FC46;
    addr4316_flashKind = 0x6245;
    addr4316_flashPair = 0x6F01;
    addr4316_flashPalette = 0x7DD0;
    addr4316_flashNibble = 0x6067;
    addr4316_whiteWords = 0x7BF0;
}

// The title-specific values: the watched word of the colour dimming, the arming and end counts.
template <unsigned Title>
struct TitleValues {
    // The work-RAM offset of the three bytes that DimRamColours requires to read 0x1F before it
    // acts.
    static constexpr uint32_t watchedWord = Title == 4317 ? 0x8892 : 0x88C2;
    // With word 0xCC45 at $00E6, this value at $00E5 arms the effect. Titles 4316 and 4318 share
    // 130.
    static constexpr uint8_t armCount = Title == 4317 ? 120 : 130;
    // With word 0xCC47, this value at $00E5 disarms the effect, four below armCount in each title.
    static constexpr uint8_t endCount = Title == 4317 ? 116 : 126;
};

// Compares exactly 30 bytes from ram with expected, so the caller must keep all 30 inside work
// RAM.
bool bytesEqual(const uint8_t* ram, const std::array<uint8_t, 30>& expected) {
    return std::equal(expected.begin(), expected.end(), ram);
}

}  // namespace family4316

// Both 4316 and 4318 use this set through kAddresses; the title argument is ignored.
void setTitleHookAddresses4316(uint16_t) {
    addr4316_dimPaletteRep = 0xC11E18;
    addr4316_dimPaletteJsr = 0xC11C77;
    addr4316_paletteBase = 0x7EA0;
    addr4316_paletteCopy = 0x7CA0;
    addr4316_state927 = 0xC0B1F7;
    addr4316_selectState = 0xC0B854;
    addr4316_dimFlash = 0xC1FC87;
    addr4316_updateState = 0xC0A795;
    addr4316_scaleBrightness = 0xC0108C;
    addr4316_fadeStep = 0xC1C6F7;
    addr4316_save5C = 0xC1EBB5;
    addr4316_delayFilter = 0xC1EB96;
    addr4316_patchByte = 0xC1EBD7;
    addr4316_longHold = 0xC0AB96;
    addr4316_armCheck = 0xC0B917;
    addr4316_dimColours = 0xC1EBC4;
    addr4316_adjustColours = 0xC1FCAB;
    addr4316_flashKind = 0x6275;
    addr4316_flashPair = 0x6F31;
    addr4316_flashPalette = 0x7E00;
    addr4316_flashNibble = 0x6097;
    addr4316_whiteWords = 0x7C20;
}

// The test covers the 30 bytes at base + 2, i.e. colours 1-15, so colour 0 is not tested but is
// overwritten. On a match, each of the 48 colours is blended once and stored low byte first at the
// same index in the palette and in its copy. For example, i = 3 writes base + 6/7 and paletteCopy
// + 6/7. The hook returns 0 either way.
int n4316_DimPaletteOnSignature(CPU& cpu) {
    using namespace family4316;
    uint8_t* ram = cpu.system().workRam;
    const uint32_t base = addr4316_paletteBase;
    if (!bytesEqual(ram + base + 2, family4316PaletteSignature)) return 0;
    for (size_t i = 0; i < family4316BuiltInColours.size(); ++i) {
        const uint16_t dimmed = blendColour(family4316BuiltInColours[i], 0, 0.25);
        for (const uint32_t at : {base + 2 * i, addr4316_paletteCopy + 2 * i}) {
            ram[at] = uint8_t(dimmed);
            ram[at + 1] = uint8_t(dimmed >> 8);
        }
    }
    return 0;
}

template <unsigned Title>
int n4316_DimRamColours(CPU& cpu) {
    using namespace family4316;
    System& sys = cpu.system();
    constexpr uint32_t watched = TitleValues<Title>::watchedWord;
    // The hook acts only if all three watched bytes are 0x1F and the fade step is nonzero. A fade
    // step of 0 from SetFadeStepFromRam turns it off.
    if (workRamWord(sys, watched) != 0x1F1F || sys.workRam[watched + 2] != 0x1F ||
        hookLoad(sys.titleHooks.t4316_fadeStep) == 0)
        return 0;
    // Only the low bytes $0014, $0016 and $0018 are written. The bytes between them keep their
    // values.
    for (const uint32_t at : {kRed, kGreen, kBlue, watched, watched + 1, watched + 2}) sys.workRam[at] = kColourLow;
    return 0;
}

int n4316_AdjustScreenOnState(CPU& cpu) {
    using namespace family4316;
    uint8_t* ram = cpu.system().workRam;
    const uint32_t q = addr4316_flashPair;
    // The pair is read as low byte at q and high byte at q + 1, and it counts only when q + 2
    // holds 0xD0. Cases A and B list disjoint pairs, so at most one applies.
    if (ram[q + 2] != 0xD0) return 0;
    const uint8_t low = ram[q], high = ram[q + 1];
    const bool caseA = (high == 0x55 && low == 0xF8) || (high == 0x56 && (low == 0x18 || low == 0x2B));
    const bool caseB = (high == 0x55 && (low == 0xDE || low == 0xE3 || low == 0xE8 || low == 0xED)) ||
                       (high == 0x56 && (low == 0x36 || low == 0x3E));
    if (caseA) {
        const uint8_t c = ram[kScreenC];
        // Case A acts only on a nonzero C with both words zero. Once W1 is nonzero it does not
        // repeat. For example, C = 6 gives (3 << 5) = 0x60 in W1's low byte. A C of 1 gives 0 and
        // so leaves W1 at zero.
        if (c == 0 || ram[kScreenW1] != 0 || ram[kScreenW2] != 0) return 0;
        ram[kScreenW1] = uint8_t((c >> 1) << 5);
        ram[kScreenW1 + 1] = ram[kScreenW2] = ram[kScreenW2 + 1] = 0;
    } else if (caseB) {
        // Green of the first word and blue of the second at 60%.
        const uint32_t s1 = workRamWord(cpu.system(), kScreenW1) * 3u / 5u;
        // Example: W1 = 0x03E0 gives 595 = 0x0253, masked to 0x0240. W2 = 0x7C00 gives 19046 =
        // 0x4A66, whose high byte masks to 0x48, so W2 becomes 0x4800.
        const uint32_t s2 = workRamWord(cpu.system(), kScreenW2) * 3u / 5u;
        ram[kScreenW1] = uint8_t(s1 & 0xE0);
        ram[kScreenW1 + 1] = uint8_t((s1 >> 8) & 0x03);
        ram[kScreenW2] = 0;
        ram[kScreenW2 + 1] = uint8_t((s2 >> 8) & 0x7C);
    }
    return 0;
}

int n4316_DimFlashOnState(CPU& cpu) {
    using namespace family4316;
    System& sys = cpu.system();
    uint8_t* ram = sys.workRam;
    uint8_t &r = ram[kRed], &g = ram[kGreen], &b = ram[kBlue];
    // Nothing changes when R is 0 or when all three bytes are 0xE1.
    if (r == 0 || (r == 0xE1 && g == 0xE1 && b == 0xE1)) return 0;
    const uint8_t kind = ram[addr4316_flashKind], kind1 = ram[addr4316_flashKind + 1];
    // pairSet needs both bytes of the pair nonzero; either being zero blocks the 0x68 and 0x3B
    // cases.
    const bool pairSet = ram[addr4316_flashPair] != 0 && ram[addr4316_flashPair + 1] != 0;
    // Applies change to R, G and B in that order and truncates each result to a byte.
    const auto each = [&](auto change) { r = uint8_t(change(r)), g = uint8_t(change(g)), b = uint8_t(change(b)); };
    switch (kind) {
    case 0x68:
        // Example: R = 20 becomes 4.
        if (kind1 == 1 && pairSet) each([](int c) { return c / 5; });
        break;
    case 0x3B:
        // Needs a zero second kind byte, a saved $005C of 0x6C, and a set pair.
        if (kind1 != 0 || sys.titleHooks.t4316_saved5C != 0x6C || !pairSet) break;
        // A nonzero low nibble blacks all three bytes. Otherwise a match with the reference
        // palette at flashPalette + 0xA2 divides by 11, and anything else divides by 8. For
        // example, c = 31 gives 2 or 3 respectively.
        if (ram[addr4316_flashNibble] & 0x0F)
            each([](int) { return 0; });
        else if (bytesEqual(ram + addr4316_flashPalette + 0xA2, family4316ReferencePalette))
            each([](int c) { return c / 11; });
        else
            each([](int c) { return c >> 3; });
        break;
    case 0xA2: {
        uint8_t* words = ram + addr4316_whiteWords;
        // This case leaves R, G and B alone. With a grey triple it writes 0xF7, 0x5E into four
        // consecutive words, but only while the first word is not already that pair.
        if (kind1 == 1 && g == r && b == r && !(words[0] == 0xF7 && words[1] == 0x5E))
            for (int i = 0; i < 8; i += 2) words[i] = 0xF7, words[i + 1] = 0x5E;
        break;
    }
    case 0xA5:
        if (kind1 != 1) break;
        // A pure red halves R. A full R of 31 with equal G and B below 31 becomes their midpoint;
        // for example, G = B = 11 gives (11 + 31) >> 1 = 21.
        if (g == 0 && b == 0)
            r = uint8_t(r >> 1);
        else if (r == 31 && g != 31 && b == g)
            r = uint8_t((g + 31) >> 1);
        break;
    default: break;
    }
    return 0;
}

template <unsigned Title>
int n4316_UpdateFlashState(CPU& cpu) {
    using namespace family4316;
    System& sys = cpu.system();
    TitleHookState& hooks = sys.titleHooks;
    // While armed, every pass through this site sets 935. That includes the pass that disarms, so
    // the last state set stays 935.
    if (hooks.t4316_armed != 1) return 0;
    if (workRamWord(sys, kArmWord) == 0xCC47 && sys.workRam[kArmCount] == TitleValues<Title>::endCount) hooks.t4316_armed = 0;
    hooks.t4316_flashState = kTwoFifths;
    return 0;
}

template <unsigned Title>
int n4316_SetFadeStepFromRam(CPU& cpu) {
    using namespace family4316;
    const uint8_t* ram = cpu.system().workRam;
    int32_t& fadeStep = cpu.system().titleHooks.t4316_fadeStep;
    // For 4317, for example, $005B = 236 gives (245 - 236) / 3 * 8 = 24. Values off the step of 3
    // leave the fade step unchanged.
    const uint8_t step = ram[kScene5B];
    if constexpr (Title == 4317) {
        // $005B = 230, 233, ... 245 gives 40, 32, ... 0.
        if (ram[kScene5C] == 55 && step >= 230 && step <= 245 && (step - 230) % 3 == 0)
            hookStore(fadeStep, (245 - step) / 3 * 8);
    } else if (ram[kScene5C] == 56) {
        // For 4316 and 4318, only $005B values 24 and 32 with $005C = 56 change the fade step.
        if (step == 24) hookStore(fadeStep, 0);
        if (step == 32) hookStore(fadeStep, 30);
    }
    return 0;
}

int n4316_DelayFlashFilter(CPU& cpu) {
    using namespace family4316;
    // Both actions below happen only with the flash-filter patches applied.
    if (!flashFilterPatchesApplied()) return 0;
    System& sys = cpu.system();
    // If $008F is 0x9A and the word at $0090 is 0xD0BA, the hook writes 8 to bank 0 at address X.
    // Otherwise the filters are held 32 frames, but only when $005B is 0xFB and $005C-$005D read
    // 0x19, 0xD0.
    if (sys.workRam[0x008F] == 0x9A && workRamWord(sys, 0x0090) == 0xD0BA)
        sys.write8(0, cpu.x, 8);  // through the bus: an X off work RAM reaches what the console would
    else if (sys.workRam[kScene5B] == 0xFB && workRamWord(sys, kScene5C) == 0xD019)
        holdFlashFilters(kDelayFrames);
    return 0;
}

int n4316_SelectFlashState(CPU& cpu) {
    using namespace family4316;
    int32_t& state = cpu.system().titleHooks.t4316_flashState;
    // Only five values of $00EB change the state; any other value keeps the previous one.
    switch (cpu.system().workRam[kStateByte]) {
    case 0x02: state = kThreeFifths; break;
    case 0x19:
    case 0x2B:
    case 0x72: state = kFixedColour; break;
    case 0xB7: state = kThird; break;
    default: break;
    }
    return 0;
}

template <unsigned Title>
int n4316_ArmFlashState(CPU& cpu) {
    using namespace family4316;
    System& sys = cpu.system();
    // For example, in 4317 the word 0xCC45 at $00E6 with 120 at $00E5 arms. Arming sets a flag
    // only; UpdateFlashState then sets the state.
    if (workRamWord(sys, kArmWord) == 0xCC45 && sys.workRam[kArmCount] == TitleValues<Title>::armCount)
        sys.titleHooks.t4316_armed = 1;
    return 0;
}

int n4316_ScaleBrightness(CPU& cpu) {
    using namespace family4316;
    System& sys = cpu.system();
    int32_t& state = sys.titleHooks.t4316_flashState;
    const int a = cpu.a & 0xFF;
    // A zero brightness ends the current flash state and leaves A as it is.
    if (a == 0) {
        state = kNone;
        return 0;
    }
    int scaled = a;
    switch (state) {
    case kHalve:
        // Example with a = 15: halve gives 7, third gives 5, two-fifths gives 6, three-fifths
        // gives 9.
        scaled = a >> 1;
        holdFlashFilters(kFilterHoldFrames);
        break;
    case kFixedColour:
        // This state leaves A unscaled. With $0054 = 0x20 it writes (a >> 3) | 0x80 to $2132; for
        // example, a = 31 writes 0x83.
        if (sys.workRam[kFixedGate] == 0x20) KPPU::writeIO(sys.ppu, 0x2132, uint32_t((a >> 3) | 0x80));
        break;
    case kThird:
        scaled = a / 3;
        holdFlashFilters(kFilterHoldFrames);
        break;
    case kTwoFifths: scaled = a * 2 / 5; break;
    case kThreeFifths:
        // With a = 1 nothing is scaled, since 3/5 would round it down to 0.
        if (a > 1 && flashFilterPatchesApplied()) scaled = a * 3 / 5;
        break;
    default: break;  // a restored state of no meaning scales nothing
    }
    // scaled is never above a, so it fits the low byte.
    cpu.a = uint16_t((cpu.a & 0xFF00) | scaled);
    return 0;
}

// The four templates declared in the header are instantiated here for each title, so other sources
// that include the header can link against them.
template int n4316_DimRamColours<4316>(CPU&);
template int n4316_DimRamColours<4317>(CPU&);
template int n4316_DimRamColours<4318>(CPU&);
template int n4316_UpdateFlashState<4316>(CPU&);
template int n4316_UpdateFlashState<4317>(CPU&);
template int n4316_UpdateFlashState<4318>(CPU&);
template int n4316_SetFadeStepFromRam<4316>(CPU&);
template int n4316_SetFadeStepFromRam<4317>(CPU&);
template int n4316_SetFadeStepFromRam<4318>(CPU&);
template int n4316_ArmFlashState<4316>(CPU&);
template int n4316_ArmFlashState<4317>(CPU&);
template int n4316_ArmFlashState<4318>(CPU&);

}  // namespace KMRD::titles

// Defines one variant per hooked opcode for a title: the same twelve opcodes that
// KMRD_FAMILY4316_ROWS lists below.
#define KMRD_FAMILY4316_VARIANTS(title)                                              \
    KMRD_TITLE_VARIANT(20, title, KMRD::titles::family4316::jumpToSubroutine)        \
    KMRD_TITLE_VARIANT(4C, title, KMRD::titles::family4316::jumpAbsolute)            \
    KMRD_TITLE_VARIANT(60, title, KMRD::titles::family4316::returnFromSubroutine)    \
    KMRD_TITLE_VARIANT(78, title, KMRD::titles::family4316::setInterruptDisable)     \
    KMRD_TITLE_VARIANT(85, title, KMRD::titles::family4316::storeDirect)             \
    KMRD_TITLE_VARIANT(8D, title, KMRD::titles::family4316::storeAbsolute)           \
    KMRD_TITLE_VARIANT(8E, title, KMRD::titles::family4316::storeXAbsolute)          \
    KMRD_TITLE_VARIANT(A2, title, KMRD::titles::family4316::loadXImmediate)          \
    KMRD_TITLE_VARIANT(A5, title, KMRD::titles::family4316::loadDirect)              \
    KMRD_TITLE_VARIANT(A7, title, KMRD::titles::family4316::loadIndirectLong)        \
    KMRD_TITLE_VARIANT(C2, title, KMRD::titles::family4316::resetStatus)             \
    KMRD_TITLE_VARIANT(FA, title, KMRD::titles::family4316::pullX)
// Each title gets its own instantiation of all twelve bodies.
KMRD_FAMILY4316_VARIANTS(4316)
KMRD_FAMILY4316_VARIANTS(4317)
KMRD_FAMILY4316_VARIANTS(4318)
#undef KMRD_FAMILY4316_VARIANTS

#define KMRD_FAMILY4316_ROWS(title)                                                                      \
    KMRD_VARIANT_ROW(20, title), KMRD_VARIANT_ROW(4C, title), KMRD_VARIANT_ROW(60, title),               \
        KMRD_VARIANT_ROW(78, title), KMRD_VARIANT_ROW(85, title), KMRD_VARIANT_ROW(8D, title),           \
        KMRD_VARIANT_ROW(8E, title), KMRD_VARIANT_ROW(A2, title), KMRD_VARIANT_ROW(A5, title),           \
        KMRD_VARIANT_ROW(A7, title), KMRD_VARIANT_ROW(C2, title), KMRD_VARIANT_ROW(FA, title)

namespace KMRD::titles {

namespace family4316 {
// 36 rows in total, twelve per title, in the same opcode order for each.
constexpr TitleVariantRow kVariants[] = {KMRD_FAMILY4316_ROWS(4316), KMRD_FAMILY4316_ROWS(4317),
                                         KMRD_FAMILY4316_ROWS(4318)};
// 4316 and 4318 both take setTitleHookAddresses4316, and 4317 takes storeAddresses4317.
constexpr TitleAddressRow kAddresses[] = {
    {4316, 4316, setTitleHookAddresses4316},
    {4317, 4317, storeAddresses4317},
    {4318, 4318, setTitleHookAddresses4316},
};
// Only the variants are registered here; the address table reaches the caller through
// kTitleFamily4316.
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4316

extern const TitleFamily kTitleFamily4316 = {family4316::registerFamily, family4316::kAddresses};

}  // namespace KMRD::titles

#undef KMRD_FAMILY4316_ROWS
