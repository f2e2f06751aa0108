// Block moves and NOP. MVN and MVP move one byte per execution and step pc back over themselves
// until A runs out, so between two bytes the accelerator is at an ordinary instruction boundary (the
// run loops may return to the main CPU, an interrupt pushes the move's own address). X, Y, A, DBR and
// pc carry the move's progress.

#include "emulator/accelerator/KX1Instructions.h"
#include "emulator/accelerator/KX1Operands.h"

namespace KMRD {

namespace {

using kx1operands::Latch;

// The 8-bit index rows address with, and step, the low bytes of X and Y alone.
template <bool WideIndex>
[[gnu::always_inline]] inline uint16_t stepIndex(uint16_t index, int step) {
    if constexpr (WideIndex) return uint16_t(index + step);
    return uint16_t((index & 0xFF00) | uint8_t(index + step));
}

// One byte: destination bank, then the latched source bank; the source byte's page charged, the
// write free; two io. A = $FFFF after the decrement ends the move.
template <int Step, unsigned Row>
[[gnu::always_inline]] inline void runBlockMove(KX1& k) {
    using Cpu = KX1_CPU65816<KX1Core>;
    constexpr bool wide = kx1operands::kWideIndex<Row>;
    k.dbr = kx1operands::fetch8<Latch::No>(k);
    const uint8_t source = kx1operands::fetch8<Latch::Yes>(k);
    const uint16_t from = wide ? k.x : uint8_t(k.x), to = wide ? k.y : uint8_t(k.y);
    k.cycles += k.pages.accessTime[pageIndex(source, from)];
    Cpu::write8(k, k.dbr, to, Cpu::read8(k, source, from));
    k.x = stepIndex<wide>(k.x, Step);
    k.y = stepIndex<wide>(k.y, Step);
    k.cycles += 2 * int32_t(k.io);
    if (--k.a != 0xFFFF) k.pc = uint16_t(k.pc - 3);
}

}  // namespace

// MVP: downwards.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::do44(KX1& kx1) {
    runBlockMove<-1, Row>(kx1);
}
KMRD_KX1_ROWS(44)

// MVN: upwards.
template <unsigned Row>
void KX1_CPU65816<KX1Core>::do54(KX1& kx1) {
    runBlockMove<+1, Row>(kx1);
}
KMRD_KX1_ROWS(54)

template <unsigned Row>
void KX1_CPU65816<KX1Core>::doEA(KX1& kx1) {
    kx1.cycles += int32_t(kx1.io);
}
KMRD_KX1_ROWS(EA)

}  // namespace KMRD
