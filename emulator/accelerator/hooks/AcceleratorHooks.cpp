// The lookup that walks a group's hook table and the one function that applies a row.

#include "emulator/accelerator/hooks/AcceleratorHooks.h"

namespace KMRD {

namespace {

using Cpu = KX1_CPU65816<KX1Core>;

// With a title slot, the row's own address is not compared; the running title's entry in
// hookAddresses is compared instead.
bool atRunningTitlesAddress(const HookRow& row, uint32_t address24) {
    if (row.titleSlot == kAnyTitle) return row.address == address24;
    return System::s_load.hookAddresses[row.titleSlot] == address24;
}

// Sets the program address after a Native row. Return pulls a word and adds 1, staying in the
// current bank.
void resume(KX1& k, const HookExit& exit) {
    switch (exit.resume) {
        case HookResume::None:
            break;
        case HookResume::Return:
            k.pc = uint16_t(Cpu::pull16(k) + 1);
            break;
        case HookResume::LongReturn: {
            const uint32_t pulled = Cpu::pull24(k);
            // The +1 wraps inside the low word, so a pulled $C1FFFF resumes at $C1:0000, not
            // $C2:0000.
            setProgramWord(k, uint32_t(uint16_t(pulled + 1)) | (pulled & 0xFF0000));
            break;
        }
        case HookResume::Fixed:
            k.pc = exit.address;
            break;
    }
}

}  // namespace

// Rows are tried in table order. A failing condition lets a later row at the same address match.
const HookRow* findHook(System& sys, const HookTable& table, uint32_t address24) {
    for (size_t n = 0; n < table.count; ++n) {
        const HookRow& row = table.rows[n];
        if (!atRunningTitlesAddress(row, address24)) continue;
        if (!row.condition || row.condition(sys)) return &row;
    }
    return nullptr;
}

bool applyHook(System& sys, const HookRow& row) {
    KX1& k = sys.kx1;
    if (row.kind == HookKind::Wait) {
        k.cycles = sys.cycles;
        return true;
    }
    // Taken before the effect, so a Charged row counts from the counter as it was at the hook.
    const int32_t ownCycles = k.cycles;
    const bool second = row.effect && row.effect(sys);
    // An 8-bit index keeps zero high bytes whatever the routine left.
    clearNarrowIndexHighBytes(k);
    // Adjust skips resume and timing, so the instruction at the program address runs next.
    if (row.kind == HookKind::Adjust) return false;
    resume(k, second ? row.secondExit : row.exit);
    switch (row.time) {
        case HookTime::Main:
            k.cycles = sys.cycles;
            break;
        case HookTime::Charged:
            k.cycles = ownCycles + row.cost;
            break;
        case HookTime::MainPlus:
            k.cycles = sys.cycles + row.cost;
            break;
    }
    return true;
}

}  // namespace KMRD
