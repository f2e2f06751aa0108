// LDA, LDX and LDY: the 25 default load handlers and loadX. Every handler carries its mode and the
// host-page fast path of its reads in line (Addressing.h); special pages go through the page kind's
// read, so a load of an I/O register has exactly the effect of the bus read.

#include "emulator/cpu/Addressing.h"
#include "emulator/cpu/AluOperands.h"

namespace KMRD {

namespace {

using addressing::Latch;
using addressing::PenaltyOrder;

enum class Target : uint8_t { A, X, Y };

// The target is a template argument so each handler compiles to straight-line code.
#define KMRD_HOT [[gnu::always_inline]] inline

template <Target T>
KMRD_HOT bool is8(const CPU& cpu) {
    return T == Target::A ? cpu.accumulatorIs8() : cpu.indexIs8();
}

template <Target T>
KMRD_HOT uint16_t& registerOf(CPU& cpu) {
    return T == Target::A ? cpu.a : T == Target::X ? cpu.x : cpu.y;
}

// The load's result: the low byte only at 8-bit width, N and Z from it, P marked stale.
template <Target T>
KMRD_HOT void set8(CPU& cpu, uint8_t value) {
    uint16_t& r = registerOf<T>(cpu);
    r = uint16_t((r & 0xFF00) | value);
    cpu.flagN = value >> 7;
    cpu.flagZ = value == 0;
    cpu.pStale = 1;
}

template <Target T>
KMRD_HOT void set16(CPU& cpu, uint16_t value) {
    registerOf<T>(cpu) = value;
    cpu.flagN = uint8_t(value >> 15);
    cpu.flagZ = value == 0;
    cpu.pStale = 1;
}

// Immediate: the width decides the operand length; only the 16-bit PC advances.
template <Target T>
KMRD_HOT void loadImmediate(CPU& cpu) {
    if (is8<T>(cpu))
        set8<T>(cpu, alu::immediate8(cpu));
    else
        set16<T>(cpu, alu::immediate16(cpu));
}

template <Target T>
KMRD_HOT void loadFrom(CPU& cpu, uint32_t address24) {
    if (is8<T>(cpu))
        set8<T>(cpu, addressing::readData8(cpu, address24));
    else
        set16<T>(cpu, addressing::readData16(cpu, address24));
}

#undef KMRD_HOT

}  // namespace

void CPU65816<System>::loadX(uint16_t source) {
    if (indexIs8())
        set8<Target::X>(*this, uint8_t(source));
    else
        set16<Target::X>(*this, source);
}

// Immediate
void CPU65816<System>::doA9() { loadImmediate<Target::A>(*this); }
void CPU65816<System>::doA2() { loadImmediate<Target::X>(*this); }
void CPU65816<System>::doA0() { loadImmediate<Target::Y>(*this); }

// Direct
void CPU65816<System>::doA5() { loadFrom<Target::A>(*this, addressing::direct(*this, Latch::Yes)); }
void CPU65816<System>::doA6() { loadFrom<Target::X>(*this, addressing::direct(*this, Latch::Yes)); }
void CPU65816<System>::doA4() { loadFrom<Target::Y>(*this, addressing::direct(*this, Latch::Yes)); }

// Direct indexed
void CPU65816<System>::doB5() {
    loadFrom<Target::A>(*this, addressing::directIndexed(*this, x, Latch::Yes, PenaltyOrder::BeforeOperand));
}
void CPU65816<System>::doB4() {
    loadFrom<Target::Y>(*this, addressing::directIndexed(*this, x, Latch::Yes, PenaltyOrder::BeforeOperand));
}
void CPU65816<System>::doB6() {
    loadFrom<Target::X>(*this, addressing::directIndexed(*this, y, Latch::Yes, PenaltyOrder::BeforeOperand));
}

// Absolute
void CPU65816<System>::loadAAbsolute() { loadFrom<Target::A>(*this, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::doAD() { loadAAbsolute(); }
void CPU65816<System>::doAE() { loadFrom<Target::X>(*this, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::doAC() { loadFrom<Target::Y>(*this, addressing::absolute(*this, Latch::Yes)); }

// Absolute indexed
void CPU65816<System>::doBD() { loadFrom<Target::A>(*this, addressing::absoluteIndexed(*this, x, Latch::Yes)); }
void CPU65816<System>::doB9() { loadFrom<Target::A>(*this, addressing::absoluteIndexed(*this, y, Latch::Yes)); }
void CPU65816<System>::doBE() { loadFrom<Target::X>(*this, addressing::absoluteIndexed(*this, y, Latch::Yes)); }
void CPU65816<System>::doBC() { loadFrom<Target::Y>(*this, addressing::absoluteIndexed(*this, x, Latch::Yes)); }

// Absolute long
void CPU65816<System>::doAF() { loadFrom<Target::A>(*this, addressing::absoluteLong(*this, Latch::Yes)); }
void CPU65816<System>::doBF() { loadFrom<Target::A>(*this, addressing::absoluteLongIndexed(*this, x, Latch::Yes)); }

// Indirect. LDA (d) keeps d in the open-bus byte; LDA [d],y latches only the pointer's bank byte.
void CPU65816<System>::doB2() { loadFrom<Target::A>(*this, addressing::directIndirect(*this, Latch::Yes, Latch::No)); }
void CPU65816<System>::doB1() {
    loadFrom<Target::A>(*this, addressing::directIndirectIndexed(*this, Latch::Yes, Latch::Yes));
}
void CPU65816<System>::doA1() {
    loadFrom<Target::A>(*this, addressing::directIndexedIndirect(*this, Latch::Yes, Latch::Yes));
}
void CPU65816<System>::doA7() {
    loadFrom<Target::A>(*this, addressing::directIndirectLong(*this, Latch::Yes, Latch::Yes));
}
void CPU65816<System>::doB7() {
    loadFrom<Target::A>(*this, addressing::directIndirectLongIndexed(*this, Latch::No, Latch::Yes));
}

// Stack relative
void CPU65816<System>::doA3() { loadFrom<Target::A>(*this, addressing::stackRelative(*this, Latch::Yes)); }
void CPU65816<System>::doB3() {
    loadFrom<Target::A>(*this, addressing::stackRelativeIndirectIndexed(*this, Latch::Yes));
}

}  // namespace KMRD
