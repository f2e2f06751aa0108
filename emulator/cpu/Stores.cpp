// STA, STX, STY and STZ: the 24 default store handlers and storeA. The write is always the last
// thing a handler does and goes through the in-line bus write of System.h (host pages stored
// directly; special pages, the DMA-active rule and the battery-RAM write record as the bus makes
// them). No store reads its target or changes a flag.

#include "emulator/cpu/Addressing.h"

namespace KMRD {

namespace {

using addressing::Latch;
using addressing::PenaltyOrder;

enum class Source : uint8_t { A, X, Y, Zero };

// The source is a template argument so each handler compiles to straight-line code.
template <Source S>
[[gnu::always_inline]] inline void store(CPU& cpu, uint32_t address24) {
    const bool narrow = (S == Source::X || S == Source::Y) ? cpu.indexIs8() : cpu.accumulatorIs8();
    const uint16_t value = S == Source::A ? cpu.a : S == Source::X ? cpu.x : S == Source::Y ? cpu.y : 0;
    if (narrow)
        addressing::writeData8(cpu, address24, uint8_t(value));
    else
        addressing::writeData16(cpu, address24, value);
}

}  // namespace

void CPU65816<System>::storeA(uint32_t address24) { store<Source::A>(*this, address24); }

// Direct and direct indexed: no latch. STY d,x charges its penalty with the operand fetch.
void CPU65816<System>::do85() { store<Source::A>(*this, addressing::direct(*this, Latch::No)); }
void CPU65816<System>::do86() { store<Source::X>(*this, addressing::direct(*this, Latch::No)); }
void CPU65816<System>::do84() { store<Source::Y>(*this, addressing::direct(*this, Latch::No)); }
void CPU65816<System>::do64() { store<Source::Zero>(*this, addressing::direct(*this, Latch::No)); }
void CPU65816<System>::do95() {
    store<Source::A>(*this, addressing::directIndexed(*this, x, Latch::No, PenaltyOrder::AfterOperand));
}
void CPU65816<System>::do96() {
    store<Source::X>(*this, addressing::directIndexed(*this, y, Latch::No, PenaltyOrder::AfterOperand));
}
void CPU65816<System>::do74() {
    store<Source::Zero>(*this, addressing::directIndexed(*this, x, Latch::No, PenaltyOrder::AfterOperand));
}
void CPU65816<System>::do94() {
    store<Source::Y>(*this, addressing::directIndexed(*this, x, Latch::No, PenaltyOrder::BeforeOperand));
}

// Absolute: STA, STX and STY latch the operand's high byte, STZ does not.
void CPU65816<System>::do8D() { store<Source::A>(*this, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::do8E() { store<Source::X>(*this, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::do8C() { store<Source::Y>(*this, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::do9C() { store<Source::Zero>(*this, addressing::absolute(*this, Latch::No)); }

// Absolute indexed and long: no latch.
void CPU65816<System>::do9D() { store<Source::A>(*this, addressing::absoluteIndexed(*this, x, Latch::No)); }
void CPU65816<System>::do99() { store<Source::A>(*this, addressing::absoluteIndexed(*this, y, Latch::No)); }
void CPU65816<System>::do9E() { store<Source::Zero>(*this, addressing::absoluteIndexed(*this, x, Latch::No)); }
void CPU65816<System>::do8F() { store<Source::A>(*this, addressing::absoluteLong(*this, Latch::No)); }
void CPU65816<System>::do9F() { store<Source::A>(*this, addressing::absoluteLongIndexed(*this, x, Latch::No)); }

// Indirect: d stays in the open-bus byte (the pointer is not latched), except STA [d],y, which
// latches the pointer's bank byte. STA (d) and STA [d] charge the direct-page penalty last.
void CPU65816<System>::do92() {
    store<Source::A>(*this, addressing::directIndirectPenaltyLast(*this, Latch::Yes, Latch::No));
}
void CPU65816<System>::do81() {
    storeA(addressing::directIndexedIndirect(*this, Latch::Yes, Latch::No));
}
void CPU65816<System>::do91() {
    store<Source::A>(*this, addressing::directIndirectIndexed(*this, Latch::Yes, Latch::No));
}
void CPU65816<System>::do87() {
    store<Source::A>(*this, addressing::directIndirectLongPenaltyLast(*this, Latch::Yes, Latch::No));
}
void CPU65816<System>::do97() {
    store<Source::A>(*this, addressing::directIndirectLongIndexed(*this, Latch::Yes, Latch::Yes));
}

// Stack relative.
void CPU65816<System>::do83() { storeA(addressing::stackRelative(*this, Latch::No)); }
void CPU65816<System>::do93() { storeA(addressing::stackRelativeIndirectIndexed(*this, Latch::No)); }

}  // namespace KMRD
