// ADC and SBC: the 30 default handlers and adc8, adc16, sbc8, sbc16. The handlers carry the
// arithmetic in line (the same inline functions the four members wrap), so every form gives the
// members' results. The D flag is tested only after every charge is made: decimal mode costs
// nothing extra.

#include "emulator/cpu/AluOperands.h"

namespace KMRD {

namespace {

using addressing::Latch;
using addressing::PenaltyOrder;

// Decimal addition digit by digit: a digit sum above 9 gives (sum - 10) mod 16 and a carry,
// which is also what digits above 9 give ($0F + $01 = $16).
template <int Digits>
inline uint32_t decimalAdd(uint32_t a, uint32_t m, uint32_t& carry) {
    uint32_t result = 0;
    uint32_t k = carry;
    for (int shift = 0; shift < 4 * Digits; shift += 4) {
        uint32_t t = ((a >> shift) & 0xF) + ((m >> shift) & 0xF) + k;
        k = t > 9;
        if (k) t = (t - 10) & 0xF;
        result |= t << shift;
    }
    carry = k;
    return result;
}

// Decimal subtraction: 8-bit digit differences, the borrow-in on digit 0, then from the bottom
// every digit above 9 (negative, or 10-15 from a digit of a above 9) gets 10 added and borrows
// from the next. An adjusted digit keeps its full 8-bit value, so 10-15 become 20-25 and spill
// into the next position when the digits are put together ($0F - $00 = $A9).
template <int Digits>
inline uint32_t decimalSubtract(uint32_t a, uint32_t m, uint32_t& carry) {
    uint8_t t[Digits];
    for (int i = 0; i < Digits; ++i) t[i] = uint8_t(((a >> (4 * i)) & 0xF) - ((m >> (4 * i)) & 0xF));
    if (!carry) t[0] = uint8_t(t[0] - 1);
    carry = 1;
    uint32_t result = 0;
    for (int i = 0; i < Digits; ++i) {
        if (t[i] > 9) {
            t[i] = uint8_t(t[i] + 10);
            if (i + 1 < Digits)
                t[i + 1] = uint8_t(t[i + 1] - 1);
            else
                carry = 0;
        }
        result += uint32_t(t[i]) << (4 * i);
    }
    return result;
}

inline void setAddFlags(CPU& cpu, uint32_t a, uint32_t m, uint32_t r, uint32_t carry, int topBit) {
    const uint32_t mask = (2u << topBit) - 1;
    r &= mask;
    cpu.flagC = uint8_t(carry);
    cpu.flagV = uint8_t((~(a ^ m) & (m ^ r)) >> topBit & 1);
    cpu.flagN = uint8_t(r >> topBit);
    cpu.flagZ = r == 0;
    cpu.pStale = 1;
}

inline void setSubtractFlags(CPU& cpu, uint32_t a, uint32_t m, uint32_t r, uint32_t carry, int topBit) {
    const uint32_t mask = (2u << topBit) - 1;
    r &= mask;
    cpu.flagC = uint8_t(carry);
    cpu.flagV = uint8_t(((a ^ m) & (a ^ r)) >> topBit & 1);
    cpu.flagN = uint8_t(r >> topBit);
    cpu.flagZ = r == 0;
    cpu.pStale = 1;
}

inline void add8(CPU& cpu, uint32_t a, uint32_t m) {
    uint32_t r, carry = cpu.flagC;
    if (!cpu.flagD) [[likely]] {
        r = a + m + carry;
        carry = r >> 8;
    } else {
        r = decimalAdd<2>(a, m, carry);
    }
    cpu.a = uint16_t((cpu.a & 0xFF00) | (r & 0xFF));
    setAddFlags(cpu, a, m, r, carry, 7);
}

inline void add16(CPU& cpu, uint32_t a, uint32_t m) {
    uint32_t r, carry = cpu.flagC;
    if (!cpu.flagD) [[likely]] {
        r = a + m + carry;
        carry = r >> 16;
    } else {
        r = decimalAdd<4>(a, m, carry);
    }
    cpu.a = uint16_t(r);
    setAddFlags(cpu, a, m, r, carry, 15);
}

// Binary: a - m - (1 - c) as a + NOT m + c, so no signed arithmetic is needed.
inline void subtract8(CPU& cpu, uint32_t a, uint32_t m) {
    uint32_t r, carry = cpu.flagC;
    if (!cpu.flagD) [[likely]] {
        r = a + (~m & 0xFF) + carry;
        carry = r >> 8;
    } else {
        r = decimalSubtract<2>(a, m, carry);
    }
    cpu.a = uint16_t((cpu.a & 0xFF00) | (r & 0xFF));
    setSubtractFlags(cpu, a, m, r, carry, 7);
}

inline void subtract16(CPU& cpu, uint32_t a, uint32_t m) {
    uint32_t r, carry = cpu.flagC;
    if (!cpu.flagD) [[likely]] {
        r = a + (~m & 0xFFFF) + carry;
        carry = r >> 16;
    } else {
        r = decimalSubtract<4>(a, m, carry);
    }
    cpu.a = uint16_t(r);
    setSubtractFlags(cpu, a, m, r, carry, 15);
}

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

template <Operation op>
inline void immediate(CPU& cpu) {
    alu::accumulatorImmediate<apply8<op>, apply16<op>>(cpu);
}

template <Operation op>
inline void fromMemory(CPU& cpu, uint32_t address24) {
    alu::accumulatorFromMemory<apply8<op>, apply16<op>>(cpu, address24);
}

constexpr Operation kAdd = Operation::Add;
constexpr Operation kSubtract = Operation::Subtract;

}  // namespace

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
void CPU65816<System>::doE7() { fromMemory<kSubtract>(*this, addrDirectIndirectLong()); }
void CPU65816<System>::doF7() { fromMemory<kSubtract>(*this, addrDirectIndirectLongY()); }
void CPU65816<System>::doF3() { fromMemory<kSubtract>(*this, addrStackRelativeIndirectY()); }
void CPU65816<System>::doED() { fromMemory<kSubtract>(*this, addressing::absolute(*this, Latch::Yes)); }
void CPU65816<System>::doFD() { fromMemory<kSubtract>(*this, addrAbsoluteX()); }
void CPU65816<System>::doF9() { fromMemory<kSubtract>(*this, addressing::absoluteIndexed(*this, y, Latch::Yes)); }
void CPU65816<System>::doEF() { fromMemory<kSubtract>(*this, addressing::absoluteLong(*this, Latch::Yes)); }
void CPU65816<System>::doFF() {
    fromMemory<kSubtract>(*this, addressing::absoluteLongIndexed(*this, x, Latch::Yes));
}

}  // namespace KMRD
