// The coprocessor's memory instructions: data words and bytes in the RAM bank, ROM bytes through
// R14 and the latched ROM read bank, and the bank switches. None of them changes a flag.
//
// A word at address a keeps its low byte at a and its high byte at a XOR 1, so a word at an odd
// address has its high byte below it.

#include "emulator/coprocessors/rzp/RZP.h"

namespace KMRD {

uint32_t RZP::loadWord(uint32_t opcode) {
    const uint16_t address = r[opcode & 15];
    ramAddress = address;
    return toDestination(readWord(address));
}

uint32_t RZP::loadByte(uint32_t opcode) {
    const uint16_t address = r[opcode & 15];
    ramAddress = address;
    return toDestination(ramBank[address]);
}

uint32_t RZP::storeWord(uint32_t opcode) {
    const uint16_t address = r[opcode & 15];
    ramAddress = address;
    writeWord(address, source());
    advance();
    return done();
}

uint32_t RZP::storeByte(uint32_t opcode) {
    const uint16_t address = r[opcode & 15];
    ramAddress = address;
    ramBank[address] = uint8_t(source());
    advance();
    return done();
}

uint32_t RZP::storeBack(uint32_t) {
    writeWord(uint16_t(ramAddress), source());
    advance();
    return done();
}

// Short addresses name words at twice the operand byte.
uint32_t RZP::loadShort(uint32_t opcode) {
    const uint16_t address = uint16_t(operandByte() * 2u);
    ramAddress = address;
    setRegister(opcode & 15, readWord(address));
    return done();
}

uint32_t RZP::storeShort(uint32_t opcode) {
    const uint16_t value = r[opcode & 15];
    const uint16_t address = uint16_t(operandByte() * 2u);
    ramAddress = address;
    writeWord(address, value);
    return done();
}

uint32_t RZP::loadAddress(uint32_t opcode) {
    const uint16_t address = operandWord();
    ramAddress = address;
    setRegister(opcode & 15, readWord(address));
    return done();
}

uint32_t RZP::storeAddress(uint32_t opcode) {
    const uint16_t value = r[opcode & 15];
    const uint16_t address = operandWord();
    ramAddress = address;
    writeWord(address, value);
    return done();
}

uint32_t RZP::romByte(uint32_t) { return toDestination(romByteAt14()); }

uint32_t RZP::romByteHigh(uint32_t) { return toDestination(uint16_t((source() & 0x00FF) | romByteAt14() << 8)); }

uint32_t RZP::romByteLow(uint32_t) { return toDestination(uint16_t((source() & 0xFF00) | romByteAt14())); }

uint32_t RZP::romByteSigned(uint32_t) { return toDestination(uint16_t(int16_t(int8_t(romByteAt14())))); }

uint32_t RZP::ramBankSelect(uint32_t) {
    const uint32_t bank = source() & 3;
    regs[0x3C] = uint8_t(bank);
    ramBank = ramBanks[bank];
    advance();
    return done();
}

// Takes effect at the next write of R14, which latches the ROM read bank.
uint32_t RZP::romBankSelect(uint32_t) {
    regs[0x36] = uint8_t(source() & 0x7F);
    advance();
    return done();
}

// The byte after the long jump was fetched from the old bank and runs as the delay slot. The same
// bank and line of the base keep the cache lines.
uint32_t RZP::longJump(uint32_t opcode) {
    const uint32_t bank = r[opcode & 15] & 0x7Fu;
    const uint16_t target = source();
    regs[0x34] = uint8_t(bank);
    moveWindow(romBanks[bank], uint16_t(target & 0xFFF0));
    advance();
    r[15] = target;
    return done();
}

}  // namespace KMRD
