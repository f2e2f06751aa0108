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
};

constexpr void fillRzpRange(RZP::Handler* table, uint32_t first, uint32_t last, RZP::Handler handler) {
    for (uint32_t opcode = first; opcode <= last; ++opcode) table[opcode] = handler;
}

// Mode 0 decodes every byte; modes 1-3 differ only in the rows below it.
constexpr RzpDispatchTables makeRzpDispatchTables() {
    RzpDispatchTables d{};
    RZP::Handler* m0 = d.mode[0];
    m0[0x00] = &RZP::stop;
    m0[0x01] = &RZP::noOperation;
    m0[0x02] = &RZP::cacheBase;
    m0[0x03] = &RZP::shiftRight;
    m0[0x04] = &RZP::rotateLeft;
    fillRzpRange(m0, 0x05, 0x0F, &RZP::branch);
    fillRzpRange(m0, 0x10, 0x1F, &RZP::destinationSelect);
    fillRzpRange(m0, 0x20, 0x2F, &RZP::pairSelect);
    fillRzpRange(m0, 0x30, 0x3B, &RZP::storeWord);
    m0[0x3C] = &RZP::loop;
    fillRzpRange(m0, 0x3D, 0x3F, &RZP::modePrefix);
    fillRzpRange(m0, 0x40, 0x4B, &RZP::loadWord);
    m0[0x4C] = &RZP::plot;
    m0[0x4D] = &RZP::swapBytes;
    m0[0x4E] = &RZP::colour;
    m0[0x4F] = &RZP::invert;
    fillRzpRange(m0, 0x50, 0x5F, &RZP::add);
    fillRzpRange(m0, 0x60, 0x6F, &RZP::subtract);
    m0[0x70] = &RZP::merge;
    fillRzpRange(m0, 0x71, 0x7F, &RZP::andRegister);
    fillRzpRange(m0, 0x80, 0x8F, &RZP::multiplySigned);
    m0[0x90] = &RZP::storeBack;
    fillRzpRange(m0, 0x91, 0x94, &RZP::link);
    m0[0x95] = &RZP::signExtend;
    m0[0x96] = &RZP::arithmeticShiftRight;
    m0[0x97] = &RZP::rotateRight;
    fillRzpRange(m0, 0x98, 0x9D, &RZP::jump);
    m0[0x9E] = &RZP::lowByte;
    m0[0x9F] = &RZP::fractionalMultiply;
    fillRzpRange(m0, 0xA0, 0xAF, &RZP::loadByteImmediate);
    fillRzpRange(m0, 0xB0, 0xBF, &RZP::sourceSelect);
    m0[0xC0] = &RZP::highByte;
    fillRzpRange(m0, 0xC1, 0xCF, &RZP::orRegister);
    fillRzpRange(m0, 0xD0, 0xDE, &RZP::increment);
    m0[0xDF] = &RZP::colourFromRom;
    fillRzpRange(m0, 0xE0, 0xEE, &RZP::decrement);
    m0[0xEF] = &RZP::romByte;
    fillRzpRange(m0, 0xF0, 0xFF, &RZP::loadWordImmediate);
    for (int m = 1; m < 4; ++m)
        for (int opcode = 0; opcode < 256; ++opcode) d.mode[m][opcode] = m0[opcode];

    RZP::Handler* m1 = d.mode[1];
    fillRzpRange(m1, 0x30, 0x3B, &RZP::storeByte);
    fillRzpRange(m1, 0x40, 0x4B, &RZP::loadByte);
    m1[0x4C] = &RZP::readPixel;
    m1[0x4E] = &RZP::plotOption;
    fillRzpRange(m1, 0x50, 0x5F, &RZP::addWithCarry);
    fillRzpRange(m1, 0x60, 0x6F, &RZP::subtractWithBorrow);
    fillRzpRange(m1, 0x71, 0x7F, &RZP::andNotRegister);
    fillRzpRange(m1, 0x80, 0x8F, &RZP::multiplyUnsigned);
    m1[0x96] = &RZP::halve;
    fillRzpRange(m1, 0x98, 0x9D, &RZP::longJump);
    m1[0x9F] = &RZP::longMultiply;
    fillRzpRange(m1, 0xA0, 0xAF, &RZP::loadShort);
    fillRzpRange(m1, 0xC1, 0xCF, &RZP::xorRegister);
    m1[0xEF] = &RZP::romByteHigh;
    fillRzpRange(m1, 0xF0, 0xFF, &RZP::loadAddress);

    RZP::Handler* m2 = d.mode[2];
    fillRzpRange(m2, 0x50, 0x5F, &RZP::addConstant);
    fillRzpRange(m2, 0x60, 0x6F, &RZP::subtractConstant);
    fillRzpRange(m2, 0x71, 0x7F, &RZP::andConstant);
    fillRzpRange(m2, 0x80, 0x8F, &RZP::multiplySignedConstant);
    fillRzpRange(m2, 0xA0, 0xAF, &RZP::storeShort);
    fillRzpRange(m2, 0xC1, 0xCF, &RZP::orConstant);
    m2[0xDF] = &RZP::ramBankSelect;
    m2[0xEF] = &RZP::romByteLow;
    fillRzpRange(m2, 0xF0, 0xFF, &RZP::storeAddress);

    RZP::Handler* m3 = d.mode[3];
    m3[0x4E] = &RZP::plotOption;
    fillRzpRange(m3, 0x50, 0x5F, &RZP::addConstantWithCarry);
    fillRzpRange(m3, 0x60, 0x6F, &RZP::compare);
    fillRzpRange(m3, 0x71, 0x7F, &RZP::andNotConstant);
    fillRzpRange(m3, 0x80, 0x8F, &RZP::multiplyUnsignedConstant);
    fillRzpRange(m3, 0xA0, 0xAF, &RZP::storeShort);
    fillRzpRange(m3, 0xC1, 0xCF, &RZP::xorConstant);
    m3[0xDF] = &RZP::romBankSelect;
    m3[0xEF] = &RZP::romByteSigned;
    return d;
}

constexpr RzpDispatchTables kRzpDispatch = makeRzpDispatchTables();

constexpr bool everyRzpByteDecodes() {
    for (const auto& table : kRzpDispatch.mode)
        for (const RZP::Handler handler : table)
            if (handler == nullptr) return false;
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
        table = (this->*kRzpDispatch.mode[table][opcode])(opcode);
    } while (--steps > 0 && table != kEndRun);
    pack();
}

}  // namespace KMRD
