#pragma once
// What a restored machine state may hold in the processors' cycle counters and flag bytes. The state
// readers refuse any other value in their check pass, the machine unchanged. The counters count from
// the current line's start: a run leaves them at most one line back, and ahead by at most what a
// general DMA charges (worked off a line per event, so a frame can end with it still pending) plus a
// frame; a counter near the top of int32_t would make a catch-up loop overflow or never end.

#include <cstdint>
#include <cstring>

#include "emulator/cpu/System.h"
#include "emulator/ppu/Dma.h"

namespace KMRD {

// A run of general DMA can charge 65,537 accesses per channel; the counter is held below this
// ceiling before each channel so that back-to-back 8-channel transfers never overflow it.
inline constexpr int32_t kCycleCeiling = 1 << 30;

inline int64_t restoredCounterCeiling() {
    return int64_t(kCycleCeiling) + 65537 * int64_t(dma::kByteCost) + int64_t(System::s_linesPerFrame) * System::s_lineLength;
}

// The main CPU's and the sound CPU's counters.
inline bool isRestoredLineCounter(int32_t cycles) {
    return cycles >= -int64_t(System::s_lineLength) && cycles <= restoredCounterCeiling();
}

// The accelerator's counter may lag any distance: a held or slow accelerator's stops at the bottom of
// int32_t (the line event), and catching up from there ends.
inline bool isRestoredAcceleratorCounter(int32_t cycles) { return cycles <= restoredCounterCeiling(); }

// The same on an element as the state readers hold it (host order).
inline bool holdsRestoredLineCounter(const uint8_t* element) {
    int32_t cycles;
    std::memcpy(&cycles, element, sizeof cycles);
    return isRestoredLineCounter(cycles);
}
inline bool holdsRestoredAcceleratorCounter(const uint8_t* element) {
    int32_t cycles;
    std::memcpy(&cycles, element, sizeof cycles);
    return isRestoredAcceleratorCounter(cycles);
}

// A flag byte (the processors' C, Z, N, V, D, I, M, X, E): 0 or 1, or the instructions that add the
// carry or pack P would go wrong.
inline bool holdsFlagByte(const uint8_t* element) { return *element <= 1; }

}  // namespace KMRD
