// ADC and SBC: the 30 default handlers and adc8, adc16, sbc8, sbc16. The handlers carry the
// arithmetic in line (the same inline functions the four members wrap), so every form gives the
// members' results. The D flag is tested only after every charge is made: decimal mode costs
// nothing extra. The digit rules are AddSubtractRules.h, shared with the accelerator.

#include "emulator/cpu/AddSubtractRules.h"
#include "emulator/cpu/AluOperands.h"

namespace KMRD {

namespace {

using addressing::Latch;
using addressing::PenaltyOrder;

// Masks r to the width before the flags are taken, so a binary carry or decimal spill above it
// reaches neither N nor Z: topBit 7 gives mask (2 << 7) - 1 = $FF. For example, $FF + $01 with C
// clear gives r = $100 and carry 1; cut to 0 it sets Z, clears N, and V stays 0 because $FF and
// $01 differ in sign.
inline void setAddFlags(CPU& cpu, uint32_t a, uint32_t m, uint32_t r, uint32_t carry, int topBit) {
    const uint32_t mask = (2u << topBit) - 1;
    r &= mask;
    cpu.flagC = uint8_t(carry);
    cpu.flagV = addsubtract::addOverflow(a, m, r, topBit);
    cpu.flagN = uint8_t(r >> topBit);
    cpu.flagZ = r == 0;
    cpu.pStale = 1;
}

// Same cut as for an add; carry here is the "no borrow" out, and V uses the subtract rule on a, m
// and the cut result.
inline void setSubtractFlags(CPU& cpu, uint32_t a, uint32_t m, uint32_t r, uint32_t carry, int topBit) {
    const uint32_t mask = (2u << topBit) - 1;
    r &= mask;
    cpu.flagC = uint8_t(carry);
    cpu.flagV = addsubtract::subtractOverflow(a, m, r, topBit);
    cpu.flagN = uint8_t(r >> topBit);
    cpu.flagZ = r == 0;
    cpu.pStale = 1;
}

// The carry goes in from C and comes back through the same variable. Only A's low byte is
// replaced, so B keeps its value. Decimal example: $09 + $01 with C clear gives a low digit of 10,
// which becomes 0 with a carry, so r = $10 and the carry out is 0.
inline void add8(CPU& cpu, uint32_t a, uint32_t m) {
    uint32_t carry = cpu.flagC;
    const uint32_t r = addsubtract::addWithCarry<8>(a, m, carry, cpu.flagD);
    cpu.a = uint16_t((cpu.a & 0xFF00) | (r & 0xFF));
    setAddFlags(cpu, a, m, r, carry, 7);
}

// uint16_t(r) drops bit 16, which was already moved into carry by the add.
inline void add16(CPU& cpu, uint32_t a, uint32_t m) {
    uint32_t carry = cpu.flagC;
    const uint32_t r = addsubtract::addWithCarry<16>(a, m, carry, cpu.flagD);
    cpu.a = uint16_t(r);
    setAddFlags(cpu, a, m, r, carry, 15);
}

// Binary example: $00 - $01 with C set is $00 + $FE + 1 = $FF, with carry 0 (a borrow); N is set
// and Z is clear.
inline void subtract8(CPU& cpu, uint32_t a, uint32_t m) {
    uint32_t carry = cpu.flagC;
    const uint32_t r = addsubtract::subtractWithBorrow<8>(a, m, carry, cpu.flagD);
    cpu.a = uint16_t((cpu.a & 0xFF00) | (r & 0xFF));
    setSubtractFlags(cpu, a, m, r, carry, 7);
}

inline void subtract16(CPU& cpu, uint32_t a, uint32_t m) {
    uint32_t carry = cpu.flagC;
    const uint32_t r = addsubtract::subtractWithBorrow<16>(a, m, carry, cpu.flagD);
    cpu.a = uint16_t(r);
    setSubtractFlags(cpu, a, m, r, carry, 15);
}

// Chosen at compile time through if constexpr, so each handler instance contains only one of the
// two arithmetic paths.
enum class Operation : uint8_t { Add, Subtract };

template <Operation op>
inline void apply8(CPU& cpu, uint8_t m) {
    if constexpr (op == Operation::Add)
        add8(cpu, cpu.a & 0xFF, m);
    else
        subtract8(cpu, cpu.a & 0xFF, m);
}

template <Operation op>
inline void apply16(CPU& cpu, uint16_t m) {
    if constexpr (op == Operation::Add)
        add16(cpu, cpu.a, m);
    else
        subtract16(cpu, cpu.a, m);
}

// The operand is one or two bytes, depending on the accumulator width at the moment of the call.
template <Operation op>
inline void immediate(CPU& cpu) {
    alu::accumulatorImmediate<apply8<op>, apply16<op>>(cpu);
}

// The handler's address function runs as the argument, before this call, so its operand, pointer
// and internal-operation times are charged ahead of the data read.
template <Operation op>
inline void fromMemory(CPU& cpu, uint32_t address24) {
    alu::accumulatorFromMemory<apply8<op>, apply16<op>>(cpu, address24);
}

constexpr Operation kAdd = Operation::Add;
constexpr Operation kSubtract = Operation::Subtract;

}  // namespace

// The member forms mask both inputs to the width, so callers may pass wider values. Like the
// handlers, they read C and D from the current flags.
void CPU65816<System>::adc8(uint32_t a, uint32_t m) { add8(*this, a & 0xFF, m & 0xFF); }
void CPU65816<System>::adc16(uint32_t a, uint32_t m) { add16(*this, a & 0xFFFF, m & 0xFFFF); }
void CPU65816<System>::sbc8(uint32_t a, uint32_t m) { subtract8(*this, a & 0xFF, m & 0xFF); }
void CPU65816<System>::sbc16(uint32_t a, uint32_t m) { subtract16(*this, a & 0xFFFF, m & 0xFFFF); }

// ---- ADC
void CPU65816<System>::do69() { immediate<kAdd>(*this); }
void CPU65816<System>::do65() { fromMemory<kAdd>(*this, addressing::direct(*this, Latch::Yes)); }
void CPU65816<System>::do75() {
    fromMemory<kAdd>(*this, addressing::directIndexed(*this, x, Latch::Yes, PenaltyOrder::BeforeOperand));
}
void CPU65816<System>::do63() { fromMemory<kAdd>(*this, addrStackRelative()); }
void CPU65816<System>::do72() { fromMemory<kAdd>(*this, addrDirectIndirect()); }
void CPU65816<System>::do61() { fromMemory<kAdd>(*this, addrDirectXIndirect()); }
void CPU65816<System>::do71() { fromMemory<kAdd>(*this, addrDirectIndirectY()); }
// ADC [d] charges the direct-page penalty after the pointer read.
void CPU65816<System>::do67() {
    fromMemory<kAdd>(*this, addressing::directIndirectLongPenaltyLast(*this, Latch::Yes, Latch::Yes));
}
// ADC [d],y does not latch its operand byte.
void CPU65816<System>::do77() {
    fromMemory<kAdd>(*this, addressing::directIndirectLongIndexed(*this, Latch::No, Latch::Yes));
}
void CPU65816<System>::do73() { fromMemory<kAdd>(*this, addrStackRelativeIndirectY()); }
void CPU65816<System>::do6D() { fromMemory<kAdd>(*this, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::do7D() { fromMemory<kAdd>(*this, addressing::absoluteIndexed(*this, x, Latch::Yes)); }
void CPU65816<System>::do79() { fromMemory<kAdd>(*this, addressing::absoluteIndexed(*this, y, Latch::Yes)); }
void CPU65816<System>::do6F() { fromMemory<kAdd>(*this, addressing::absoluteLong(*this, Latch::Yes)); }
void CPU65816<System>::do7F() { fromMemory<kAdd>(*this, addressing::absoluteLongIndexed(*this, x, Latch::Yes)); }

// ---- SBC
void CPU65816<System>::doE9() { immediate<kSubtract>(*this); }
void CPU65816<System>::doE5() { fromMemory<kSubtract>(*this, addressing::direct(*this, Latch::Yes)); }
void CPU65816<System>::doF5() {
    fromMemory<kSubtract>(*this, addressing::directIndexed(*this, x, Latch::Yes, PenaltyOrder::BeforeOperand));
}
void CPU65816<System>::doE3() { fromMemory<kSubtract>(*this, addrStackRelative()); }
void CPU65816<System>::doF2() { fromMemory<kSubtract>(*this, addrDirectIndirect()); }
void CPU65816<System>::doE1() { fromMemory<kSubtract>(*this, addrDirectXIndirect()); }
void CPU65816<System>::doF1() { fromMemory<kSubtract>(*this, addrDirectIndirectY()); }
// The shared [d] operation charges the direct-page penalty before the operand fetch. ADC [d]
// (do67) instead charges it after the pointer read.
void CPU65816<System>::doE7() { fromMemory<kSubtract>(*this, addrDirectIndirectLong()); }
// The shared [d],y operation latches both the operand and the pointer byte. ADC [d],y (do77)
// leaves the operand byte unlatched.
void CPU65816<System>::doF7() { fromMemory<kSubtract>(*this, addrDirectIndirectLongY()); }
void CPU65816<System>::doF3() { fromMemory<kSubtract>(*this, addrStackRelativeIndirectY()); }
void CPU65816<System>::doED() { fromMemory<kSubtract>(*this, addressing::absolute(*this, Latch::Yes)); }
// addrAbsoluteX is absoluteIndexed with X and the operand latched, the same call that ADC a,x
// (do7D) makes in line.
void CPU65816<System>::doFD() { fromMemory<kSubtract>(*this, addrAbsoluteX()); }
void CPU65816<System>::doF9() { fromMemory<kSubtract>(*this, addressing::absoluteIndexed(*this, y, Latch::Yes)); }
void CPU65816<System>::doEF() { fromMemory<kSubtract>(*this, addressing::absoluteLong(*this, Latch::Yes)); }
void CPU65816<System>::doFF() {
    fromMemory<kSubtract>(*this, addressing::absoluteLongIndexed(*this, x, Latch::Yes));
}

}  // namespace KMRD
