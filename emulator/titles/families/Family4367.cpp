// Family 4367 (title 4367). File-local names live in the family's namespace: the sources of
// kmrd_titles share compile batches.
#include "emulator/titles/families/Family4367.h"

#include "emulator/titles/RamWords.h"
#include "emulator/titles/TitleFamily.h"
#include "emulator/titles/families/TitleColour.h"

namespace KMRD::titles {

namespace family4367 {

// Sites marked 24-bit are matched with at24 and the rest with at23; the 16-bit Next values are the
// targets handed to jumpInBank when a flash store is replaced.
constexpr uint32_t kTileSite = 0x22C6F9;      // PHX, 24-bit
constexpr uint32_t kPowerOnSite = 0x008000;   // SEI, 24-bit
constexpr uint32_t kArmSite = 0x01F6C6;       // LDA al,x
constexpr uint32_t kTargetSite = 0x01F66F;    // LDA #
constexpr uint32_t kFlashSite = 0x01F6CD;     // STA al,x
constexpr uint16_t kFlashNext = 0xF6DD;
constexpr uint32_t kWhiteSite = 0x01F675;     // STA al,x
constexpr uint16_t kWhiteNext = 0xF679;
constexpr uint16_t kTileAddress = 0x7AC0;
constexpr uint16_t kTileScroll = 191;
constexpr int kTileWrites = 3;
constexpr uint32_t kPalette = 0x2182;
// Each base is offset by X at the flash site, so one store becomes four blended words; with X = 4
// they are $2184, $21A4, $21C4 and $21E4.
constexpr uint32_t kFlashColours[] = {0x2180, 0x21A0, 0x21C0, 0x21E0};
constexpr uint32_t kWhiteColour = 0x2000;
constexpr uint16_t kWhite = 0x7FFF, kDimA = 0x3DEF, kDimB = 0x318C, kFlashColour = 0x03FF;
constexpr double kFlashWeight = 0.15000000596046448, kWhiteWeight = 0.8999999761581421;

// The 14 bytes compared start at $2182, so they cover $2182-$218F.
bool paletteIs(const System& sys, const std::array<uint8_t, 14>& palette) { return workRamEquals(sys, kPalette, palette); }

template <unsigned Title>
KMRD_VARIANT_BODY pushX(CPU& cpu) {
    // Checked on every PHX at the site; nTMX_Delete_VXName tests the scroll and the reference
    // words itself, so most visits write nothing, and the PHX always runs afterwards.
    if (at24(cpu, kTileSite)) nTMX_Delete_VXName(cpu);
    defaultBody<0xDA>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY setInterruptDisable(CPU& cpu) {
    // The power-on SEI disarms the blend and resets the target to white, so neither an armed flag
    // nor a dimmed target outlasts a reset.
    if (at24(cpu, kPowerOnSite)) {
        cpu.system().titleHooks.t4367_blendArmed = 0;
        cpu.system().titleHooks.t4367_targetColour = kWhite;
    }
    defaultBody<0x78>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadLongIndexed(CPU& cpu) {
    // Arming needs one of the two palettes at $2182; it then stays set until a zero is stored at
    // the flash site or the power-on SEI runs.
    if (at23(cpu, kArmSite) && (paletteIs(cpu.system(), family4367PaletteA) || paletteIs(cpu.system(), family4367PaletteB)))
        cpu.system().titleHooks.t4367_blendArmed = 1;
    defaultBody<0xBF>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    // The target is picked once, here: PaletteA gives kDimA, else PaletteB gives kDimB, else
    // white; PaletteA is tested first.
    if (at23(cpu, kTargetSite)) {
        const System& sys = cpu.system();
        cpu.system().titleHooks.t4367_targetColour =
            paletteIs(sys, family4367PaletteA) ? kDimA : paletteIs(sys, family4367PaletteB) ? kDimB : kWhite;
    }
    defaultBody<0xA9>(cpu);
}

// The flash sites: the colours blended in work RAM in place of the store, and the game goes on past
// the code that would have stored them.
template <unsigned Title>
KMRD_VARIANT_BODY storeLongIndexed(CPU& cpu) {
    System& sys = cpu.system();
    if (at23(cpu, kFlashSite)) {
        // Only the flash colour or white, and only while armed, is blended into the four words;
        // the store and the code up to kFlashNext are then skipped.
        if ((cpu.a == kFlashColour || cpu.a == kWhite) && sys.titleHooks.t4367_blendArmed == 1) {
            for (const uint32_t base : kFlashColours) {
                const uint32_t at = base + cpu.x;
                setWorkRamWord(sys, at, blendColour(workRamWord(sys, at), cpu.a, kFlashWeight));
            }
            jumpInBank(cpu, kFlashNext);
            return;
        }
        // A zero stored at the flash site disarms the blend, and that zero is still stored by the
        // default body.
        if (cpu.a == 0) sys.titleHooks.t4367_blendArmed = 0;
    } else if (at23(cpu, kWhiteSite) && cpu.a == kWhite) {
        const uint32_t at = kWhiteColour + cpu.x;
        // Only the low 15 bits of the saved target are blended in.
        const uint16_t target = uint16_t(sys.titleHooks.t4367_targetColour & 0x7FFF);
        setWorkRamWord(sys, at, blendColour(workRamWord(sys, at), target, kWhiteWeight));
        jumpInBank(cpu, kWhiteNext);
        return;
    }
    defaultBody<0x9F>(cpu);
}

}  // namespace family4367

void nTMX_Delete_VXName(CPU& cpu) {
    using namespace family4367;
    KPPU& k = cpu.system().ppu;
    if (k.layers[1].nVofs != kTileScroll || !vramEquals(k, kTileAddress, family4367TileReference)) return;
    // Mode and address are set again on each pass, so every pass starts writing at $7AC0.
    for (int pass = 0; pass < kTileWrites; ++pass) {
        setVramPortMode(k, 0x80);
        setVramAddress(k, kTileAddress);
        for (const uint16_t word : pCgx580_1) writeVramWordThroughPort(k, word);
    }
}

}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(78, 4367, KMRD::titles::family4367::setInterruptDisable)
KMRD_TITLE_VARIANT(9F, 4367, KMRD::titles::family4367::storeLongIndexed)
KMRD_TITLE_VARIANT(A9, 4367, KMRD::titles::family4367::loadImmediate)
KMRD_TITLE_VARIANT(BF, 4367, KMRD::titles::family4367::loadLongIndexed)
KMRD_TITLE_VARIANT(DA, 4367, KMRD::titles::family4367::pushX)

namespace KMRD::titles {

namespace family4367 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(78, 4367), KMRD_VARIANT_ROW(9F, 4367),
                                         KMRD_VARIANT_ROW(A9, 4367), KMRD_VARIANT_ROW(BF, 4367),
                                         KMRD_VARIANT_ROW(DA, 4367)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4367

// No address rows: every site of this title is a constant above.
extern const TitleFamily kTitleFamily4367 = {family4367::registerFamily, {}};

}  // namespace KMRD::titles
