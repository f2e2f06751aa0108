// Family 4667 (titles 4667 and 4674, one body): the game instructions that the ROM patches replace by
// BRK are carried out here, with the end-of-game call-out, the jump past a routine when Y is 0 and the
// clamp of a direct-page counter. A BRK elsewhere, or in a mirror bank, is the console's.
// File-local names live in the family's namespace: the sources of kmrd_titles share compile batches.

#include "emulator/titles/HostCallOut.h"
#include "emulator/titles/TitleFamily.h"

namespace KMRD::titles {

namespace family4667 {

constexpr uint32_t kSkipTarget = 0x1FDBCE;

// The counter at D + the replaced instruction's operand is kept within -15..15 before the game
// steps it. The clamp corrects the game's data, it is no access of the game's: the bus write's time
// is taken back, so the instruction costs what the game's own costs.
void clampDirectCounter(CPU& cpu) {
    System& sys = cpu.system();
    const uint8_t operand = sys.read8(uint8_t(cpu.programCounter >> 16), uint16_t(cpu.programCounter));
    const uint16_t address = uint16_t(cpu.d + operand);
    const int8_t value = int8_t(sys.read8(0x00, address));
    if (value > -16 && value <= 15) return;
    const int32_t cycles = cpu.cycles;
    sys.write8(0x00, address, value <= -16 ? 0xF1 : 0x0F);
    cpu.cycles = cycles;
}

void endGameThenRep(CPU& cpu) {
    callHostCallOut(cpu.system());
    defaultBody<0xC2>(cpu);
}
void endGameThenLoad(CPU& cpu) {
    callHostCallOut(cpu.system());
    cpu.loadAAbsolute();
}
// PHY; with Y = 0 the routine after it is skipped.
void pushYOrSkip(CPU& cpu) {
    defaultBody<0x5A>(cpu);
    if (cpu.y == 0) cpu.programCounter = kSkipTarget;
}
void clampThenIncrement(CPU& cpu) {
    clampDirectCounter(cpu);
    defaultBody<0xE6>(cpu);
}
void clampThenDecrement(CPU& cpu) {
    clampDirectCounter(cpu);
    defaultBody<0xC6>(cpu);
}

// The BRK's own address (24-bit form) and what the game's instruction there becomes.
struct ReplacedInstruction {
    uint32_t address;
    void (*run)(CPU& cpu);
};

constexpr ReplacedInstruction kReplaced[] = {
    {0x07D226, endGameThenRep},     {0x079FD5, endGameThenLoad},    {0x1FDBBC, pushYOrSkip},
    {0x03E6BA, clampThenIncrement}, {0x03E6CC, clampThenIncrement}, {0x03E6C3, clampThenDecrement},
    {0x03E6D5, clampThenDecrement},
};

template <unsigned Title>
KMRD_VARIANT_BODY breakpoint(CPU& cpu) {
    if (const ReplacedInstruction* replaced = rowAt24(cpu, kReplaced))
        replaced->run(cpu);
    else
        defaultBody<0x00>(cpu);
}

}  // namespace family4667
}  // namespace KMRD::titles

KMRD_TITLE_VARIANT(00, 4667, KMRD::titles::family4667::breakpoint)
KMRD_TITLE_VARIANT(00, 4674, KMRD::titles::family4667::breakpoint)

namespace KMRD::titles {

namespace family4667 {
constexpr TitleVariantRow kVariants[] = {KMRD_VARIANT_ROW(00, 4667), KMRD_VARIANT_ROW(00, 4674)};
void registerFamily() { registerVariants(kVariants); }
}  // namespace family4667

extern const TitleFamily kTitleFamily4667 = {family4667::registerFamily, {}};

}  // namespace KMRD::titles
