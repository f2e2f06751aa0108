#pragma once
// What the per-title rules of the -fp 1 hook watch: the title's hook state (written by the title's
// patch hooks on the emulation thread, counted down by the presenting thread) and bytes of the
// emulated work RAM at addresses the title's patch data names. Every shared value is an atomic of
// its width; countdowns use compare-and-swap so a value set meanwhile is never lost.

#include <atomic>
#include <cstdint>

namespace lqphoto {

struct TitleHookState {
    std::atomic<int32_t> counter[4] = {};     // flash counters, set when the game starts an effect
    std::atomic<uint32_t> flagWord{0};        // flag words (bit 0, bits 8-15 read by some titles)
    std::atomic<uint32_t> secondWord{0};
    std::atomic<uint8_t> stateByte[3] = {};   // [0]: 5 or 6 marks a mode of some titles
    std::atomic<uint8_t> flag{0};             // cleared when read
    std::atomic<int32_t> value[2] = {};       // values passed on as filter arguments
    std::atomic<int16_t> signature[32] = {};  // 16-bit words from byte 160 of the title state (4263)
    std::atomic<uint32_t> machineValue{0};    // the watched 32-bit value of the emulated machine
    std::atomic<int16_t> scrollWord[2] = {};  // title 4175: two watched 16-bit values
};

// The running title's hook state.
TitleHookState& titleHookState();
void resetTitleHookState();

// Work RAM seen by the rules: 128 KiB of the console record, or a test buffer.
constexpr uint32_t kWorkRamSize = 0x20000;
void setWorkRamView(const uint8_t* workRam);
// Watched byte slots 0-2; false (and the slot unset) for an address outside work RAM.
bool setWatchedWorkRamByte(int slot, uint32_t address);
// 0 for an unset slot or no work RAM.
uint8_t watchedWorkRamByte(int slot);

// Counted down by one while above 0 (never below), after first cutting the value to limit; returns
// the value before the count (after the cut).
int32_t countDown(std::atomic<int32_t>& counter, int32_t limit = 0x7FFFFFFF);
int32_t countDown(std::atomic<int32_t>& counter, int32_t limit, int32_t& after);

} // namespace lqphoto
