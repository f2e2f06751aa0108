// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4124.h"

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles::family4124 {

// One expected byte of bank-0 work RAM: its offset and the value it must hold for the patch to
// apply.
struct RamByte {
    uint16_t offset;
    uint8_t value;
};

// All five bytes must match; the scan stops at the first mismatch.
constexpr RamByte kGameState[] = {{0x0010, 9}, {0x0011, 0}, {0x04C6, 3}, {0x00B0, 0}, {0x001C, 22}};

// Only at the hooked LDA #, and only when the game state matches, does the patch replace the load;
// otherwise the default LDA # body runs.
template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    if (at23(cpu, addr4124_hook) && n4124_PatchAOnRamState(cpu)) return;
    defaultBody<0xA9>(cpu);
}

// Sets the hook address that loadImmediate compares against for the running title.
void storeAddresses(uint16_t title) {
    switch (title) {
        case 4125: addr4124_hook = 0x02A506; break;
        case 4126: addr4124_hook = 0x02A52B; break;
        case 4127: addr4124_hook = 0x02A40A; break;
        default: addr4124_hook = 0x02A513; break;  // 4124 and 4128
    }
}

}  // namespace KMRD::titles::family4124

namespace KMRD::titles {

// Returns 0 at the first mismatching byte, with A and PC untouched. On a match, for example, A =
// $12 becomes $52.
int n4124_PatchAOnRamState(CPU& cpu) {
    const uint8_t* ram = cpu.system().workRam;
    for (const family4124::RamByte& byte : family4124::kGameState)
        if (ram[byte.offset] != byte.value) return 0;
    cpu.a |= 0x40;
    // Skips the one-byte immediate operand so the next fetch is the following opcode.
    cpu.programCounter += 1;
    return 1;
}

}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(A9, 4124, KMRD::titles::family4124::loadImmediate)
KMRD_TITLE_VARIANT(A9, 4125, KMRD::titles::family4124::loadImmediate)
KMRD_TITLE_VARIANT(A9, 4126, KMRD::titles::family4124::loadImmediate)
KMRD_TITLE_VARIANT(A9, 4127, KMRD::titles::family4124::loadImmediate)
KMRD_TITLE_VARIANT(A9, 4128, KMRD::titles::family4124::loadImmediate)

namespace KMRD::titles {

namespace family4124 {
constexpr TitleVariantRow kVariants[] = {
    KMRD_VARIANT_ROW(A9, 4124), KMRD_VARIANT_ROW(A9, 4125), KMRD_VARIANT_ROW(A9, 4126),
    KMRD_VARIANT_ROW(A9, 4127), KMRD_VARIANT_ROW(A9, 4128),
};
// One row covering titles 4124 to 4128, each of which gets its hook from storeAddresses.
constexpr TitleAddressRow kAddresses[] = {{4124, 4128, storeAddresses}};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4124

extern const TitleFamily kTitleFamily4124 = {family4124::registerFamily, family4124::kAddresses};

}  // namespace KMRD::titles
