// LDA, LDX and LDY: the 25 default load handlers and loadX. Every handler carries its mode and the
// host-page fast path of its reads in line (Addressing.h); special pages go through the page kind's
// read, so a load of an I/O register has exactly the effect of the bus read.

#include "emulator/cpu/Addressing.h"

namespace KMRD {

namespace {

using addressing::Latch;
using addressing::PenaltyOrder;

enum class Target : uint8_t { A, X, Y };

bool is8(const CPU& cpu, Target target) { return target == Target::A ? cpu.accumulatorIs8() : cpu.indexIs8(); }

uint16_t& registerOf(CPU& cpu, Target target) {
    return target == Target::A ? cpu.a : target == Target::X ? cpu.x : cpu.y;
}

// The load's result: the low byte only at 8-bit width, N and Z from it, P marked stale.
inline void set8(CPU& cpu, Target target, uint8_t value) {
    uint16_t& r = registerOf(cpu, target);
    r = uint16_t((r & 0xFF00) | value);
    cpu.flagN = value >> 7;
    cpu.flagZ = value == 0;
    cpu.pStale = 1;
}

inline void set16(CPU& cpu, Target target, uint16_t value) {
    registerOf(cpu, target) = value;
    cpu.flagN = uint8_t(value >> 15);
    cpu.flagZ = value == 0;
    cpu.pStale = 1;
}

// Immediate: the width decides the operand length; only the 16-bit PC advances.
inline void loadImmediate(CPU& cpu, Target target) {
    System& sys = cpu.system();
    const uint32_t pc = cpu.programCounter;
    if (is8(cpu, target)) {
        cpu.cycles += sys.accessTime(pc);
        const uint8_t value = sys.read8(uint8_t(pc >> 16), uint16_t(pc));
        cpu.programCounter = (pc & 0xFFFF0000u) | uint16_t(pc + 1);
        set8(cpu, target, value);
    } else {
        cpu.cycles += 2 * sys.accessTime(pc);
        const uint16_t value = sys.read16(pc);
        cpu.programCounter = (pc & 0xFFFF0000u) | uint16_t(pc + 2);
        set16(cpu, target, value);
    }
}

inline void loadFrom(CPU& cpu, Target target, uint32_t address24) {
    if (is8(cpu, target))
        set8(cpu, target, addressing::readData8(cpu, address24));
    else
        set16(cpu, target, addressing::readData16(cpu, address24));
}

}  // namespace

void CPU65816<System>::loadX(uint16_t source) {
    if (indexIs8())
        set8(*this, Target::X, uint8_t(source));
    else
        set16(*this, Target::X, source);
}

// Immediate
void CPU65816<System>::doA9() { loadImmediate(*this, Target::A); }
void CPU65816<System>::doA2() { loadImmediate(*this, Target::X); }
void CPU65816<System>::doA0() { loadImmediate(*this, Target::Y); }

// Direct
void CPU65816<System>::doA5() { loadFrom(*this, Target::A, addressing::direct(*this, Latch::Yes)); }
void CPU65816<System>::doA6() { loadFrom(*this, Target::X, addressing::direct(*this, Latch::Yes)); }
void CPU65816<System>::doA4() { loadFrom(*this, Target::Y, addressing::direct(*this, Latch::Yes)); }

// Direct indexed
void CPU65816<System>::doB5() {
    loadFrom(*this, Target::A, addressing::directIndexed(*this, x, Latch::Yes, PenaltyOrder::BeforeOperand));
}
void CPU65816<System>::doB4() {
    loadFrom(*this, Target::Y, addressing::directIndexed(*this, x, Latch::Yes, PenaltyOrder::BeforeOperand));
}
void CPU65816<System>::doB6() {
    loadFrom(*this, Target::X, addressing::directIndexed(*this, y, Latch::Yes, PenaltyOrder::BeforeOperand));
}

// Absolute
void CPU65816<System>::loadAAbsolute() { loadFrom(*this, Target::A, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::doAD() { loadAAbsolute(); }
void CPU65816<System>::doAE() { loadFrom(*this, Target::X, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::doAC() { loadFrom(*this, Target::Y, addressing::absolute(*this, Latch::Yes)); }

// Absolute indexed
void CPU65816<System>::doBD() { loadFrom(*this, Target::A, addressing::absoluteIndexed(*this, x, Latch::Yes)); }
void CPU65816<System>::doB9() { loadFrom(*this, Target::A, addressing::absoluteIndexed(*this, y, Latch::Yes)); }
void CPU65816<System>::doBE() { loadFrom(*this, Target::X, addressing::absoluteIndexed(*this, y, Latch::Yes)); }
void CPU65816<System>::doBC() { loadFrom(*this, Target::Y, addressing::absoluteIndexed(*this, x, Latch::Yes)); }

// Absolute long
void CPU65816<System>::doAF() { loadFrom(*this, Target::A, addressing::absoluteLong(*this, Latch::Yes)); }
void CPU65816<System>::doBF() { loadFrom(*this, Target::A, addressing::absoluteLongIndexed(*this, x, Latch::Yes)); }

// Indirect. LDA (d) keeps d in the open-bus byte; LDA [d],y latches only the pointer's bank byte.
void CPU65816<System>::doB2() { loadFrom(*this, Target::A, addressing::directIndirect(*this, Latch::Yes, Latch::No)); }
void CPU65816<System>::doB1() {
    loadFrom(*this, Target::A, addressing::directIndirectIndexed(*this, Latch::Yes, Latch::Yes));
}
void CPU65816<System>::doA1() {
    loadFrom(*this, Target::A, addressing::directIndexedIndirect(*this, Latch::Yes, Latch::Yes));
}
void CPU65816<System>::doA7() {
    loadFrom(*this, Target::A, addressing::directIndirectLong(*this, Latch::Yes, Latch::Yes));
}
void CPU65816<System>::doB7() {
    loadFrom(*this, Target::A, addressing::directIndirectLongIndexed(*this, Latch::No, Latch::Yes));
}

// Stack relative
void CPU65816<System>::doA3() { loadFrom(*this, Target::A, addressing::stackRelative(*this, Latch::Yes)); }
void CPU65816<System>::doB3() {
    loadFrom(*this, Target::A, addressing::stackRelativeIndirectIndexed(*this, Latch::Yes));
}

}  // namespace KMRD
