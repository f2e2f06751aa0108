// Native routines that stand for the programs six titles start at known entry points (entry key =
// page x 256 + word). The start recognises the key; the runner's first step performs the routine and
// the coprocessor stays busy while its cost runs down. An entry without a routine is interpreted,
// which gives the same results, only with the program's own timing.
#include "emulator/coprocessors/Coprocessor7F40.h"

namespace KMRD {

namespace {

struct BuiltinEntry {
    uint16_t key;
    void (Coprocessor7F40::*routine)(); // null: interpreted
};

// Cost units every routine adds when it is performed.
constexpr int32_t kBuiltinStartCost = 2228;

const BuiltinEntry kBuiltinEntries[] = {
    {0x000, nullptr}, {0x210, nullptr}, {0x300, nullptr}, {0x500, nullptr}, {0x700, nullptr},
    {0x800, nullptr}, {0x801, nullptr}, {0xB00, nullptr}, {0xC00, nullptr},
};

const BuiltinEntry* findBuiltin(uint16_t key) {
    for (const BuiltinEntry& entry : kBuiltinEntries)
        if (entry.key == key) return &entry;
    return nullptr;
}

} // namespace

bool Coprocessor7F40::isBuiltinEntry(uint16_t key) {
    return findBuiltin(key) != nullptr;
}

bool Coprocessor7F40::performBuiltin() {
    builtinPending = 0;
    const BuiltinEntry* entry = slot <= 1 ? findBuiltin(uint16_t(pc | pageTags[slot] << 8)) : nullptr;
    if (entry == nullptr || entry->routine == nullptr) return false;
    (this->*entry->routine)();
    cost += kBuiltinStartCost;
    return true;
}

void Coprocessor7F40::finishBuiltin() {
    // Entry 0x000 defers its routine to the end of its wait; without a routine it simply ends.
    busy = 0;
    cost = 0;
}

} // namespace KMRD
