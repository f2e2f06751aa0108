// The coprocessor's run: the machine state unpacked from the register file once, one handler per
// step through the table of the current instruction mode, packed back at the end.
//
// The pipeline holds the opcode fetched ahead. Each step takes it and refills the pipeline from R15
// before the handler runs, so an instruction at X executes with R15 = X + 1 and the byte at X + 1
// in the pipeline; that byte runs next even when the instruction moved R15 (the delay slot).

#include "emulator/coprocessors/rzp/RZP.h"

#include <array>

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

// What a step of each instruction touches besides its opcode fetch: operand bytes (bits 0-1), RAM
// always, ROM through the ROM read bank, or RAM only when it draws a pending pixel span first; and
// whether it drops the pipeline refill unread (the stop).
constexpr uint8_t kRzpOperandMask = 0x03, kRzpTouchesRam = 0x04, kRzpTouchesRom = 0x08, kRzpFlushesSpan = 0x10,
                  kRzpDropsRefill = 0x20;

struct RzpAccessRow {
    RZP::Handler handler;
    uint8_t access;
};

const RzpAccessRow kRzpAccessRows[] = {
    {&RZP::branch, 1},
    {&RZP::loadByteImmediate, 1},
    {&RZP::loadWordImmediate, 2},
    {&RZP::loadWord, kRzpTouchesRam},
    {&RZP::loadByte, kRzpTouchesRam},
    {&RZP::storeWord, kRzpTouchesRam},
    {&RZP::storeByte, kRzpTouchesRam},
    {&RZP::storeBack, kRzpTouchesRam},
    {&RZP::loadShort, 1 | kRzpTouchesRam},
    {&RZP::storeShort, 1 | kRzpTouchesRam},
    {&RZP::loadAddress, 2 | kRzpTouchesRam},
    {&RZP::storeAddress, 2 | kRzpTouchesRam},
    {&RZP::readPixel, kRzpTouchesRam},
    {&RZP::romByte, kRzpTouchesRom},
    {&RZP::romByteHigh, kRzpTouchesRom},
    {&RZP::romByteLow, kRzpTouchesRom},
    {&RZP::romByteSigned, kRzpTouchesRom},
    {&RZP::colourFromRom, kRzpTouchesRom | kRzpFlushesSpan},
    {&RZP::plot, kRzpFlushesSpan},
    {&RZP::colour, kRzpFlushesSpan},
    {&RZP::plotOption, kRzpFlushesSpan},
    {&RZP::stop, kRzpFlushesSpan | kRzpDropsRefill},
};

// Per mode and opcode, from the dispatch tables (built once, read only by runs without both grants).
const std::array<std::array<uint8_t, 256>, 4>& rzpAccess() {
    static const auto table = [] {
        std::array<std::array<uint8_t, 256>, 4> access{};
        for (uint32_t mode = 0; mode < 4; ++mode)
            for (uint32_t opcode = 0; opcode < 256; ++opcode)
                for (const RzpAccessRow& row : kRzpAccessRows)
                    if (kRzpDispatch.mode[mode][opcode] == row.handler) access[mode][opcode] = row.access;
        return access;
    }();
    return table;
}

}  // namespace

void RZP::unpack() {
    for (int i = 0; i < 16; ++i) r[i] = uint16_t(regs[2 * i] | regs[2 * i + 1] << 8);
    regs[0x31] &= 0x7F;  // the interrupt flag clears when a run starts
    const uint32_t status = uint32_t(regs[0x30] | regs[0x31] << 8);
    result = ((status & kStatusZero) ? 0u : 1u) | ((status & kStatusSign) ? 0x10000u : 0u);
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
    if (zeroFlag()) status |= kStatusZero;
    if (carry) status |= kStatusCarry;
    if (signFlag()) status |= kStatusSign;
    if (overflow) status |= kStatusOverflow;
    status |= prefix & (kPrefixMode | kPrefixPair);
    regs[0x30] = uint8_t(status);
    regs[0x31] = uint8_t(status >> 8);
    savedSelect = prefix & 0xFF;
}

void RZP::run(int32_t steps) {
    if (steps < 1) steps = 1;
    // A run that resumes decodes with the mode bits it saved; within a run each handler names the
    // table of the next byte.
    uint32_t table = regs[0x31] & 3u;  // status bits 8-9
    followWindow();
    if ((regs[0x3A] & kGrantBoth) != kGrantBoth) {
        runWithoutGrants(steps, table);
        return;
    }
    unpack();
    do {
        const uint32_t opcode = pipeline;
        pipeline = fetch(r[15]);
        const Handler handler = kRzpDispatch.mode[table][opcode];
        table = (this->*handler)(opcode);
    } while (--steps > 0 && table != kEndRun);
    pack();
}

// A run that cannot take its first step leaves the register file untouched.
void RZP::runWithoutGrants(int32_t steps, uint32_t table) {
    if (!mayStep(table, pipeline, uint16_t(regs[0x1E] | regs[0x1F] << 8))) return;
    unpack();
    do {
        const uint32_t opcode = pipeline;
        if (!mayStep(table, opcode, r[15])) break;
        // A refill the step drops is made only where it may read (it can fill a line from the ROM).
        if (!(rzpAccess()[table][opcode] & kRzpDropsRefill) || mayFetch(r[15])) pipeline = fetch(r[15]);
        const Handler handler = kRzpDispatch.mode[table][opcode];
        table = (this->*handler)(opcode);
    } while (--steps > 0 && table != kEndRun);
    pack();
}

bool RZP::mayStep(uint32_t table, uint32_t opcode, uint16_t pc) const {
    const uint8_t granted = regs[0x3A] & kGrantBoth;
    const uint8_t access = rzpAccess()[table][opcode];
    const auto grantOf = [&](const uint8_t* bank) { return isRamBank(bank) ? kGrantRam : kGrantRom; };
    uint8_t needs = 0;
    if (access & kRzpTouchesRam) needs |= kGrantRam;
    if ((access & kRzpFlushesSpan) && spanEnd != kNoSpan) needs |= kGrantRam;
    if (access & kRzpTouchesRom) needs |= grantOf(romBanks[romReadBank]);
    if ((needs & ~granted) != 0) return false;
    // The pipeline refill at R15 (unless the step drops it) and the operand bytes after it.
    for (uint32_t i = (access & kRzpDropsRefill) ? 1 : 0; i <= (access & kRzpOperandMask); ++i)
        if (!mayFetch(uint16_t(pc + i))) return false;
    return true;
}

bool RZP::mayFetch(uint16_t address) const {
    const uint32_t offset = uint16_t(address - cacheStart);
    if (offset < kCacheBytes && (cacheValid >> (offset / kCacheLineBytes) & 1u)) return true;
    return (regs[0x3A] & (isRamBank(programBank) ? kGrantRam : kGrantRom)) != 0;
}

void RZP::fillCacheLine(uint32_t line) {
    const uint32_t first = line * kCacheLineBytes;
    for (uint32_t i = 0; i < kCacheLineBytes; ++i)
        regs[kCacheFirst + first + i] = programBank[uint16_t(cacheStart + first + i)];
    cacheValid |= 1u << line;
}

}  // namespace KMRD
