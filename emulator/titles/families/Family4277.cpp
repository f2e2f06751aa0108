// Family 4277 (titles 4277, 4384, 4385): the tinted flash palette and its restore. File-local names
// live in the family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4277.h"

#include <array>
#include <span>

#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/families/TitleColour.h"

namespace KMRD::titles {

namespace family4277 {

// 24-bit form, LDA #.
constexpr uint32_t kTint = 0x00A4E7;
constexpr uint32_t kRestore = 0x00A4CF;

// A target colour given as three channel values, passed to colour::make, and the weight passed to
// blendColour with each saved colour.
struct Tint {
    int red, green, blue;
    double weight;
};
// By row X / 2 - 1; any other row is black at full weight.
constexpr std::array<Tint, 7> kTints = {{
    {0, 0, 31, 1.0},
    {20, 5, 5, 0.5},
    {31, 0, 31, 1.0},
    {0, 31, 0, 1.0},
    {0, 27, 27, 0.5},
    {22, 22, 0, 0.5},
    {19, 19, 19, 0.5},
}};
constexpr Tint kOtherTint = {0, 0, 0, 1.0};
constexpr unsigned kColours = 256;

// For example, X = 2 or X = 3 gives row 0 and the first tint. X = 0 gives row -1, and X = 16 gives
// row 7; both fall outside the table and get black at full weight.
Tint tintOfRow(int row) { return row >= 0 && row < int(kTints.size()) ? kTints[size_t(row)] : kOtherTint; }

// Colours are stored low byte first, two bytes per index. For example, colour 0x1234 at index 3
// writes 0x34 to byte 6 and 0x12 to byte 7. The index must stay below 256 to fit the buffers.
void putColour(uint8_t* bytes, unsigned index, uint16_t colour) {
    bytes[2 * index] = uint8_t(colour);
    bytes[2 * index + 1] = uint8_t(colour >> 8);
}

uint16_t colourAt(const uint8_t* bytes, unsigned index) {
    return uint16_t(bytes[2 * index] | bytes[2 * index + 1] << 8);
}

// The colour address is set to 0 first, so the whole 512-byte buffer lands on colours 0-255 in
// order.
void uploadFromColourZero(KPPU& k, const uint8_t (&buffer)[2 * kColours]) {
    setColourAddress(k, 0);
    writeColourBlock(k, buffer);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    // Both checks run before the default LDA #, so the palette work is done before the game's
    // load. The two addresses differ, so at most one of the hooks fires on a given instruction.
    if (at24(cpu, kTint)) n4277_TintPalette(cpu);
    if (at24(cpu, kRestore)) n4277_RestorePalette(cpu);
    defaultBody<0xA9>(cpu);
}

}  // namespace family4277

int n4277_TintPalette(CPU& cpu) {
    using namespace family4277;
    System& sys = cpu.system();
    KPPU& k = sys.ppu;
    TitleHookState& hooks = sys.titleHooks;
    // The game's colours are kept before the upload, because the blend reads from this copy and
    // the raw CGRAM is put back from it afterwards.
    for (unsigned i = 0; i < kColours; ++i) putColour(hooks.t4277_savedPalette, i, rawColour(k, i));
    const Tint tint = tintOfRow(int(cpu.x) / 2 - 1);
    const uint16_t target = colour::make(tint.red, tint.green, tint.blue);
    for (unsigned i = 0; i < kColours; ++i)
        putColour(hooks.t4277_uploadBuffer, i, blendColour(colourAt(hooks.t4277_savedPalette, i), target, tint.weight));
    uploadFromColourZero(k, hooks.t4277_uploadBuffer);
    // Putting the saved colours back after the upload is what lets a CGRAM read see the game's
    // colours while the picture shows the tint.
    for (unsigned i = 0; i < kColours; ++i) k.aCgram[i] = colourAt(hooks.t4277_savedPalette, i);
    return 0;
}

int n4277_RestorePalette(CPU& cpu) {
    using namespace family4277;
    System& sys = cpu.system();
    // This restore depends on the tint having left the raw copy holding the game's colours, so it
    // can re-upload them unchanged.
    for (unsigned i = 0; i < kColours; ++i) putColour(sys.titleHooks.t4277_uploadBuffer, i, rawColour(sys.ppu, i));
    uploadFromColourZero(sys.ppu, sys.titleHooks.t4277_uploadBuffer);
    return 0;
}

}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(A9, 4277, KMRD::titles::family4277::loadImmediate)
KMRD_TITLE_VARIANT(A9, 4384, KMRD::titles::family4277::loadImmediate)
KMRD_TITLE_VARIANT(A9, 4385, KMRD::titles::family4277::loadImmediate)

namespace KMRD::titles {

namespace family4277 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(A9, 4277), KMRD_VARIANT_ROW(A9, 4384),
                                         KMRD_VARIANT_ROW(A9, 4385)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4277

extern const TitleFamily kTitleFamily4277 = {family4277::registerFamily, {}};

}  // namespace KMRD::titles
