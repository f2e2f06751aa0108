// The $7F40 coprocessor's instructions: one operation per opcode group, entered with `instruction`
// holding the word (opcode in bits 8-15, operand in bits 0-7) and pc already past it. Values are 24
// bits wide; a selector (operand bits 0-6) outside the set an instruction reads or writes makes the
// instruction do nothing at all.
#include "emulator/coprocessors/Coprocessor7F40.h"

#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

// Values live in the low 24 bits of wider integers, and every result written back to acc, the
// products or a register is masked with this, so nothing is carried above bit 23.
constexpr uint32_t kMask24 = 0xFFFFFF;
// Bit 23 is the sign: setNZ takes N from it, and add and subtract use it for overflow.
constexpr uint32_t kSign24 = 0x800000;

// Selectors 80-95.
constexpr uint32_t kConstants[16] = {0x000000, 0xFFFFFF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFF00,
                                     0x800000, 0x7FFFFF, 0x008000, 0x007FFF, 0xFF7FFF, 0xFFFF7F,
                                     0x010000, 0xFEFFFF, 0x000100, 0x00FEFF};
// The accumulator's pre-shift by the opcode's low two bits.
constexpr uint8_t kPreShift[4] = {0, 1, 8, 16};

// Selectors are operand bits 0-6. arithmeticSource accepts 1, 2, 3, 8, 12, 80-95 and 96-111. Loads
// and stores also take 19, 28 and 40. Bus transfers use 46 and 47.
enum Selector : uint8_t {
    kProductHigh = 1,
    kProductLow = 2,
    kBusData = 3,
    kRomData = 8,
    kRamData = 12,
    kBusAddress = 19,
    kRamAddress = 28,
    kPageRegister = 40,
    kBusRead = 46,
    kBusAccess = 47,
    kFirstConstant = 80,
    kFirstRegister = 96,
    kLastRegister = 111,
};

// Moves bit 23 up to bit 31 and shifts it back arithmetically, so it fills the upper bits and
// anything above bit 23 is dropped: 0xFFFFFF gives -1 and 0x7FFFFF gives 8,388,607.
int64_t signExtend24(uint32_t value) {
    return int32_t(value << 8) >> 8;
}

// The register a selector names, or -1.
int registerOf(uint8_t selector) {
    // Selector 96 is register 0 and 111 is register 15, so 100 gives 4.
    return selector >= kFirstRegister && selector <= kLastRegister ? selector - kFirstRegister : -1;
}

} // namespace

// ---------------------------------------------------------------- operands and flags

int32_t Coprocessor7F40::registerValue(unsigned n) const {
    // Register n is three little-endian bytes at kRegisterFile + 3n, read straight from the window
    // bytes rather than through read8. The result is 0 to 0xFFFFFF and is not sign-extended.
    const uint8_t* bytes = &windowByte(uint16_t(kRegisterFile + 3 * n));
    return int32_t(bytes[0] | bytes[1] << 8 | bytes[2] << 16);
}

uint32_t Coprocessor7F40::ramDataValue() const {
    return uint32_t(ramData[0] | ramData[1] << 8 | ramData[2] << 16);
}

// Bit 7 of the operand is ignored. A false return makes every caller skip its operation entirely,
// with acc, products and flags all left unchanged.
bool Coprocessor7F40::arithmeticSource(uint8_t selector, uint32_t& value) const {
    selector &= 0x7F;
    switch (selector) {
    case kProductHigh:
        value = uint32_t(productHigh) & kMask24;
        return true;
    case kProductLow:
        value = uint32_t(productLow) & kMask24;
        return true;
    case kBusData:
        value = busData;
        return true;
    case kRomData:
        value = uint32_t(romData) & kMask24;
        return true;
    case kRamData:
        value = ramDataValue();
        return true;
    default:
        break;
    }
    if (selector >= kFirstConstant && selector < kFirstRegister) {
        value = kConstants[selector - kFirstConstant];
        return true;
    }
    if (const int n = registerOf(selector); n >= 0) {
        value = uint32_t(registerValue(unsigned(n)));
        return true;
    }
    return false;
}

// Only the operand is shifted; acc keeps its value. Bits pushed past bit 23 are lost: acc 0x123456
// under opcode 0x82 (low bits 2, shift 8) gives 0x345600.
uint32_t Coprocessor7F40::shiftedAcc() const {
    return (uint32_t(acc) << kPreShift[(instruction >> 8) & 3]) & kMask24;
}

// Z tests only the low 24 bits, so a sum of 0x1000000 sets Z. C and V are left for the caller.
void Coprocessor7F40::setNZ(uint32_t result) {
    flags = uint8_t((flags & ~(kFlagN | kFlagZ)) | ((result & kSign24) ? kFlagN : 0) |
                    ((result & kMask24) == 0 ? kFlagZ : 0));
}

// C is bit 24 of the sum. V is set when both inputs share a sign that the sum lacks. For example,
// 0x7FFFFF + 1 gives 0x800000 with N and V set, and 0xFFFFFF + 1 gives acc 0 with Z and C set.
void Coprocessor7F40::add(uint32_t x, uint32_t y) {
    const uint32_t sum = x + y;
    acc = int32_t(sum & kMask24);
    setNZ(sum);
    const bool carry = sum > kMask24;
    const bool overflow = (~(x ^ y) & (x ^ sum) & kSign24) != 0;
    flags = uint8_t((flags & ~(kFlagC | kFlagV)) | (carry ? kFlagC : 0) | (overflow ? kFlagV : 0));
}

// acc is not written here, so compares keep only the flags while 0x88-0x97 store the return value.
// C means no borrow (x >= y). For example, 1 - 2 gives difference -1: N is set, C is clear and
// 0xFFFFFF is returned.
uint32_t Coprocessor7F40::subtract(uint32_t x, uint32_t y) {
    const int32_t difference = int32_t(x & kMask24) - int32_t(y & kMask24);
    const uint32_t result = uint32_t(difference);
    setNZ(result);
    const bool noBorrow = difference >= 0;
    const bool overflow = ((x ^ y) & (x ^ result) & kSign24) != 0;
    flags = uint8_t((flags & ~(kFlagC | kFlagV)) | (noBorrow ? kFlagC : 0) | (overflow ? kFlagV : 0));
    return result & kMask24;
}

// C and V keep their earlier values; only N and Z follow the new acc.
void Coprocessor7F40::logic(uint32_t value) {
    acc = int32_t(value & kMask24);
    setNZ(value);
}

// The product is up to 48 bits: the low 24 go to productLow and the next 24 to productHigh, and
// acc and flags stay as they were. For example, acc 0xFFFFFF (-1) times 2 gives productLow
// 0xFFFFFE and productHigh 0xFFFFFF.
void Coprocessor7F40::multiply(int64_t factor) {
    const int64_t product = signExtend24(uint32_t(acc) & kMask24) * factor;
    productLow = int32_t(product & kMask24);
    productHigh = int32_t((product >> 24) & kMask24);
}

// Kinds by the opcode's bits 3-4: logical right, arithmetic right, rotate right, left.
void Coprocessor7F40::shift(uint32_t count) {
    // Only count bits 0-4 are used, 0-31. A logical shift of 24 or more gives 0, and an arithmetic
    // one of a negative value gives 0xFFFFFF. A rotate of 0 or 24-31 leaves acc unchanged, though
    // N and Z are still set from it.
    const unsigned n = count & 0x1F;
    const uint32_t a = uint32_t(acc) & kMask24;
    uint32_t result = a;
    switch ((instruction >> 11) & 3) {
    case 0:
        result = a >> n;
        break;
    case 1:
        result = a >> n;
        if (a & kSign24) result |= n >= 24 ? kMask24 : (kMask24 << (24 - n)) & kMask24;
        break;
    case 2:
        if (n >= 1 && n <= 23) result = ((a >> n) | (a << (24 - n))) & kMask24;
        break;
    default:
        result = (a << n) & kMask24;
        break;
    }
    acc = int32_t(result);
    setNZ(result);
}

// 0x08-0x0B and 0x28-0x2B are unconditional. The next groups of four test Z, C, N and then V, and
// each branches only when its flag is set: for example 0x38 gives (0x18 - 8) >> 2 = 4, which tests
// V.
bool Coprocessor7F40::condition() const {
    const uint8_t opcode = uint8_t(instruction >> 8);
    switch (((opcode & 0x1F) - 0x08) >> 2) {
    case 0:
        return true;
    case 1:
        return (flags & kFlagZ) != 0;
    case 2:
        return (flags & kFlagC) != 0;
    case 3:
        return (flags & kFlagN) != 0;
    default:
        return (flags & kFlagV) != 0;
    }
}

// An eight-entry ring: a ninth push overwrites the oldest entry. pc is already past the call word,
// so the saved return is the following word.
void Coprocessor7F40::push() {
    const uint8_t top = stackPointer & 7;
    stackPc[top] = pc;
    stackPage[top] = pageTags[slot & 1];
    stackPointer = (top + 1) & 7;
}

// ---------------------------------------------------------------- flow

void Coprocessor7F40::exec00() {}

// Bits 0 and 1 of the jump and call opcodes: the target is acc's low byte; the jump is far.
void Coprocessor7F40::jump() {
    // Example: opcode 0x0B goes to the page in pageRegister at acc's low byte. A far target may
    // need a free slot or may be out of range, and selectCachePage then stops with a fault.
    const uint8_t opcode = uint8_t(instruction >> 8);
    const uint8_t target = (opcode & 1) ? uint8_t(acc) : uint8_t(instruction);
    if (opcode & 2)
        selectCachePage(pageRegister, target);
    else
        pc = target;
}

void Coprocessor7F40::exec08() {
    if (condition()) jump();
}

void Coprocessor7F40::exec24() {
    // Opcodes 0x24-0x27 test V, C, Z and N. Operand bit 0 says which state skips: for example 0x26
    // with operand 1 skips when Z is set. skip=1 makes runStep fetch the next word and drop it.
    static constexpr uint8_t kFlagOf[4] = {kFlagV, kFlagC, kFlagZ, kFlagN};
    const bool set = (flags & kFlagOf[(instruction >> 8) & 3]) != 0;
    if (set == ((instruction & 1) != 0)) skip = 1;
}

// The push comes before the jump so that the page saved is the caller's, not the target's.
void Coprocessor7F40::exec28() {
    if (!condition()) return;
    push();
    jump();
}

// Pops without a matching push wrap to entry 7 and use whatever it holds. The page is reselected,
// so returning can also fault.
void Coprocessor7F40::exec3C() {
    stackPointer = (stackPointer - 1) & 7;
    selectCachePage(stackPage[stackPointer], stackPc[stackPointer]);
}

void Coprocessor7F40::execFC() {
    busy = 0;
    pc = uint8_t(pc - 1);
}

// ---------------------------------------------------------------- compare and test

void Coprocessor7F40::exec48() {
    // A compare: the flags come from v - shiftedAcc and acc is unchanged. 0x50-0x57 reverse the
    // order.
    if (uint32_t v; arithmeticSource(uint8_t(instruction), v)) subtract(v, shiftedAcc());
}

void Coprocessor7F40::exec4C() {
    subtract(instruction & 0xFF, shiftedAcc());
}

void Coprocessor7F40::exec50() {
    if (uint32_t v; arithmeticSource(uint8_t(instruction), v)) subtract(shiftedAcc(), v);
}

void Coprocessor7F40::exec54() {
    subtract(shiftedAcc(), instruction & 0xFF);
}

// Reached from both 0x58 and 0x5B; C and V stay unchanged.
void Coprocessor7F40::exec58() {
    setNZ(uint32_t(acc));
}

void Coprocessor7F40::exec59() {
    // Sign-extends the low byte: for example 0x80 becomes 0xFFFF80.
    uint32_t a = uint32_t(acc) & 0xFF;
    if (a & 0x80) a |= 0xFFFF00;
    logic(a);
}

void Coprocessor7F40::exec5A() {
    uint32_t a = uint32_t(acc) & 0xFFFF;
    if (a & 0x8000) a |= 0xFF0000;
    logic(a);
}

// ---------------------------------------------------------------- loads

void Coprocessor7F40::exec60() {
    // Loads change no flags. An unknown selector leaves acc as it was.
    uint32_t value;
    switch (instruction & 0x7F) {
    case kBusAddress:
        value = uint32_t(busAddress) & kMask24;
        break;
    case kRamAddress:
        value = uint32_t(ramAddress) & kMask24;
        break;
    case kPageRegister:
        value = pageRegister;
        break;
    default:
        if (!arithmeticSource(uint8_t(instruction), value)) return;
        break;
    }
    acc = int32_t(value);
}

// Selectors 46 and 47 both read the byte at busAddress (bank from bits 16-23) without advancing
// it; 0x40 does the advance. A register gives its low byte.
void Coprocessor7F40::exec61() {
    const uint8_t selector = instruction & 0x7F;
    if (selector == kBusRead || selector == kBusAccess)
        busData = system->read8(uint8_t(busAddress >> 16), uint16_t(busAddress));
    else if (const int n = registerOf(selector); n >= 0)
        busData = uint8_t(registerValue(unsigned(n)));
}

void Coprocessor7F40::exec62() {
    if (const int n = registerOf(instruction & 0x7F); n >= 0) busAddress = registerValue(unsigned(n));
}

// Only the register's low 16 bits are kept.
void Coprocessor7F40::exec63() {
    if (const int n = registerOf(instruction & 0x7F); n >= 0)
        pageRegister = uint16_t(registerValue(unsigned(n)));
}

void Coprocessor7F40::exec64() {
    acc = instruction & 0xFF;
}

void Coprocessor7F40::exec65() {
    busData = uint8_t(instruction);
}

void Coprocessor7F40::exec66() {
    busAddress = instruction & 0xFF;
}

void Coprocessor7F40::exec67() {
    pageRegister = instruction & 0xFF;
}

// Opcode low bits 0-2 pick the ramData byte; the table maps no opcode with low bits 3 here. The
// byte is read through this class's read8.
void Coprocessor7F40::exec68() {
    ramData[(instruction >> 8) & 3] = read8(dataRamAddress(uint32_t(acc)));
}

// The operand is ORed in, not added: ramAddress 0x1F0 with operand 0x20 still reads 0x1F0.
void Coprocessor7F40::exec6C() {
    ramData[(instruction >> 8) & 3] =
        read8(dataRamAddress((uint32_t(ramAddress) & 0xFFF) | (instruction & 0xFF)));
}

// Only acc bits 0-9 index the data ROM, so indexes are 0-1023.
void Coprocessor7F40::exec70() {
    romData = s_dataRom[acc & 0x3FF];
}

void Coprocessor7F40::exec74() {
    romData = s_dataRom[instruction & 0x3FF];
}

void Coprocessor7F40::exec7C() {
    pageRegister = uint16_t((pageRegister & 0xFF00) | (instruction & 0xFF));
}

void Coprocessor7F40::exec7D() {
    // Only operand bits 0-6 go into the high byte, so pageRegister stays below 0x8000.
    pageRegister = uint16_t((pageRegister & 0x00FF) | (instruction & 0x7F) << 8);
}

// Wraps at 24 bits, so 0xFFFFFF becomes 0.
void Coprocessor7F40::exec40() {
    busAddress = (busAddress + 1) & int32_t(kMask24);
}

// ---------------------------------------------------------------- arithmetic and logic

void Coprocessor7F40::exec80() {
    if (uint32_t v; arithmeticSource(uint8_t(instruction), v)) add(shiftedAcc(), v);
}

void Coprocessor7F40::exec84() {
    add(shiftedAcc(), instruction & 0xFF);
}

void Coprocessor7F40::exec88() {
    if (uint32_t v; arithmeticSource(uint8_t(instruction), v)) acc = int32_t(subtract(v, shiftedAcc()));
}

void Coprocessor7F40::exec8C() {
    acc = int32_t(subtract(instruction & 0xFF, shiftedAcc()));
}

void Coprocessor7F40::exec90() {
    if (uint32_t v; arithmeticSource(uint8_t(instruction), v)) acc = int32_t(subtract(shiftedAcc(), v));
}

void Coprocessor7F40::exec94() {
    acc = int32_t(subtract(shiftedAcc(), instruction & 0xFF));
}

// The selector value is sign-extended, while 0x9C-0x9F multiply by the operand byte taken as
// 0-255.
void Coprocessor7F40::exec98() {
    uint32_t v;
    if (arithmeticSource(uint8_t(instruction), v)) multiply(signExtend24(v));
}

void Coprocessor7F40::exec9C() {
    multiply(instruction & 0xFF);
}

// The complement sets bits above 23, but logic masks them off.
void Coprocessor7F40::execA0() {
    if (uint32_t v; arithmeticSource(uint8_t(instruction), v)) logic(~(shiftedAcc() ^ v));
}

void Coprocessor7F40::execA4() {
    logic(~(shiftedAcc() ^ (instruction & 0xFF)));
}

void Coprocessor7F40::execA8() {
    if (uint32_t v; arithmeticSource(uint8_t(instruction), v)) logic(shiftedAcc() ^ v);
}

void Coprocessor7F40::execAC() {
    logic(shiftedAcc() ^ (instruction & 0xFF));
}

void Coprocessor7F40::execB0() {
    if (uint32_t v; arithmeticSource(uint8_t(instruction), v)) logic(shiftedAcc() & v);
}

void Coprocessor7F40::execB4() {
    logic(shiftedAcc() & (instruction & 0xFF));
}

void Coprocessor7F40::execB8() {
    if (uint32_t v; arithmeticSource(uint8_t(instruction), v)) logic(shiftedAcc() | v);
}

void Coprocessor7F40::execBC() {
    logic(shiftedAcc() | (instruction & 0xFF));
}

// ---------------------------------------------------------------- shifts and rotates

// 0xC0-0xDF: the kind by opcode bits 3-4 (shift), the count from a selector or from the operand.
void Coprocessor7F40::execC0() {
    if (uint32_t v; arithmeticSource(uint8_t(instruction), v)) shift(v);
}

// The whole word is passed, and shift keeps only operand bits 0-4.
void Coprocessor7F40::execC4() {
    shift(instruction);
}

// ---------------------------------------------------------------- stores

void Coprocessor7F40::execE0() {
    // ramAddress keeps only 12 bits. Registers are written byte by byte through write8, like a
    // write from outside.
    const uint32_t a = uint32_t(acc) & kMask24;
    switch (instruction & 0x7F) {
    case kBusData:
        busData = uint8_t(a);
        return;
    case kRamData:
        ramData[0] = uint8_t(a);
        ramData[1] = uint8_t(a >> 8);
        ramData[2] = uint8_t(a >> 16);
        return;
    case kBusAddress:
        busAddress = int32_t(a);
        return;
    case kRamAddress:
        ramAddress = int32_t(a & 0xFFF);
        return;
    case kPageRegister:
        pageRegister = uint16_t(a);
        return;
    default:
        if (const int n = registerOf(instruction & 0x7F); n >= 0)
            writeRegister24(uint16_t(kRegisterFile + 3 * n), int32_t(a));
        return;
    }
}

// Only selector 47 writes to the bus; 46 is a read-only selector. For a register, busData fills
// the low byte and the two upper bytes become zero.
void Coprocessor7F40::execE1() {
    const uint8_t selector = instruction & 0x7F;
    if (selector == kBusAccess)
        system->write8(uint8_t(busAddress >> 16), uint16_t(busAddress), busData);
    else if (const int n = registerOf(selector); n >= 0)
        writeRegister24(uint16_t(kRegisterFile + 3 * n), busData);
}

// The byte goes through write8, so a write landing on an action register performs its action.
void Coprocessor7F40::execE8() {
    write8(dataRamAddress(uint32_t(acc)), ramData[(instruction >> 8) & 3]);
}

void Coprocessor7F40::execEC() {
    write8(dataRamAddress((uint32_t(ramAddress) & 0xFFF) | (instruction & 0xFF)),
           ramData[(instruction >> 8) & 3]);
}

// An exchange: acc takes the register, and the register gets acc's old low 24 bits.
void Coprocessor7F40::execF0() {
    const int n = registerOf(instruction & 0x7F);
    if (n < 0) return;
    const int32_t old = acc;
    acc = registerValue(unsigned(n));
    writeRegister24(uint16_t(kRegisterFile + 3 * n), old & int32_t(kMask24));
}

// pc, the call stack, skip and the register file in the window are not cleared.
void Coprocessor7F40::execF8() {
    acc = productLow = productHigh = romData = ramAddress = busAddress = 0;
    ramData[0] = ramData[1] = ramData[2] = 0;
    pageRegister = 0;
    busData = 0;
    flags = 0;
}

} // namespace KMRD
