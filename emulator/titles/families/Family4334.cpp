// Family 4334 (one title; the BRA's trigger in the 23-bit form, the others in the 24-bit form).
// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4334.h"

#include <algorithm>
#include <span>

#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4334 {

constexpr uint32_t kSwapIn = 0x13FCD0;      // LDA #
constexpr uint32_t kRestore = 0x00AC30;     // STZ dp
constexpr uint32_t kBrightness = 0x13FEC9;  // STA long,X
constexpr uint32_t kPaletteTest = 0x13F3C3; // BRA
constexpr uint32_t kRamBlock = 0x75C0;
constexpr uint16_t kVramBlock = 0x3A00;
constexpr uint8_t kPortIncrementAfterHigh = 0x80;
constexpr uint16_t kBrightnessX = 0x0501;
constexpr uint32_t kPaletteState = 0x1D15, kPaletteFlags = 0x1B6E;
constexpr uint8_t kPaletteStateBytes[] = {0x02, 0x93, 0xE0};

// A reference palette: two runs of colours in colour RAM (the second may be empty) and A's low byte
// when it matches.
struct ColourRun {
    unsigned first, count;
};
struct ReferencePalette {
    ColourRun runs[2];
    std::span<const uint16_t> colours;
    uint8_t aLow;
};
const ReferencePalette kReferencePalettes[] = {
    {{{20, 4}, {48, 48}}, family4334Palette1, 0xE5},
    {{{16, 4}, {48, 32}}, family4334Palette2, 0xE7},
    {{{16, 112}, {0, 0}}, family4334Palette3, 0xE7},
};

bool vramHolds(const KPPU& k, std::span<const uint16_t, 24> words) {
    for (unsigned i = 0; i < words.size(); ++i)
        if (vramWord(k, uint16_t(kVramBlock + i)) != words[i]) return false;
    return true;
}

// Through the data ports, as the game's own upload: one word after each high byte, from $3A00.
void writeVramBlock(KPPU& k, std::span<const uint16_t, 24> words) {
    setVramPortMode(k, kPortIncrementAfterHigh);
    setVramAddress(k, kVramBlock);
    for (const uint16_t word : words) writeVramWordThroughPort(k, word);
}

bool paletteMatches(const KPPU& k, const ReferencePalette& palette) {
    size_t next = 0;
    for (const ColourRun& run : palette.runs)
        for (unsigned i = 0; i < run.count; ++i)
            if (rawColour(k, run.first + i) != palette.colours[next++]) return false;
    return true;
}

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    if (at24(cpu, kSwapIn)) {
        System& sys = cpu.system();
        uint8_t* ram = sys.workRam + kRamBlock;
        if (std::equal(family4334RamReference.begin(), family4334RamReference.end(), ram) &&
            vramHolds(sys.ppu, family4334VramBlock)) {
            std::copy(family4334RamReplacement.begin(), family4334RamReplacement.end(), ram);
            writeVramBlock(sys.ppu, family4334VramReplacement);
        }
    }
    defaultBody<0xA9>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeZeroDirect(CPU& cpu) {
    if (at24(cpu, kRestore) && vramHolds(cpu.system().ppu, family4334VramReplacement))
        writeVramBlock(cpu.system().ppu, family4334VramBlock);
    defaultBody<0x64>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeLongX(CPU& cpu) {
    if (at24(cpu, kBrightness) && cpu.x == kBrightnessX && (cpu.a & 0xFF) == 0xE0) cpu.a |= 0xFF;
    defaultBody<0x9F>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY branchAlways(CPU& cpu) {
    uint8_t* ram = cpu.system().workRam;
    if (at23(cpu, kPaletteTest) && std::equal(std::begin(kPaletteStateBytes), std::end(kPaletteStateBytes), ram + kPaletteState)) {
        for (const ReferencePalette& palette : kReferencePalettes) {
            if (!paletteMatches(cpu.system().ppu, palette)) continue;
            ram[kPaletteFlags] = 0x00;
            ram[kPaletteFlags + 1] = 0x93;
            cpu.a = uint16_t((cpu.a & 0xFF00) | palette.aLow);
        }
    }
    defaultBody<0x80>(cpu);
}

}  // namespace family4334

}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(64, 4334, KMRD::titles::family4334::storeZeroDirect)
KMRD_TITLE_VARIANT(80, 4334, KMRD::titles::family4334::branchAlways)
KMRD_TITLE_VARIANT(9F, 4334, KMRD::titles::family4334::storeLongX)
KMRD_TITLE_VARIANT(A9, 4334, KMRD::titles::family4334::loadImmediate)

namespace KMRD::titles {

namespace family4334 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(64, 4334), KMRD_VARIANT_ROW(80, 4334),
                                         KMRD_VARIANT_ROW(9F, 4334), KMRD_VARIANT_ROW(A9, 4334)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4334

extern const TitleFamily kTitleFamily4334 = {family4334::registerFamily, {}};

}  // namespace KMRD::titles
