#pragma once
// The add and subtract rules both 65816 cores share (the main CPU and the accelerator): the result and
// carry of ADC and SBC, binary or decimal, and their overflow. Plain functions of numbers, with no
// processor record, so each core keeps its own flag fields.

#include <cstdint>

namespace KMRD::addsubtract {

// Decimal addition digit by digit: a digit sum above 9 gives (sum - 10) mod 16 and a carry,
// which is also what digits above 9 give ($0F + $01 = $16). Free of branches: random digits would
// mispredict them.
template <int Digits>
[[gnu::always_inline]] inline uint32_t decimalAdd(uint32_t a, uint32_t m, uint32_t& carry) {
    uint32_t result = 0;
    uint32_t k = carry;
    for (int shift = 0; shift < 4 * Digits; shift += 4) {
        const uint32_t t = ((a >> shift) & 0xF) + ((m >> shift) & 0xF) + k;
        k = t > 9;
        result |= ((t - 10 * k) & 0xF) << shift;
    }
    carry = k;
    return result;
}

// Decimal subtraction digit by digit, with 8-bit digit differences and a running borrow: a
// difference above 9 (negative, or 10-15 from a digit of a above 9) gets 10 added and borrows from the
// next digit. An adjusted digit keeps its full 8-bit value, so 10-15 become 20-25 and spill into the
// next position when the digits are put together ($0F - $00 = $A9). Free of branches, as above.
template <int Digits>
[[gnu::always_inline]] inline uint32_t decimalSubtract(uint32_t a, uint32_t m, uint32_t& carry) {
    uint32_t result = 0;
    uint32_t borrow = 1 - carry;
    for (int shift = 0; shift < 4 * Digits; shift += 4) {
        const uint8_t t = uint8_t(((a >> shift) & 0xF) - ((m >> shift) & 0xF) - borrow);
        borrow = t > 9;
        result += uint32_t(uint8_t(t + 10 * borrow)) << shift;
    }
    carry = 1 - borrow;
    return result;
}

// a + m + carry at Bits bits (8 or 16), binary or decimal; the carry goes in and comes out. The result
// may hold bits above the width (a decimal digit's spill, a binary carry): flags and stores cut it.
template <int Bits>
[[gnu::always_inline]] inline uint32_t addWithCarry(uint32_t a, uint32_t m, uint32_t& carry, uint8_t decimal) {
    if (!decimal) [[likely]] {
        const uint32_t r = a + m + carry;
        carry = r >> Bits;
        return r;
    }
    return decimalAdd<Bits / 4>(a, m, carry);
}

// a - m - (1 - carry) at Bits bits, binary or decimal; the carry out is "no borrow". Binary is
// a + NOT m + carry, so no signed arithmetic is needed.
template <int Bits>
[[gnu::always_inline]] inline uint32_t subtractWithBorrow(uint32_t a, uint32_t m, uint32_t& carry, uint8_t decimal) {
    if (!decimal) [[likely]] {
        const uint32_t r = a + (~m & ((1u << Bits) - 1)) + carry;
        carry = r >> Bits;
        return r;
    }
    return decimalSubtract<Bits / 4>(a, m, carry);
}

// V of an add: a and m have the same sign and the result's sign differs from it. In decimal mode the
// same formula runs on the decimal result. Bit `topBit` of r decides, so r may be uncut.
inline uint8_t addOverflow(uint32_t a, uint32_t m, uint32_t r, int topBit) {
    return uint8_t((~(a ^ m) & (m ^ r)) >> topBit & 1);
}

// V of a subtract: a and m have different signs and the result's sign differs from a's.
inline uint8_t subtractOverflow(uint32_t a, uint32_t m, uint32_t r, int topBit) {
    return uint8_t(((a ^ m) & (a ^ r)) >> topBit & 1);
}

}  // namespace KMRD::addsubtract
