// Family 4327 (titles 4327, 4328, 4388, and the AND # of 4391-4393; triggers in the 23-bit form): one
// body per opcode, the titles differ in their hook addresses only. File-local names live in the
// family's namespace: the sources of kmrd_titles share compile batches.
#include "emulator/titles/families/Family4327.h"

#include <array>

#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4327 {

// The address of the reset SEI; at that SEI both the flash countdown and the strength return to 0.
constexpr uint32_t kResetSei = 0x008000;
constexpr uint32_t kArmFlash = 0x289AF7;  // STY abs
constexpr uint32_t kColourByXAbsolute = 0x13FBD7;
constexpr uint32_t kColourByXLong = 0x27B20E;
// The STY at kArmFlash sets strength 7 and countdown 6. The tick SEI lowers the countdown by one
// per pass down to 0, and strength is not lowered.
constexpr int32_t kArmedStrength = 7, kArmedCountdown = 6;
constexpr int16_t kFirstStoreLine = 17, kLastStoreLine = 127;
// A zero byte at D + 0x33 lets ColourOnDirectPage replace A before the colour store.
constexpr uint16_t kColourGate = 0x33;  // direct page

// The colours the game's tables hold for X = 0-3.
constexpr std::array<uint16_t, 4> kAbsoluteColours = {0x5607, 0x4A09, 0x39CE, 0x2537};
constexpr std::array<uint16_t, 4> kLongColours = {0x45EB, 0x45CD, 0x39CE, 0x2D39};

// The load done in place of the game's: A set, PC over the operand bytes.
int loadColourByX(CPU& cpu, const std::array<uint16_t, 4>& colours, uint32_t operandBytes) {
    // For X of 4 or more the hook returns 0, so the caller runs the game's own load.
    if (cpu.x >= colours.size()) return 0;
    cpu.a = colours[cpu.x];
    // Skips 2 operand bytes for the absolute,X load and 3 for the long,X load. Returning 1 makes
    // the caller skip the default body.
    cpu.programCounter += operandBytes;
    return 1;
}

// No trigger: the default.
template <unsigned Title>
KMRD_VARIANT_BODY andImmediate(CPU& cpu) {
    // Titles 4391-4393 register only this opcode, so for them the family changes nothing.
    defaultBody<0x29>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadImmediate(CPU& cpu) {
    defaultBody<0xA9>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY setInterruptDisable(CPU& cpu) {
    TitleHookState& hooks = cpu.system().titleHooks;
    if (at23(cpu, kResetSei)) {
        hookStore(hooks.t4327_flashCountdown, 0);
        hookStore(hooks.t4327_flashStrength, 0);
    } else if (at23(cpu, addr4327_countdownTick)) {
        const int32_t left = hookLoad(hooks.t4327_flashCountdown);
        // For example, 6 counts down through 5, 4 and so on to 0, then stays at 0.
        hookStore(hooks.t4327_flashCountdown, left > 0 ? left - 1 : 0);
    }
    defaultBody<0x78>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY storeYAbsolute(CPU& cpu) {
    if (at23(cpu, kArmFlash)) {
        TitleHookState& hooks = cpu.system().titleHooks;
        hookStore(hooks.t4327_flashStrength, kArmedStrength);
        hookStore(hooks.t4327_flashCountdown, kArmedCountdown);
    }
    defaultBody<0x8C>(cpu);
}

// Outside lines 17-127 PC goes back onto the opcode: the step fetches and runs the store again, each
// time charging only the opcode fetch, until the raster is inside the band.
template <unsigned Title>
KMRD_VARIANT_BODY storeAbsolute(CPU& cpu) {
    if (at23(cpu, addr4327_lineWaitStore)) {
        const int16_t line = cpu.system().currentLine;
        if (line < kFirstStoreLine || line > kLastStoreLine) {
            // Only the low 16 bits step back, and the bank byte is kept. Returning skips the
            // default, so no store happens on this pass.
            cpu.programCounter = (cpu.programCounter & 0xFFFF0000u) | uint16_t(cpu.programCounter - 1);
            return;
        }
    } else if (at23(cpu, addr4327_colourStore)) {
        // This runs before the store, so the A it may set is what the STA writes.
        n4327_ColourOnDirectPage(cpu);
    }
    defaultBody<0x8D>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadAbsoluteX(CPU& cpu) {
    // The default runs unless the hook loaded A itself.
    if (at23(cpu, kColourByXAbsolute) && n4327_ColourByXAbsolute(cpu)) return;
    defaultBody<0xBD>(cpu);
}

template <unsigned Title>
KMRD_VARIANT_BODY loadLongX(CPU& cpu) {
    if (at23(cpu, kColourByXLong) && n4327_ColourByXLong(cpu)) return;
    defaultBody<0xBF>(cpu);
}

void storeAddresses(uint16_t title) {
    // 4327 and 4388 share the tick address; the other two addresses differ for each of the three
    // titles.
    addr4327_countdownTick = title == 4328 ? 0x0082D5 : 0x0082D8;
    addr4327_lineWaitStore = title == 4328 ? 0x008AE0 : title == 4388 ? 0x008AE5 : 0x008AE3;
    addr4327_colourStore = title == 4328 ? 0x14D0D0 : title == 4388 ? 0x14D0E3 : 0x14D0E0;
}

}  // namespace family4327

int n4327_ColourOnDirectPage(CPU& cpu) {
    using namespace family4327;
    // With the gate byte zero, A becomes 0x5A17 when X's low byte is 2 and 0x18D2 otherwise. A
    // nonzero gate leaves A as it is.
    if (cpu.system().read8(0, uint16_t(cpu.d + kColourGate)) == 0) cpu.a = (cpu.x & 0xFF) == 2 ? 0x5A17 : 0x18D2;
    return 0;
}

// The absolute,X form: two operand bytes follow the opcode.
int n4327_ColourByXAbsolute(CPU& cpu) { return family4327::loadColourByX(cpu, family4327::kAbsoluteColours, 2); }

// The long,X form: three operand bytes follow the opcode.
int n4327_ColourByXLong(CPU& cpu) { return family4327::loadColourByX(cpu, family4327::kLongColours, 3); }

}  // namespace KMRD::titles

// Defines the seven opcodes of the three full titles; these are the same seven as in
// KMRD_FAMILY4327_ROWS.
#define KMRD_FAMILY4327_VARIANTS(title)                                          \
    KMRD_TITLE_VARIANT(29, title, KMRD::titles::family4327::andImmediate)        \
    KMRD_TITLE_VARIANT(78, title, KMRD::titles::family4327::setInterruptDisable) \
    KMRD_TITLE_VARIANT(8C, title, KMRD::titles::family4327::storeYAbsolute)      \
    KMRD_TITLE_VARIANT(8D, title, KMRD::titles::family4327::storeAbsolute)       \
    KMRD_TITLE_VARIANT(A9, title, KMRD::titles::family4327::loadImmediate)       \
    KMRD_TITLE_VARIANT(BD, title, KMRD::titles::family4327::loadAbsoluteX)       \
    KMRD_TITLE_VARIANT(BF, title, KMRD::titles::family4327::loadLongX)
KMRD_FAMILY4327_VARIANTS(4327)
KMRD_FAMILY4327_VARIANTS(4328)
KMRD_FAMILY4327_VARIANTS(4388)
#undef KMRD_FAMILY4327_VARIANTS
KMRD_TITLE_VARIANT(29, 4391, KMRD::titles::family4327::andImmediate)
KMRD_TITLE_VARIANT(29, 4392, KMRD::titles::family4327::andImmediate)
KMRD_TITLE_VARIANT(29, 4393, KMRD::titles::family4327::andImmediate)

#define KMRD_FAMILY4327_ROWS(title)                                                                   \
    KMRD_VARIANT_ROW(29, title), KMRD_VARIANT_ROW(78, title), KMRD_VARIANT_ROW(8C, title),            \
        KMRD_VARIANT_ROW(8D, title), KMRD_VARIANT_ROW(A9, title), KMRD_VARIANT_ROW(BD, title),        \
        KMRD_VARIANT_ROW(BF, title)

namespace KMRD::titles {

namespace family4327 {
// The full titles get seven rows each, and 4391-4393 get one AND # row each.
constexpr TitleVariantRow kVariants[] = {KMRD_FAMILY4327_ROWS(4327), KMRD_FAMILY4327_ROWS(4328),
                                         KMRD_FAMILY4327_ROWS(4388), KMRD_VARIANT_ROW(29, 4391),
                                         KMRD_VARIANT_ROW(29, 4392), KMRD_VARIANT_ROW(29, 4393)};
// 4391-4393 have no address row, because andImmediate reads no hook address.
constexpr TitleAddressRow kAddresses[] = {{4327, 4328, storeAddresses}, {4388, 4388, storeAddresses}};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4327

// Pairs the variant registration with the address table of 4327, 4328 and 4388.
extern const TitleFamily kTitleFamily4327 = {family4327::registerFamily, family4327::kAddresses};

}  // namespace KMRD::titles

#undef KMRD_FAMILY4327_ROWS
