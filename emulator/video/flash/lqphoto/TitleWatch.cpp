#include "emulator/video/flash/lqphoto/TitleWatch.h"

#include <algorithm>

namespace lqphoto {

namespace {
TitleHookState g_hookState;
std::atomic<const uint8_t*> g_workRam{nullptr};
std::atomic<int64_t> g_watched[3] = {-1, -1, -1};
} // namespace

TitleHookState& titleHookState() {
    return g_hookState;
}

void resetTitleHookState() {
    for (auto& c : g_hookState.counter) c.store(0);
    g_hookState.flagWord.store(0);
    g_hookState.secondWord.store(0);
    for (auto& b : g_hookState.stateByte) b.store(0);
    g_hookState.flag.store(0);
    for (auto& v : g_hookState.value) v.store(0);
    for (auto& w : g_hookState.signature) w.store(0);
    g_hookState.machineValue.store(0);
    for (auto& w : g_hookState.scrollWord) w.store(0);
    for (auto& w : g_watched) w.store(-1);
}

void setWorkRamView(const uint8_t* workRam) {
    g_workRam.store(workRam);
}

bool setWatchedWorkRamByte(int slot, uint32_t address) {
    if (slot < 0 || slot > 2) return false;
    if (address >= kWorkRamSize) {
        g_watched[slot].store(-1);
        return false;
    }
    g_watched[slot].store(address);
    return true;
}

uint8_t watchedWorkRamByte(int slot) {
    const uint8_t* ram = g_workRam.load();
    const int64_t address = (slot >= 0 && slot <= 2) ? g_watched[slot].load() : -1;
    if (ram == nullptr || address < 0) return 0;
    return __atomic_load_n(ram + address, __ATOMIC_RELAXED);
}

int32_t countDown(std::atomic<int32_t>& counter, int32_t limit, int32_t& after) {
    int32_t value = counter.load();
    for (;;) {
        const int32_t before = std::min(value, limit);
        after = before > 0 ? before - 1 : before;
        if (counter.compare_exchange_weak(value, after)) return before;
    }
}

int32_t countDown(std::atomic<int32_t>& counter, int32_t limit) {
    int32_t after = 0;
    return countDown(counter, limit, after);
}

} // namespace lqphoto
