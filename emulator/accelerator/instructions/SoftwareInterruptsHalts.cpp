// Software interrupts and halts: BRK, COP, RTI, WAI, STP and WDM, and the BRK traps of titles 4255
// and 4256 (their 16-bit row only).

#include "emulator/accelerator/KX1Instructions.h"
#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

using Cpu = KX1_CPU65816<KX1Core>;

struct SoftwareVectors {
    uint16_t native;
    uint16_t emulation;
};
constexpr SoftwareVectors kBrkVectors{0xFFE6, 0xFFFE};
constexpr SoftwareVectors kCopVectors{0xFFE4, 0xFFF4};

// The signature byte is skipped unread. Emulation mode pushes the signature byte's own address, one
// less than the native return address.
template <SoftwareVectors V>
[[gnu::always_inline]] inline void enterSoftwareInterrupt(KX1& k) {
    const uint16_t signature = k.pc;
    if (k.flagE)
        Cpu::enterVector(k, signature, V.emulation);
    else
        Cpu::enterVector(k, uint16_t(signature + 1), V.native);
}

// WAI and STP step the program word back over themselves, so every step runs them again.
inline void repeatInstruction(KX1& k) { setProgramWord(k, ((uint32_t(k.pbr) << 16) | k.pc) - 1); }

// ---- the BRK traps: a BRK the title's code carries in place of an instruction runs that instruction
// on the bytes after it, then the title's action.

constexpr int32_t kFlashPauseShort = 20, kFlashPauseLong = 50;

void holdFlashFilter(int32_t frames) {
    if (KX1::s_flashFilterCountdownHook != nullptr) KX1::s_flashFilterCountdownHook(frames);
}

void applyTitlePalette(KX1& k) { k.swapTitlePalette(0); }
void restoreTitlePalette(KX1& k) { k.swapTitlePalette(1); }
void holdFlashFilterLong(KX1&) { holdFlashFilter(kFlashPauseLong); }
// Only the stores of the two flash-screen colour words pause the filters.
void holdFlashFilterOnFlashColours(KX1& k) {
    if (k.y == 0 && (k.a == 0x0182 || k.a == 0x01B4)) holdFlashFilter(kFlashPauseShort);
}

struct BrkTrap {
    uint32_t brkAddress;  // the whole 16-bit pbr above the 16-bit address
    void (*instruction)(KX1&);
    void (*action)(KX1&);
};

// clang-format off
constexpr BrkTrap kBrkTraps[] = {
    {0xD5101C, &Cpu::doA4<1>, &applyTitlePalette},              // LDY dp
    {0xD510C5, &Cpu::do20<1>, &restoreTitlePalette},            // JSR abs
    {0x00A901, &Cpu::do99<1>, &holdFlashFilterOnFlashColours},  // STA abs,Y
    {0xD19F7A, &Cpu::doA4<1>, &holdFlashFilterLong},            // LDY dp
    {0xCF6378, &Cpu::doA9<1>, &holdFlashFilterLong},            // LDA #
};
// clang-format on

bool titleHasBrkTraps() {
    const uint16_t title = System::s_load.titleNumber;
    return title == 4255 || title == 4256;
}

// True when a trap ran in place of the BRK.
bool runBrkTrap(KX1& k) {
    if (!titleHasBrkTraps()) return false;
    const uint32_t brkAddress = ((uint32_t(k.pbr) << 16) | k.pc) - 1;
    for (const BrkTrap& trap : kBrkTraps) {
        if (trap.brkAddress != brkAddress) continue;
        trap.instruction(k);
        trap.action(k);
        return true;
    }
    return false;
}

}  // namespace

template <unsigned Row>
void KX1_CPU65816<KX1Core>::do00(KX1& kx1) {
    if constexpr (Row == 1) {
        if (runBrkTrap(kx1)) [[unlikely]]
            return;
    }
    enterSoftwareInterrupt<kBrkVectors>(kx1);
}
KMRD_KX1_ROWS(00)

template <unsigned Row>
void KX1_CPU65816<KX1Core>::do02(KX1& kx1) {
    enterSoftwareInterrupt<kCopVectors>(kx1);
}
KMRD_KX1_ROWS(02)

// RTI: P first, as PLP pulls it; the word stepped back so a fetch that carried is undone; PBR only in
// native mode.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::do40(KX1& kx1) {
    pullStatus(kx1);
    repeatInstruction(kx1);
    kx1.pc = pull16(kx1);
    if (!kx1.flagE) {
        kx1.pbr = pull8(kx1);
    }
    kx1.cycles += 2 * int32_t(kx1.io);
}
KMRD_KX1_ROWS(40)

// WAI: held on itself until an interrupt request ends the wait (KX1::requestInterrupt).
template <unsigned Row>
void KX1_CPU65816<KX1Core>::doCB(KX1& kx1) {
    kx1.waiting = 1;
    repeatInstruction(kx1);
}
KMRD_KX1_ROWS(CB)

// STP: held on itself until a reset; interrupt entries still return to it.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::doDB(KX1& kx1) {
    repeatInstruction(kx1);
}
KMRD_KX1_ROWS(DB)

// WDM: one byte long here; the byte after it is the next opcode.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::do42(KX1& kx1) {
    kx1.cycles += int32_t(kx1.io);
}
KMRD_KX1_ROWS(42)

}  // namespace KMRD
