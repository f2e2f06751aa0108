// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4206.h"

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

// Reads the three bytes at the pointer variable as a little-endian 24-bit value; the mask keeps
// the offset inside the first $2000 bytes of work RAM. Example for title 4207: bytes $00 $1A $00
// at $0080 with Y = $85 give $1A00 + $85 = $1A85, the target, so the hold flag becomes 1.
int n4206_FlagOnRamPointer(CPU& cpu) {
    const uint8_t* pointer = cpu.system().workRam + (addr4206_pointerVar & 0x1FFF);
    const uint32_t sum = uint32_t(pointer[0] | pointer[1] << 8 | pointer[2] << 16) + cpu.y;
    if (sum == addr4206_pointerTarget) hookStore(cpu.system().titleHooks.t4206_holdFlag, 1);
    return 0;
}

namespace family4206 {

// The CLC and JML variants both watch the same address, so whichever of the two opcodes the game
// runs there zeroes the code, the timer and the hold flag before the default executes.
void clearFlashState(CPU& cpu) {
    TitleHookState& hooks = cpu.system().titleHooks;
    hookStore(hooks.t4206_flashCode, 0);
    hookStore(hooks.t4206_flashTimer, 0);
    hookStore(hooks.t4206_holdFlag, 0);
}

template <unsigned Title>
KMRD_VARIANT_BODY clearCarry(CPU& cpu) {
    if (at24(cpu, addr4206_clearAll)) clearFlashState(cpu);
    defaultBody<0x18>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY jumpLong(CPU& cpu) {
    if (at24(cpu, addr4206_clearAll)) clearFlashState(cpu);
    defaultBody<0x5C>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    // Only bit 0 is cleared, so the game's code in bits 8 and up survives: $1201 becomes $1200.
    if (at24(cpu, addr4206_flashOff)) {
        int32_t& code = cpu.system().titleHooks.t4206_flashCode;
        hookStore(code, hookLoad(code) & ~1);
    }
    defaultBody<0xA9>(cpu);
}

// Bit 0 of the flash code: a flash is running; bits 8 and up: the game's code for it, from A.
template <unsigned Title>
KMRD_VARIANT_BODY resetStatusBits(CPU& cpu) {
    if (at24(cpu, addr4206_pointerCheck)) n4206_FlagOnRamPointer(cpu);
    // Example: A = $12 gives $12 x 256 + 1 = $1201, the running bit plus the game's code.
    if (at24(cpu, addr4206_flashOn)) hookStore(cpu.system().titleHooks.t4206_flashCode, int32_t(cpu.a) * 256 + 1);
    defaultBody<0xC2>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY returnFromSubroutine(CPU& cpu) {
    if (at24(cpu, addr4206_holdOff)) hookStore(cpu.system().titleHooks.t4206_holdFlag, 0);
    defaultBody<0x60>(cpu);
}

// Title 4207 has its own game addresses, while 4206 and 4208 share the others, and all three watch
// the pointer at $0080. The values sit in the header's inline variables, so every variant above
// reads whichever title was stored last.
void storeAddresses(uint16_t title) {
    const bool title4207 = title == 4207;
    addr4206_clearAll = title4207 ? 0x008143 : 0x008141;
    addr4206_flashOn = title4207 ? 0xC2E16B : 0xC2E216;
    addr4206_flashOff = title4207 ? 0xC2E77B : 0xC2E866;
    addr4206_pointerCheck = title4207 ? 0xC4B0A9 : 0xC4DE98;
    addr4206_holdOff = title4207 ? 0xC10503 : 0xC10300;
    addr4206_pointerVar = 0x0080;
    addr4206_pointerTarget = title4207 ? 0x1A85 : 0x1B8D;
}

}  // namespace family4206
}  // namespace KMRD::titles

// Each title gets the same five variants, one per opcode, and the rows below must list the same
// opcode and title pairs.
#define KMRD_FAMILY4206_VARIANTS(title)                                                 \
    KMRD_TITLE_VARIANT(18, title, KMRD::titles::family4206::clearCarry)                 \
    KMRD_TITLE_VARIANT(5C, title, KMRD::titles::family4206::jumpLong)                   \
    KMRD_TITLE_VARIANT(60, title, KMRD::titles::family4206::returnFromSubroutine)       \
    KMRD_TITLE_VARIANT(A9, title, KMRD::titles::family4206::loadImmediate)              \
    KMRD_TITLE_VARIANT(C2, title, KMRD::titles::family4206::resetStatusBits)
KMRD_FAMILY4206_VARIANTS(4206)
KMRD_FAMILY4206_VARIANTS(4207)
KMRD_FAMILY4206_VARIANTS(4208)
#undef KMRD_FAMILY4206_VARIANTS

namespace KMRD::titles {

namespace family4206 {
#define KMRD_FAMILY4206_ROWS(title)                                                                 \
    KMRD_VARIANT_ROW(18, title), KMRD_VARIANT_ROW(5C, title), KMRD_VARIANT_ROW(60, title),        \
        KMRD_VARIANT_ROW(A9, title), KMRD_VARIANT_ROW(C2, title)
constexpr TitleVariantRow kVariants[] = {KMRD_FAMILY4206_ROWS(4206), KMRD_FAMILY4206_ROWS(4207),
                                         KMRD_FAMILY4206_ROWS(4208)};
#undef KMRD_FAMILY4206_ROWS
// One row spans titles 4206 through 4208, and storeAddresses is given the title number.
constexpr TitleAddressRow kAddresses[] = {{4206, 4208, storeAddresses}};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4206

extern const TitleFamily kTitleFamily4206 = {family4206::registerFamily, family4206::kAddresses};

}  // namespace KMRD::titles
