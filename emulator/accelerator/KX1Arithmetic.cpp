// The arithmetic unit of the register block: the operation mathControl selects runs whole on the
// write of $2254; the result is read at $2306-$230B.

#include "emulator/accelerator/KX1.h"

namespace KMRD {

namespace {

constexpr uint8_t kOverflow = 0x80;
constexpr uint64_t kAccumulatorTop = 0xFF;  // the total's bits 32-63 above this left the 40-bit range

// Both operands signed: at most 2^30 in size, so the product fits 32 bits.
int64_t product(const KX1& k) { return int64_t(int32_t(int16_t(k.mathA)) * int16_t(k.mathB)); }

void multiply(KX1& k) { k.mathResult = uint64_t(product(k)); }

// A signed dividend by an unsigned divisor, truncated toward zero; the remainder keeps the dividend's
// sign. Quotient in bytes 0-1, remainder in bytes 2-3.
void divide(KX1& k) {
    if (k.mathB == 0) {
        k.mathResult = 0;
        return;
    }
    const int32_t dividend = int16_t(k.mathA);
    const int32_t divisor = k.mathB;
    const int32_t quotient = dividend / divisor;
    const int32_t remainder = dividend - quotient * divisor;
    k.mathResult = uint64_t(uint16_t(quotient)) | uint64_t(uint16_t(remainder)) << 16;
}

// The total is unsigned so that a long accumulation wraps instead of overflowing; a negative total
// reads as a huge one and so sets the sticky overflow bit too.
void multiplyAccumulate(KX1& k) {
    k.mathResult += uint64_t(product(k));
    if ((k.mathResult >> 32) > kAccumulatorTop) k.mathOverflow |= kOverflow;
}

// Indexed by mathControl: bit 1 accumulates, else bit 0 divides.
constexpr void (*kOperations[4])(KX1&) = {multiply, divide, multiplyAccumulate, multiplyAccumulate};

}  // namespace

void KX1::runMathOperation() { kOperations[mathControl & 3](*this); }

}  // namespace KMRD
