// The coprocessor's prefixes, branches, jumps, loop, stop, cache base and register loads.
// Handlers read their operands first, then step R15, then write: a write of R15 is a jump whose
// delay slot (the byte already in the pipeline) runs before the new address.

#include <array>

#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

// Bit f of entry c says whether branch $0c is taken for the flags f = zero | sign << 1 |
// carry << 2 | overflow << 3.
constexpr std::array<uint16_t, 16> makeRzpBranchTable() {
    std::array<uint16_t, 16> table{};
    for (uint32_t condition = 5; condition < 16; ++condition) {
        for (uint32_t f = 0; f < 16; ++f) {
            const bool zero = f & 1, sign = f & 2, carry = f & 4, overflow = f & 8;
            const bool taken = condition == 0x5   ? true
                               : condition == 0x6 ? sign == overflow
                               : condition == 0x7 ? sign != overflow
                               : condition == 0x8 ? !zero
                               : condition == 0x9 ? zero
                               : condition == 0xA ? !sign
                               : condition == 0xB ? sign
                               : condition == 0xC ? !carry
                               : condition == 0xD ? carry
                               : condition == 0xE ? !overflow
                                                  : overflow;
            if (taken) table[condition] = uint16_t(table[condition] | 1u << f);
        }
    }
    return table;
}

constexpr std::array<uint16_t, 16> kRzpBranchTaken = makeRzpBranchTable();

}  // namespace

uint32_t RZP::stop(uint32_t) {
    flushSpan();
    regs[0x30] &= uint8_t(~kStatusRunning);
    if (!(regs[0x37] & 0x80)) regs[0x31] |= uint8_t(kStatusInterrupt >> 8);
    advance();
    prefix = 0;
    startBoostEnd();
    plotFlags = kStaleMarker;
    pipeline = 1;  // the byte after the stop is dropped; a start first runs this no-operation
    if (s_system != nullptr) s_system->waitLoopFlag = 0;
    return kEndRun;
}

uint32_t RZP::noOperation(uint32_t) {
    advance();
    return done();
}

// The same base keeps the lines: a program run from the cache may set it again.
uint32_t RZP::cacheBase(uint32_t) {
    cacheBoostTest();
    moveWindow(programBank, uint16_t(r[15] & 0xFFF0));
    advance();
    return done();
}

// The delay slot keeps the prefix state and decodes in the mode the state holds.
uint32_t RZP::branch(uint32_t opcode) {
    const uint16_t origin = r[15];  // X + 1
    const int8_t displacement = int8_t(operandByte());
    const uint32_t flags = zeroFlag() | signFlag() << 1 | uint32_t(carry) << 2 | uint32_t(overflow) << 3;
    if (kRzpBranchTaken[opcode & 15] >> flags & 1) r[15] = uint16_t(origin + 1 + displacement);
    return (prefix & kPrefixMode) >> 8;
}

uint32_t RZP::destinationSelect(uint32_t opcode) {
    const uint32_t n = opcode & 15;
    if (prefix & kPrefixPair) {  // register move: Rn = S
        const uint16_t value = source();
        advance();
        setRegister(n, value);
        return done();
    }
    prefix = (prefix & ~0xFu) | n;
    advance();
    return 0;
}

uint32_t RZP::sourceSelect(uint32_t opcode) {
    const uint32_t n = opcode & 15;
    if (prefix & kPrefixPair) {  // register move with flags: D = Rn
        const uint16_t value = r[n];
        overflow = (value >> 7) & 1;
        return toDestinationWithResult(value);
    }
    prefix = (prefix & ~0xF0u) | n << 4;
    advance();
    return 0;
}

uint32_t RZP::pairSelect(uint32_t opcode) {
    const uint32_t n = opcode & 15;
    prefix = n | n << 4 | kPrefixPair;
    advance();
    return 0;
}

// $3D-$3F: mode bits 1, 2 or 3 added; the next byte decodes in the prefix's own mode.
uint32_t RZP::modePrefix(uint32_t opcode) {
    const uint32_t mode = opcode - 0x3C;
    prefix = (prefix & ~kPrefixPair) | mode << 8;
    advance();
    return mode;
}

uint32_t RZP::loop(uint32_t) {
    const uint16_t count = uint16_t(r[12] - 1);
    result = count;
    advance();
    r[12] = count;
    if (count != 0) r[15] = r[13];
    return done();
}

uint32_t RZP::link(uint32_t opcode) {
    const uint16_t value = uint16_t(r[15] + (opcode & 15));
    advance();
    r[11] = value;
    return done();
}

uint32_t RZP::jump(uint32_t opcode) {
    const uint16_t target = r[opcode & 15];
    advance();
    r[15] = target;
    return done();
}

uint32_t RZP::loadByteImmediate(uint32_t opcode) {
    const uint16_t value = uint16_t(int16_t(int8_t(operandByte())));
    setRegister(opcode & 15, value);
    return done();
}

uint32_t RZP::loadWordImmediate(uint32_t opcode) {
    const uint16_t value = operandWord();
    setRegister(opcode & 15, value);
    return done();
}

uint32_t RZP::increment(uint32_t opcode) {
    const uint32_t n = opcode & 15;
    const uint16_t value = uint16_t(r[n] + 1);
    result = value;
    advance();
    setRegister(n, value);
    return done();
}

uint32_t RZP::decrement(uint32_t opcode) {
    const uint32_t n = opcode & 15;
    const uint16_t value = uint16_t(r[n] - 1);
    result = value;
    advance();
    setRegister(n, value);
    return done();
}

}  // namespace KMRD
