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

inline void store(CPU& cpu, Source source, uint32_t address24) {
    const bool narrow = (source == Source::X || source == Source::Y) ? cpu.indexIs8() : cpu.accumulatorIs8();
    const uint16_t value = source == Source::A ? cpu.a : source == Source::X ? cpu.x : source == Source::Y ? cpu.y : 0;
    if (narrow)
        addressing::writeData8(cpu, address24, uint8_t(value));
    else
        addressing::writeData16(cpu, address24, value);
}

}  // namespace

void CPU65816<System>::storeA(uint32_t address24) { store(*this, Source::A, address24); }

// Direct and direct indexed: no latch. STY d,x charges its penalty with the operand fetch.
void CPU65816<System>::do85() { store(*this, Source::A, addressing::direct(*this, Latch::No)); }
void CPU65816<System>::do86() { store(*this, Source::X, addressing::direct(*this, Latch::No)); }
void CPU65816<System>::do84() { store(*this, Source::Y, addressing::direct(*this, Latch::No)); }
void CPU65816<System>::do64() { store(*this, Source::Zero, addressing::direct(*this, Latch::No)); }
void CPU65816<System>::do95() {
    store(*this, Source::A, addressing::directIndexed(*this, x, Latch::No, PenaltyOrder::AfterOperand));
}
void CPU65816<System>::do96() {
    store(*this, Source::X, addressing::directIndexed(*this, y, Latch::No, PenaltyOrder::AfterOperand));
}
void CPU65816<System>::do74() {
    store(*this, Source::Zero, addressing::directIndexed(*this, x, Latch::No, PenaltyOrder::AfterOperand));
}
void CPU65816<System>::do94() {
    store(*this, Source::Y, addressing::directIndexed(*this, x, Latch::No, PenaltyOrder::BeforeOperand));
}

// Absolute: STA, STX and STY latch the operand's high byte, STZ does not.
void CPU65816<System>::do8D() { store(*this, Source::A, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::do8E() { store(*this, Source::X, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::do8C() { store(*this, Source::Y, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::do9C() { store(*this, Source::Zero, addressing::absolute(*this, Latch::No)); }

// Absolute indexed and long: no latch.
void CPU65816<System>::do9D() { store(*this, Source::A, addressing::absoluteIndexed(*this, x, Latch::No)); }
void CPU65816<System>::do99() { store(*this, Source::A, addressing::absoluteIndexed(*this, y, Latch::No)); }
void CPU65816<System>::do9E() { store(*this, Source::Zero, addressing::absoluteIndexed(*this, x, Latch::No)); }
void CPU65816<System>::do8F() { store(*this, Source::A, addressing::absoluteLong(*this, Latch::No)); }
void CPU65816<System>::do9F() { store(*this, Source::A, addressing::absoluteLongIndexed(*this, x, Latch::No)); }

// Indirect: d stays in the open-bus byte (the pointer is not latched), except STA [d],y, which
// latches the pointer's bank byte. STA (d) and STA [d] charge the direct-page penalty last.
void CPU65816<System>::do92() {
    store(*this, Source::A, addressing::directIndirectPenaltyLast(*this, Latch::Yes, Latch::No));
}
void CPU65816<System>::do81() {
    storeA(addressing::directIndexedIndirect(*this, Latch::Yes, Latch::No));
}
void CPU65816<System>::do91() {
    store(*this, Source::A, addressing::directIndirectIndexed(*this, Latch::Yes, Latch::No));
}
void CPU65816<System>::do87() {
    store(*this, Source::A, addressing::directIndirectLongPenaltyLast(*this, Latch::Yes, Latch::No));
}
void CPU65816<System>::do97() {
    store(*this, Source::A, addressing::directIndirectLongIndexed(*this, Latch::Yes, Latch::Yes));
}

// Stack relative.
void CPU65816<System>::do83() { storeA(addressing::stackRelative(*this, Latch::No)); }
void CPU65816<System>::do93() { storeA(addressing::stackRelativeIndirectIndexed(*this, Latch::No)); }

}  // namespace KMRD
