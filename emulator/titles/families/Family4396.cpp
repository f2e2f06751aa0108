// Family 4396 (title 4396). File-local names live in the family's namespace: the sources of
// kmrd_titles share compile batches. The flash filter reads t4396_flashFrames and t4396_flashLevel
// (FlashHookBindings.cpp) and counts the frames down.
#include "emulator/titles/families/Family4396.h"

#include "emulator/ppu/KPPU.h"
#include "emulator/titles/PictureUnitAccess.h"

namespace KMRD::titles {

namespace family4396 {

// The instructions, all in the 24-bit form.
constexpr uint32_t kResetCld = 0x008000;    // CLD
constexpr uint32_t kDarkenCall = 0x2C94F0;  // JSR a
constexpr uint32_t kMarkCall = 0x00A9F0;    // JSL al
constexpr uint32_t kSceneStore = 0x1BB2B8;  // STA a
constexpr uint32_t kFixedStore1 = 0x0B9443, kFixedStore2 = 0x0B9473;  // STA a

constexpr uint16_t kMarkByte = 0x0142;
constexpr uint8_t kMarkValue = 11;
constexpr uint8_t kSceneA = 0xDF;
// Applied to A's low byte and truncated: 200 gives int(106.0) = 106, 1 gives 0.
constexpr double kDarkening = 0.53;
// $2132 writes: blue and green of the fixed colour to 0.
constexpr uint8_t kClearBlue = 0x80, kClearGreen = 0x40;

// Colours 32-47 against a reference; `skip` (an index into it) is not compared.
bool coloursAre(const KPPU& k, const std::array<uint16_t, 16>& reference, int skip = -1) {
    // A skip of -1, the default, compares all 16 colours; the first mismatch ends the test.
    for (unsigned i = 0; i < reference.size(); ++i)
        if (int(i) != skip && rawColour(k, kFamily4396FirstColour + i) != reference[i]) return false;
    return true;
}

void setLowByte(CPU& cpu, uint8_t value) { cpu.a = uint16_t((cpu.a & 0xFF00) | value); }

// Sets the frame count and level 3 together; callers that want another level store it afterwards.
void flash(TitleHookState& hooks, int32_t frames) {
    hookStore(hooks.t4396_flashFrames, frames);
    hookStore(hooks.t4396_flashLevel, 3);
}

void clearFixedBlueGreen(CPU& cpu) {
    // Bit 7 selects blue and bit 6 green, each with intensity 0; red, bit 5, is never written and
    // keeps its value.
    KPPU::writeIO(cpu.system().ppu, 0x2132, kClearBlue);
    KPPU::writeIO(cpu.system().ppu, 0x2132, kClearGreen);
}

template <unsigned Title>
KMRD_VARIANT_BODY clearDecimal(CPU& cpu) {
    // At the reset CLD all three hook values start from 0.
    if (at24(cpu, kResetCld)) {
        TitleHookState& hooks = cpu.system().titleHooks;
        hookStore(hooks.t4396_flashFrames, 0);
        hookStore(hooks.t4396_flashLevel, 0);
        hooks.t4396_jslMark = 0;
    }
    defaultBody<0xD8>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpToSubroutine(CPU& cpu) {
    if (at24(cpu, kDarkenCall)) {
        // Six frames of flash, and the value in A's low byte cut to 53 percent before the JSR
        // runs.
        flash(cpu.system().titleHooks, 6);
        setLowByte(cpu, uint8_t(int((cpu.a & 0xFF) * kDarkening)));
    }
    defaultBody<0x20>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpLong(CPU& cpu) {
    // Set only when byte $0142 is 11; only the reset clears it again.
    if (at24(cpu, kMarkCall) && cpu.system().workRam[kMarkByte] == kMarkValue) cpu.system().titleHooks.t4396_jslMark = 1;
    defaultBody<0x22>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    const KPPU& k = cpu.system().ppu;
    TitleHookState& hooks = cpu.system().titleHooks;
    if (at24(cpu, kSceneStore)) {
        // Every pass here flashes 3 frames at level 3; the palette checks below can only raise the
        // level, and only when A's low byte is $DF.
        flash(hooks, 3);
        if ((cpu.a & 0xFF) == kSceneA) {
            // Palette 0 is tried first, so it wins with level 5 even if palette 1 or 2 would also
            // match.
            if (coloursAre(k, family4396References[0]))
                hookStore(hooks.t4396_flashLevel, 5);
            else if (coloursAre(k, family4396References[1]) || coloursAre(k, family4396References[2]))
                hookStore(hooks.t4396_flashLevel, 4);
        }
    } else if (at24(cpu, kFixedStore1)) {
        clearFixedBlueGreen(cpu);
        // A low byte $34 when palette 3 matches, else $36; the flash follows in both cases.
        setLowByte(cpu, coloursAre(k, family4396References[3]) ? 0x34 : 0x36);
        flash(hooks, 3);
    } else if (at24(cpu, kFixedStore2)) {
        clearFixedBlueGreen(cpu);
        // Index 38 - 32 = 6 is left out of the comparison; only a match flashes, for 2 frames.
        if (coloursAre(k, family4396References[4], int(kFamily4396SkippedColour - kFamily4396FirstColour))) {
            setLowByte(cpu, 0x2B);
            flash(hooks, 2);
        } else {
            setLowByte(cpu, 0x27);
        }
    }
    defaultBody<0x8D>(cpu);
}

}  // namespace family4396
}  // namespace KMRD::titles

// Each line binds one opcode for title 4396 to its body: $20 JSR, $22 JSL, $8D STA, $D8 CLD.
KMRD_TITLE_VARIANT(20, 4396, KMRD::titles::family4396::jumpToSubroutine)
KMRD_TITLE_VARIANT(22, 4396, KMRD::titles::family4396::jumpLong)
KMRD_TITLE_VARIANT(8D, 4396, KMRD::titles::family4396::storeAbsolute)
KMRD_TITLE_VARIANT(D8, 4396, KMRD::titles::family4396::clearDecimal)

namespace KMRD::titles {

namespace family4396 {
constexpr TitleVariantRow kVariants[] = {
    KMRD_VARIANT_ROW(20, 4396), KMRD_VARIANT_ROW(22, 4396), KMRD_VARIANT_ROW(8D, 4396), KMRD_VARIANT_ROW(D8, 4396)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4396

extern const TitleFamily kTitleFamily4396 = {family4396::registerFamily, {}};

}  // namespace KMRD::titles
