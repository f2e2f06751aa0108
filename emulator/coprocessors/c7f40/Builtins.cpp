// Native routines that stand for the programs six titles start at known entry points (entry key =
// page x 256 + word). The start recognises the key; the runner's first step performs the routine and
// the coprocessor stays busy while its cost runs down, 1,024 units a step against about 278.5 units
// for each instruction of the program the routine stands for. Entry 0x000 only starts its wait there:
// its routine runs when the wait is over.
#include "emulator/coprocessors/Coprocessor7F40.h"

#include "emulator/coprocessors/c7f40/BuiltinMath.h"
#include "emulator/cpu/System.h"

namespace KMRD {

namespace {

// The titles with native routines, and where 0x800 finds its vertices: group A, then group B.
struct BuiltinTitle {
    uint16_t title;
    uint8_t vertexBank;
};

constexpr BuiltinTitle kBuiltinTitles[] = {
    {4370, 0x28}, {4375, 0x28}, {4376, 0x28}, {4412, 0x08}, {4413, 0x08}, {4414, 0x08},
};

struct BuiltinEntry {
    uint32_t key;
    void (Coprocessor7F40::*routine)();
};

const BuiltinEntry kBuiltinEntries[] = {
    {0x000, &Coprocessor7F40::defer000},    {0x210, &Coprocessor7F40::builtin210},
    {0x300, &Coprocessor7F40::builtin300},  {0x500, &Coprocessor7F40::builtin500},
    {0x700, &Coprocessor7F40::builtin700},  {0x800, &Coprocessor7F40::builtin800},
    {0x801, &Coprocessor7F40::builtin801},  {0xB00, &Coprocessor7F40::builtinB00},
    {0xC00, &Coprocessor7F40::builtinC00},
};

using c7f40::kInstructionCost;

// Cost units every routine adds when it is performed: 8 instructions.
constexpr int32_t kBuiltinStartCost = kInstructionCost[8];
// The wait of entry 0x000: 7,000 program instructions.
constexpr int32_t kDeferredWait = 0x1DC000;
// Longer runs of instructions are charged thirteen at a time.
constexpr uint32_t kLongestIncrement = 13;

const BuiltinEntry* findBuiltin(uint32_t key) {
    for (const BuiltinEntry& entry : kBuiltinEntries)
        if (entry.key == key) return &entry;
    return nullptr;
}

const BuiltinTitle* findBuiltinTitle(uint16_t title) {
    for (const BuiltinTitle& t : kBuiltinTitles)
        if (t.title == title) return &t;
    return nullptr;
}

} // namespace

bool Coprocessor7F40::hasBuiltins(uint16_t title) {
    return findBuiltinTitle(title) != nullptr;
}

uint8_t Coprocessor7F40::vertexBank(uint16_t title) {
    const BuiltinTitle* t = findBuiltinTitle(title);
    return t != nullptr ? t->vertexBank : 0x08;
}

bool Coprocessor7F40::isBuiltinEntry(uint32_t key) {
    return findBuiltin(key) != nullptr;
}

bool Coprocessor7F40::performBuiltin() {
    builtinPending = 0;
    const BuiltinEntry* entry = slot <= 1 ? findBuiltin(entryKey()) : nullptr;
    if (entry == nullptr) return false;
    (this->*entry->routine)();
    cost += kBuiltinStartCost;
    return true;
}

void Coprocessor7F40::defer000() {
    cost = kDeferredWait;
}

void Coprocessor7F40::finishBuiltin() {
    if (slot <= 1 && pageTags[slot] == 0 && pc == 0) {
        // The sprite table builder runs at the end of its wait; what it costs beyond the wait keeps
        // the coprocessor busy, with pc moved off word 0 so that the next expiry does not run it again.
        cost = kInstructionCost[1];
        builtin000();
        cost -= kDeferredWait;
        if (cost > 0) {
            pc = 255;
            return;
        }
    }
    busy = 0;
    cost = 0;
}

void Coprocessor7F40::chargeInstructions(uint32_t count) {
    cost += int32_t(count / kLongestIncrement) * kInstructionCost[kLongestIncrement] +
            kInstructionCost[count % kLongestIncrement];
}

void Coprocessor7F40::loadRegisterCache() {
    for (unsigned n = 0; n < 16; ++n)
        registerCache[n] = registerValue(n);
}

void Coprocessor7F40::writeBackRegisters(unsigned count) {
    for (unsigned n = 0; n < count; ++n)
        writeRegister24(uint16_t(kRegisterFile + 3 * n), registerCache[n]);
}

void Coprocessor7F40::keepProduct(int64_t product) {
    productLow = int32_t(product & c7f40::kValueMask);
    productHigh = int32_t((product >> 24) & c7f40::kValueMask);
}

uint8_t Coprocessor7F40::nextBusByte() {
    const uint8_t value = system->read8(uint8_t(busAddress >> 16), uint16_t(busAddress));
    busAddress = int32_t((uint32_t(busAddress) + 1) & c7f40::kValueMask);
    return value;
}

uint32_t Coprocessor7F40::nextBusBytes(unsigned count) {
    uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i)
        value |= uint32_t(nextBusByte()) << 8 * i;
    return value;
}

} // namespace KMRD
