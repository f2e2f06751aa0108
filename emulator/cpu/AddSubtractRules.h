#pragma once
// The add and subtract rules both 65816 cores share (the main CPU and the accelerator): the result and
// carry of ADC and SBC, binary or decimal, and their overflow. Plain functions of numbers, with no
// processor record, so each core keeps its own flag fields.

#include <cstdint>

namespace KMRD::addsubtract {

// Decimal addition digit by digit: a digit sum above 9 gives (sum - 10) mod 16 and a carry,
// which is also what digits above 9 give ($0F + $01 = $16).
template <int Digits>
[[gnu::always_inline]] inline uint32_t decimalAdd(uint32_t a, uint32_t m, uint32_t& carry) {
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
[[gnu::always_inline]] inline uint32_t decimalSubtract(uint32_t a, uint32_t m, uint32_t& carry) {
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
