// The coprocessor's arithmetic, logic, shift and multiply instructions: D = f(S, second operand),
// with the second operand a register (Rn) or the opcode's low nibble (n) by instruction mode.

#include "emulator/coprocessors/rzp/RZP.h"

namespace KMRD {

namespace {

uint32_t rzpRegisterOperand(const RZP& rzp, uint32_t opcode) { return rzp.r[opcode & 15]; }
uint32_t rzpConstantOperand(uint32_t opcode) { return opcode & 15; }

}  // namespace

// ---------------------------------------------------------------- add and subtract

namespace {

// r = S + b + carryIn: carry out of bit 15, overflow when both operands share a sign the sum lacks.
uint32_t rzpAddToSource(RZP& rzp, uint32_t b, uint32_t carryIn) {
    const uint32_t s = rzp.source();
    const uint32_t sum = s + b + carryIn;
    rzp.carry = sum > 0xFFFF ? 1 : 0;
    rzp.overflow = uint8_t((~(s ^ b) & (b ^ sum)) >> 15 & 1);
    return rzp.toDestinationWithResult(uint16_t(sum));
}

// r = S - b - borrowIn as a signed value: carry is "no borrow" (r >= 0).
uint32_t rzpSubtractFromSource(RZP& rzp, uint32_t b, uint32_t borrowIn, bool store) {
    const uint32_t s = rzp.source();
    const int32_t difference = int32_t(s) - int32_t(b) - int32_t(borrowIn);
    rzp.carry = difference >= 0 ? 1 : 0;
    rzp.overflow = uint8_t(((s ^ b) & (s ^ uint32_t(difference))) >> 15 & 1);
    if (store) return rzp.toDestinationWithResult(uint16_t(difference));
    rzp.result = uint16_t(difference);
    rzp.advance();
    return rzp.done();
}

}  // namespace

uint32_t RZP::add(uint32_t opcode) { return rzpAddToSource(*this, rzpRegisterOperand(*this, opcode), 0); }
uint32_t RZP::addWithCarry(uint32_t opcode) { return rzpAddToSource(*this, rzpRegisterOperand(*this, opcode), carry); }
uint32_t RZP::addConstant(uint32_t opcode) { return rzpAddToSource(*this, rzpConstantOperand(opcode), 0); }
uint32_t RZP::addConstantWithCarry(uint32_t opcode) { return rzpAddToSource(*this, rzpConstantOperand(opcode), carry); }

uint32_t RZP::subtract(uint32_t opcode) { return rzpSubtractFromSource(*this, rzpRegisterOperand(*this, opcode), 0, true); }
uint32_t RZP::subtractWithBorrow(uint32_t opcode) {
    return rzpSubtractFromSource(*this, rzpRegisterOperand(*this, opcode), 1u - carry, true);
}
uint32_t RZP::subtractConstant(uint32_t opcode) { return rzpSubtractFromSource(*this, rzpConstantOperand(opcode), 0, true); }
uint32_t RZP::compare(uint32_t opcode) { return rzpSubtractFromSource(*this, rzpRegisterOperand(*this, opcode), 0, false); }

// ---------------------------------------------------------------- logic

uint32_t RZP::andRegister(uint32_t opcode) { return toDestinationWithResult(uint16_t(source() & rzpRegisterOperand(*this, opcode))); }
uint32_t RZP::andNotRegister(uint32_t opcode) {
    return toDestinationWithResult(uint16_t(source() & ~rzpRegisterOperand(*this, opcode)));
}
uint32_t RZP::andConstant(uint32_t opcode) { return toDestinationWithResult(uint16_t(source() & rzpConstantOperand(opcode))); }
uint32_t RZP::andNotConstant(uint32_t opcode) { return toDestinationWithResult(uint16_t(source() & ~rzpConstantOperand(opcode))); }
uint32_t RZP::orRegister(uint32_t opcode) { return toDestinationWithResult(uint16_t(source() | rzpRegisterOperand(*this, opcode))); }
uint32_t RZP::xorRegister(uint32_t opcode) { return toDestinationWithResult(uint16_t(source() ^ rzpRegisterOperand(*this, opcode))); }
uint32_t RZP::orConstant(uint32_t opcode) { return toDestinationWithResult(uint16_t(source() | rzpConstantOperand(opcode))); }
uint32_t RZP::xorConstant(uint32_t opcode) { return toDestinationWithResult(uint16_t(source() ^ rzpConstantOperand(opcode))); }
uint32_t RZP::invert(uint32_t) { return toDestinationWithResult(uint16_t(~source())); }

// ---------------------------------------------------------------- shifts and byte moves

uint32_t RZP::shiftRight(uint32_t) {
    const uint16_t s = source();
    carry = s & 1;
    return toDestinationWithResult(uint16_t(s >> 1));
}

uint32_t RZP::arithmeticShiftRight(uint32_t) {
    const uint16_t s = source();
    carry = s & 1;
    return toDestinationWithResult(uint16_t((s >> 1) | (s & 0x8000)));
}

// As the arithmetic shift, except that -1 halves to 0.
uint32_t RZP::halve(uint32_t) {
    const uint16_t s = source();
    carry = s & 1;
    return toDestinationWithResult(s == 0xFFFF ? 0 : uint16_t((s >> 1) | (s & 0x8000)));
}

uint32_t RZP::rotateLeft(uint32_t) {
    const uint16_t s = source();
    const uint16_t value = uint16_t(s << 1 | carry);
    carry = uint8_t(s >> 15);
    return toDestinationWithResult(value);
}

uint32_t RZP::rotateRight(uint32_t) {
    const uint16_t s = source();
    const uint16_t value = uint16_t(s >> 1 | carry << 15);
    carry = s & 1;
    return toDestinationWithResult(value);
}

uint32_t RZP::swapBytes(uint32_t) {
    const uint16_t s = source();
    return toDestinationWithResult(uint16_t(s >> 8 | s << 8));
}

uint32_t RZP::signExtend(uint32_t) { return toDestinationWithResult(uint16_t(int16_t(int8_t(source())))); }

// The byte moves set zero and sign from the byte as if it were the high byte.
uint32_t RZP::lowByte(uint32_t) {
    const uint16_t value = source() & 0xFF;
    result = uint16_t(value << 8);
    return toDestination(value);
}

uint32_t RZP::highByte(uint32_t) {
    const uint16_t value = source() >> 8;
    result = uint16_t(value << 8);
    return toDestination(value);
}

// D = R7's high byte over R8's high byte; the flags report the high nibbles of both bytes.
uint32_t RZP::merge(uint32_t) {
    const uint16_t value = uint16_t((r[7] & 0xFF00) | r[8] >> 8);
    // Zero and sign both set are held apart: sign in bit 16 beside a zero low half.
    result = ((value & 0xF0F0) ? 0u : 1u) | ((value & 0x8080) ? 0x10000u : 0u);
    carry = (value & 0xE0E0) ? 1 : 0;
    overflow = (value & 0xC0C0) ? 1 : 0;
    return toDestination(value);
}

// ---------------------------------------------------------------- multiplies

uint32_t RZP::multiplySigned(uint32_t opcode) {
    const int32_t product = int8_t(source()) * int8_t(rzpRegisterOperand(*this, opcode));
    return toDestinationWithResult(uint16_t(product));
}

uint32_t RZP::multiplyUnsigned(uint32_t opcode) {
    const uint32_t product = (source() & 0xFFu) * (rzpRegisterOperand(*this, opcode) & 0xFFu);
    return toDestinationWithResult(uint16_t(product));
}

uint32_t RZP::multiplySignedConstant(uint32_t opcode) {
    const int32_t product = int8_t(source()) * int32_t(rzpConstantOperand(opcode));
    return toDestinationWithResult(uint16_t(product));
}

uint32_t RZP::multiplyUnsignedConstant(uint32_t opcode) {
    const uint32_t product = (source() & 0xFFu) * rzpConstantOperand(opcode);
    return toDestinationWithResult(uint16_t(product));
}

uint32_t RZP::fractionalMultiply(uint32_t) {
    const int32_t product = int32_t(int16_t(source())) * int16_t(r[6]);
    carry = uint8_t(uint32_t(product) >> 15 & 1);
    return toDestinationWithResult(uint16_t(uint32_t(product) >> 16));
}

// As the fractional multiply, with the low half of the product in R4 first (D = R4 keeps the high).
uint32_t RZP::longMultiply(uint32_t) {
    const int32_t product = int32_t(int16_t(source())) * int16_t(r[6]);
    carry = uint8_t(uint32_t(product) >> 15 & 1);
    const uint16_t high = uint16_t(uint32_t(product) >> 16);
    result = high;
    advance();
    r[4] = uint16_t(product);
    setRegister(prefix & 15, high);
    return done();
}

}  // namespace KMRD
