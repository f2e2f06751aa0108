/*
 * Holds the one hook state the per-title rules read, and their view of work RAM.
 * bindTitleHookSlots first resets every slot to unbound. It then walks the binding table and binds
 * each slot named by a row whose title range contains the title to that row's member of
 * sys.titleHooks; the member's type sets the slot's width. Watched bytes pair three atomic
 * addresses, where -1 means unset, with an atomic pointer to the RAM, and any missing piece reads
 * as 0. The countDown functions forward to HookSlot::countDown.
 */
#include "emulator/video/flash/lqphoto/TitleWatch.h"

#include "emulator/cpu/System.h"
#include "emulator/titles/FlashHookBindings.h"

namespace lqphoto {

namespace {
// The single instance that titleHookState returns; unbinding replaces it wholesale rather than
// editing slots one by one.
TitleHookState g_hookState;
std::atomic<const uint8_t*> g_workRam{nullptr};
// -1 marks an unset watch; int64_t holds every address below kWorkRamSize as well as that
// sentinel.
std::atomic<int64_t> g_watched[3] = {-1, -1, -1};

HookSlot& slotOf(TitleHookState& h, KMRD::titles::FlashHookSlot slot) {
    using S = KMRD::titles::FlashHookSlot;
    switch (slot) {
    case S::Counter0: return h.counter[0];
    case S::Counter1: return h.counter[1];
    case S::Counter2: return h.counter[2];
    case S::Counter3: return h.counter[3];
    case S::FlagWord: return h.flagWord;
    case S::SecondWord: return h.secondWord;
    case S::StateByte0: return h.stateByte[0];
    case S::StateByte1: return h.stateByte[1];
    case S::StateByte2: return h.stateByte[2];
    case S::Flag: return h.flag;
    case S::Value0: return h.value[0];
    case S::Value1: return h.value[1];
    case S::MachineValue: return h.machineValue;
    case S::ScrollWord0: return h.scrollWord[0];
    // ScrollWord1 breaks out to the final return, which also keeps every path of the function
    // returning a reference.
    case S::ScrollWord1: break;
    }
    return h.scrollWord[1];
}
} // namespace

TitleHookState& titleHookState() {
    return g_hookState;
}

void unbindTitleHookSlots() {
    // A default TitleHookState points every slot back at g_unboundSlotWord, so stores are dropped
    // and loads read zero.
    g_hookState = TitleHookState{};
}

void bindTitleHookSlots(uint16_t title, KMRD::System& sys) {
    // Unbinding first keeps a slot with no row for this title from still pointing at the previous
    // title's field.
    unbindTitleHookSlots();
    for (const KMRD::titles::FlashHookBinding& row : KMRD::titles::flashHookBindings()) {
        // The range is inclusive: a row with first 4278 and last 4280 applies to 4279. A later
        // matching row for the same slot overwrites an earlier one.
        if (title < row.first || title > row.last) continue;
        HookSlot& slot = slotOf(g_hookState, row.slot);
        // The lambda is instantiated for each member-pointer type in the variant, so overload
        // resolution picks the bind of the matching width.
        std::visit([&](auto member) { slot.bind(sys.titleHooks.*member); }, row.field);
    }
}

void setWorkRamView(const uint8_t* workRam) {
    g_workRam.store(workRam);
}

bool setWatchedWorkRamByte(int slot, uint32_t address) {
    if (slot < 0 || slot > 2) return false;
    // An out-of-range address also clears the slot, so an earlier watch never survives a rejected
    // one.
    if (address >= kWorkRamSize) {
        g_watched[slot].store(-1);
        return false;
    }
    g_watched[slot].store(address);
    return true;
}

uint8_t watchedWorkRamByte(int slot) {
    const uint8_t* ram = g_workRam.load();
    // A slot outside 0-2 counts as unset instead of indexing past g_watched.
    const int64_t address = (slot >= 0 && slot <= 2) ? g_watched[slot].load() : -1;
    if (ram == nullptr || address < 0) return 0;
    // The emulation thread writes this RAM, so the byte is read with a relaxed atomic load.
    return __atomic_load_n(ram + address, __ATOMIC_RELAXED);
}

int32_t countDown(const HookSlot& counter, int32_t limit, int32_t& after) {
    return counter.countDown(limit, after);
}

int32_t countDown(const HookSlot& counter, int32_t limit) {
    // The caller wants only the value before the count; after is a throwaway.
    int32_t after = 0;
    return counter.countDown(limit, after);
}

} // namespace lqphoto
