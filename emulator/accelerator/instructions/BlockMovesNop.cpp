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

// One byte: destination bank, then the latched source bank (two operand fetches, each byte charged
// its page's time); the source byte's page charged, the write free; two io. A = $FFFF after the
// decrement ends the move. The program word is loaded and stored once and the counter charged once, as
// the move runs once a byte.
template <int Step, unsigned Row>
[[gnu::always_inline]] inline void runBlockMove(KX1& k) {
    using Cpu = KX1_CPU65816<KX1Core>;
    using kx1operands::accessTimeAt;
    constexpr bool wide = kx1operands::kWideIndex<Row>;
    const uint32_t word = (uint32_t(k.pbr) << 16) | k.pc;
    const uint32_t destinationAt = word & 0xFFFFFF, sourceAt = (word + 1) & 0xFFFFFF;
    const uint8_t destination = Cpu::read8(k, uint8_t(destinationAt >> 16), uint16_t(destinationAt));
    const uint8_t source = Cpu::read8(k, uint8_t(sourceAt >> 16), uint16_t(sourceAt));
    k.dbr = destination;
    k.openBus = source;
    const uint16_t from = wide ? k.x : uint8_t(k.x), to = wide ? k.y : uint8_t(k.y);
    k.cycles += accessTimeAt(k, destinationAt) + accessTimeAt(k, sourceAt) +
                k.pages.accessTime[pageIndex(source, from)] + 2 * int32_t(k.io);
    Cpu::write8(k, destination, to, Cpu::read8(k, source, from));
    k.x = stepIndex<wide>(k.x, Step);
    k.y = stepIndex<wide>(k.y, Step);
    const uint32_t after = word + 2;
    setProgramWord(k, --k.a != 0xFFFF ? (after & 0xFFFF0000) | uint16_t(after - 3) : after);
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
