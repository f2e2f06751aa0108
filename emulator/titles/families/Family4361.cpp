// Family 4361 (titles 4361, 4362, 4373; triggers in the 23-bit form). File-local names live in the
// family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4361.h"

#include "emulator/titles/RamWords.h"
#include "emulator/titles/TitleFamily.h"
#include "emulator/titles/families/TitleColour.h"

namespace KMRD::titles {

namespace family4361 {

// When the blend succeeds, the LDX # here is skipped and PC goes to kBlendJump in the same bank.
constexpr uint32_t kBlendSite = 0x02B7B2;    // LDX #
constexpr uint16_t kBlendJump = 0xB7C2;
// The LDA # here never runs: every execution jumps to kSkipTarget in the same bank.
constexpr uint32_t kSkipSite = 0x04A79E;     // LDA #
constexpr uint16_t kSkipTarget = 0xA7B3;
// The SEP here first replaces the second palette, then runs as usual.
constexpr uint32_t kReplaceSite = 0x02B7DC;  // SEP
constexpr uint32_t kGamePalette = 0x0324, kSecondPalette = 0x0404;
constexpr int kColours = 14;
// Equals 0.6f widened to double.
constexpr double kBlendWeight = 0.6000000238418579;

// Compares the 28 signature bytes with work RAM from $0324.
bool signatureMatches(const System& sys) { return workRamEquals(sys, kGamePalette, family4361Signature); }

template <unsigned Title>
KMRD_VARIANT_BODY loadXImmediate(CPU& cpu) {
    if (at23(cpu, kBlendSite) && n4361_BlendPaletteAndJump(cpu)) return;
    defaultBody<0xA2>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    // The redirect is tried before the skip, and a zero site is ruled out first because 4373 has
    // none.
    if (addr4361_redirectSite != 0 && at23(cpu, addr4361_redirectSite) && n4361_RedirectOnDirectPage(cpu)) return;
    if (at23(cpu, kSkipSite)) {
        jumpInBank(cpu, kSkipTarget);
        return;
    }
    defaultBody<0xA9>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY setStatusBits(CPU& cpu) {
    if (at23(cpu, kReplaceSite)) n4361_ReplacePalette(cpu);
    defaultBody<0xE2>(cpu);
}

void storeAddresses(uint16_t title) {
    // 4362's site and target are both two below 4361's; 4373 gets 0 for both.
    addr4361_redirectSite = title == 4361 ? 0x00BEA0 : title == 4362 ? 0x00BE9E : 0;
    addr4361_redirectTarget = title == 4361 ? 0xBEB3 : title == 4362 ? 0xBEB1 : 0;
}

}  // namespace family4361

int n4361_BlendPaletteAndJump(CPU& cpu) {
    using namespace family4361;
    System& sys = cpu.system();
    if (!signatureMatches(sys)) return 0;
    for (int k = 0; k < kColours; ++k) {
        const uint32_t at = kGamePalette + 2u * k;
        // Colour k at $0324 + 2k is blended with colour k at $0404 + 2k, and the result goes back
        // to $0324 + 2k.
        setWorkRamWord(sys, at, blendColour(workRamWord(sys, at), workRamWord(sys, kSecondPalette + 2u * k), kBlendWeight));
    }
    // The 28 blended bytes then overwrite the second palette, so both palettes hold the same
    // colours.
    std::memcpy(sys.workRam + kSecondPalette, sys.workRam + kGamePalette, 2 * kColours);
    // PC changes before 1 is returned; the caller then skips the LDX.
    jumpInBank(cpu, kBlendJump);
    return 1;
}

int n4361_RedirectOnDirectPage(CPU& cpu) {
    // D + 2 wraps at 16 bits: with D = $FFFF the byte comes from $0001 in bank 0.
    const uint8_t value = cpu.system().read8(0, uint16_t(cpu.d + 2));
    if (value != 4 && value != 16) return 0;
    jumpInBank(cpu, uint16_t(addr4361_redirectTarget));
    return 1;
}

void n4361_ReplacePalette(CPU& cpu) {
    using namespace family4361;
    System& sys = cpu.system();
    if (!signatureMatches(sys)) return;
    // Colour k of the replacement goes to $0404 + 2k; the signature palette at $0324 stays as it
    // is.
    for (int k = 0; k < kColours; ++k) setWorkRamWord(sys, kSecondPalette + 2u * k, family4361Replacement[size_t(k)]);
}

}  // namespace KMRD::titles

#define FAMILY4361_VARIANTS(title)                                           \
    KMRD_TITLE_VARIANT(A2, title, KMRD::titles::family4361::loadXImmediate) \
    KMRD_TITLE_VARIANT(A9, title, KMRD::titles::family4361::loadImmediate)  \
    KMRD_TITLE_VARIANT(E2, title, KMRD::titles::family4361::setStatusBits)
FAMILY4361_VARIANTS(4361)
FAMILY4361_VARIANTS(4362)
FAMILY4361_VARIANTS(4373)
#undef FAMILY4361_VARIANTS

namespace KMRD::titles {

namespace family4361 {
#define FAMILY4361_ROWS(title) KMRD_VARIANT_ROW(A2, title), KMRD_VARIANT_ROW(A9, title), KMRD_VARIANT_ROW(E2, title)
// Must list the same opcodes and titles as FAMILY4361_VARIANTS above.
constexpr TitleVariantRow kVariants[] = {FAMILY4361_ROWS(4361), FAMILY4361_ROWS(4362), FAMILY4361_ROWS(4373)};
#undef FAMILY4361_ROWS
// Two rows, 4361-4362 and 4373 alone; storeAddresses handles both and chooses by title.
constexpr TitleAddressRow kAddresses[] = {{4361, 4362, storeAddresses}, {4373, 4373, storeAddresses}};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4361

extern const TitleFamily kTitleFamily4361 = {family4361::registerFamily, family4361::kAddresses};

}  // namespace KMRD::titles
