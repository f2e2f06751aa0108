// The coprocessor's run: the machine state unpacked from the register file once, one handler per
// step through the table of the current instruction mode, packed back at the end.
//
// The pipeline holds the opcode fetched ahead. Each step takes it and refills the pipeline from R15
// before the handler runs, so an instruction at X executes with R15 = X + 1 and the byte at X + 1
// in the pipeline; that byte runs next even when the instruction moved R15 (the delay slot).

#include "emulator/coprocessors/rzp/RZP.h"

namespace KMRD {

namespace {

struct RzpDispatchTables {
    RZP::Handler mode[4][256];
    bool decoded[256];  // mode 0 entries set (the other modes start as copies of mode 0)
};

constexpr void fillRzpRange(RzpDispatchTables& d, int mode, uint32_t first, uint32_t last, RZP::Handler handler) {
    for (uint32_t opcode = first; opcode <= last; ++opcode) {
        d.mode[mode][opcode] = handler;
        if (mode == 0) d.decoded[opcode] = true;
    }
}

// Mode 0 decodes every byte; modes 1-3 differ only in the rows below it.
constexpr RzpDispatchTables makeRzpDispatchTables() {
    RzpDispatchTables d{};
    fillRzpRange(d, 0, 0x00, 0x00, &RZP::stop);
    fillRzpRange(d, 0, 0x01, 0x01, &RZP::noOperation);
    fillRzpRange(d, 0, 0x02, 0x02, &RZP::cacheBase);
    fillRzpRange(d, 0, 0x03, 0x03, &RZP::shiftRight);
    fillRzpRange(d, 0, 0x04, 0x04, &RZP::rotateLeft);
    fillRzpRange(d, 0, 0x05, 0x0F, &RZP::branch);
    fillRzpRange(d, 0, 0x10, 0x1F, &RZP::destinationSelect);
    fillRzpRange(d, 0, 0x20, 0x2F, &RZP::pairSelect);
    fillRzpRange(d, 0, 0x30, 0x3B, &RZP::storeWord);
    fillRzpRange(d, 0, 0x3C, 0x3C, &RZP::loop);
    fillRzpRange(d, 0, 0x3D, 0x3F, &RZP::modePrefix);
    fillRzpRange(d, 0, 0x40, 0x4B, &RZP::loadWord);
    fillRzpRange(d, 0, 0x4C, 0x4C, &RZP::plot);
    fillRzpRange(d, 0, 0x4D, 0x4D, &RZP::swapBytes);
    fillRzpRange(d, 0, 0x4E, 0x4E, &RZP::colour);
    fillRzpRange(d, 0, 0x4F, 0x4F, &RZP::invert);
    fillRzpRange(d, 0, 0x50, 0x5F, &RZP::add);
    fillRzpRange(d, 0, 0x60, 0x6F, &RZP::subtract);
    fillRzpRange(d, 0, 0x70, 0x70, &RZP::merge);
    fillRzpRange(d, 0, 0x71, 0x7F, &RZP::andRegister);
    fillRzpRange(d, 0, 0x80, 0x8F, &RZP::multiplySigned);
    fillRzpRange(d, 0, 0x90, 0x90, &RZP::storeBack);
    fillRzpRange(d, 0, 0x91, 0x94, &RZP::link);
    fillRzpRange(d, 0, 0x95, 0x95, &RZP::signExtend);
    fillRzpRange(d, 0, 0x96, 0x96, &RZP::arithmeticShiftRight);
    fillRzpRange(d, 0, 0x97, 0x97, &RZP::rotateRight);
    fillRzpRange(d, 0, 0x98, 0x9D, &RZP::jump);
    fillRzpRange(d, 0, 0x9E, 0x9E, &RZP::lowByte);
    fillRzpRange(d, 0, 0x9F, 0x9F, &RZP::fractionalMultiply);
    fillRzpRange(d, 0, 0xA0, 0xAF, &RZP::loadByteImmediate);
    fillRzpRange(d, 0, 0xB0, 0xBF, &RZP::sourceSelect);
    fillRzpRange(d, 0, 0xC0, 0xC0, &RZP::highByte);
    fillRzpRange(d, 0, 0xC1, 0xCF, &RZP::orRegister);
    fillRzpRange(d, 0, 0xD0, 0xDE, &RZP::increment);
    fillRzpRange(d, 0, 0xDF, 0xDF, &RZP::colourFromRom);
    fillRzpRange(d, 0, 0xE0, 0xEE, &RZP::decrement);
    fillRzpRange(d, 0, 0xEF, 0xEF, &RZP::romByte);
    fillRzpRange(d, 0, 0xF0, 0xFF, &RZP::loadWordImmediate);
    for (int m = 1; m < 4; ++m)
        for (int opcode = 0; opcode < 256; ++opcode) d.mode[m][opcode] = d.mode[0][opcode];

    fillRzpRange(d, 1, 0x30, 0x3B, &RZP::storeByte);
    fillRzpRange(d, 1, 0x40, 0x4B, &RZP::loadByte);
    fillRzpRange(d, 1, 0x4C, 0x4C, &RZP::readPixel);
    fillRzpRange(d, 1, 0x4E, 0x4E, &RZP::plotOption);
    fillRzpRange(d, 1, 0x50, 0x5F, &RZP::addWithCarry);
    fillRzpRange(d, 1, 0x60, 0x6F, &RZP::subtractWithBorrow);
    fillRzpRange(d, 1, 0x71, 0x7F, &RZP::andNotRegister);
    fillRzpRange(d, 1, 0x80, 0x8F, &RZP::multiplyUnsigned);
    fillRzpRange(d, 1, 0x96, 0x96, &RZP::halve);
    fillRzpRange(d, 1, 0x98, 0x9D, &RZP::longJump);
    fillRzpRange(d, 1, 0x9F, 0x9F, &RZP::longMultiply);
    fillRzpRange(d, 1, 0xA0, 0xAF, &RZP::loadShort);
    fillRzpRange(d, 1, 0xC1, 0xCF, &RZP::xorRegister);
    fillRzpRange(d, 1, 0xEF, 0xEF, &RZP::romByteHigh);
    fillRzpRange(d, 1, 0xF0, 0xFF, &RZP::loadAddress);

    fillRzpRange(d, 2, 0x50, 0x5F, &RZP::addConstant);
    fillRzpRange(d, 2, 0x60, 0x6F, &RZP::subtractConstant);
    fillRzpRange(d, 2, 0x71, 0x7F, &RZP::andConstant);
    fillRzpRange(d, 2, 0x80, 0x8F, &RZP::multiplySignedConstant);
    fillRzpRange(d, 2, 0xA0, 0xAF, &RZP::storeShort);
    fillRzpRange(d, 2, 0xC1, 0xCF, &RZP::orConstant);
    fillRzpRange(d, 2, 0xDF, 0xDF, &RZP::ramBankSelect);
    fillRzpRange(d, 2, 0xEF, 0xEF, &RZP::romByteLow);
    fillRzpRange(d, 2, 0xF0, 0xFF, &RZP::storeAddress);

    fillRzpRange(d, 3, 0x4E, 0x4E, &RZP::plotOption);
    fillRzpRange(d, 3, 0x50, 0x5F, &RZP::addConstantWithCarry);
    fillRzpRange(d, 3, 0x60, 0x6F, &RZP::compare);
    fillRzpRange(d, 3, 0x71, 0x7F, &RZP::andNotConstant);
    fillRzpRange(d, 3, 0x80, 0x8F, &RZP::multiplyUnsignedConstant);
    fillRzpRange(d, 3, 0xA0, 0xAF, &RZP::storeShort);
    fillRzpRange(d, 3, 0xC1, 0xCF, &RZP::xorConstant);
    fillRzpRange(d, 3, 0xDF, 0xDF, &RZP::romBankSelect);
    fillRzpRange(d, 3, 0xEF, 0xEF, &RZP::romByteSigned);
    return d;
}

constexpr RzpDispatchTables kRzpDispatch = makeRzpDispatchTables();

constexpr bool everyRzpByteDecodes() {
    for (const bool decoded : kRzpDispatch.decoded)
        if (!decoded) return false;
    return true;
}
static_assert(everyRzpByteDecodes(), "every byte decodes in every mode");

}  // namespace

void RZP::unpack() {
    for (int i = 0; i < 16; ++i) r[i] = uint16_t(regs[2 * i] | regs[2 * i + 1] << 8);
    regs[0x31] &= 0x7F;  // the interrupt flag clears when a run starts
    const uint32_t status = uint32_t(regs[0x30] | regs[0x31] << 8);
    result = (status & kStatusZero) ? 0 : 1;
    if (status & kStatusSign) result = 0x8000;
    carry = (status & kStatusCarry) ? 1 : 0;
    overflow = (status & kStatusOverflow) ? 1 : 0;
    prefix = (savedSelect & 0xFF) | (status & (kPrefixMode | kPrefixPair));
}

void RZP::pack() {
    for (int i = 0; i < 16; ++i) {
        regs[2 * i] = uint8_t(r[i]);
        regs[2 * i + 1] = uint8_t(r[i] >> 8);
    }
    uint32_t status = uint32_t(regs[0x30] | regs[0x31] << 8) & (kStatusRunning | kStatusInterrupt);
    if (result == 0) status |= kStatusZero;
    if (carry) status |= kStatusCarry;
    if (result & 0x8000) status |= kStatusSign;
    if (overflow) status |= kStatusOverflow;
    status |= prefix & (kPrefixMode | kPrefixPair);
    regs[0x30] = uint8_t(status);
    regs[0x31] = uint8_t(status >> 8);
    savedSelect = prefix & 0xFF;
}

void RZP::run(int32_t steps) {
    unpack();
    // A run that resumes decodes with the mode bits it saved; within a run each handler names the
    // table of the next byte.
    uint32_t table = (prefix & kPrefixMode) >> 8;
    if (steps < 1) steps = 1;
    do {
        const uint32_t opcode = pipeline;
        pipeline = programBank[r[15]];
        const Handler handler = kRzpDispatch.mode[table][opcode];
        table = (this->*handler)(opcode);
    } while (--steps > 0 && table != kEndRun);
    pack();
}

}  // namespace KMRD
