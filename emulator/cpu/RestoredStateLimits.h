#pragma once
// What a restored machine state may hold in the processors' cycle counters and flag bytes and in the
// scanline event machine. The state readers refuse any other value in their check pass, the machine
// unchanged. The counters count from the current line's start: a run leaves them at most one line
// back, and ahead by at most what a general DMA charges (worked off a line per event, so a frame can
// end with it still pending) plus a frame; a counter near the top of int32_t would make a catch-up
// loop overflow or never end. The frame ceiling (FrameCeiling.cpp) stands behind these checks.

#include <cstddef>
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

// The most cycle units one frame may take: twice a frame in which general DMA moves 8 x 64 KiB (the
// transfers' charge, about 11.7 frames of lines whose events the catch-up runs at once, and the
// frame's own 262 lines: about 13 frames in all). No real frame comes near it; past it the frame
// runner ends the frame. Above the range of int32_t: counted in 64 bits.
inline int64_t frameCeiling() {
    return 2 * (8 * 65536 * int64_t(dma::kByteCost) + int64_t(System::s_linesPerFrame) * System::s_lineLength);
}

// The most events one frame may dispatch, counted from the run loop's start or a vertical blank. A
// line has at most 4 line events (refresh, HDMA, line end, H timer) and about 4 sound-timer events
// (timer 2 at its fastest steps every tick, a quarter line): at most about 2,500 over 312 lines. The
// frame whose general DMA moves 8 x 64 KiB adds none: its catch-up passes the vertical blanks of the
// lines it charges, each starting the count again (1,852 at most with all three timers at their
// fastest, 262 lines). More than 25 times that, a power of two. Past it the frame runner ends the frame.
inline constexpr int32_t kFrameEventBudget = 1 << 16;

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

// The interrupt countdowns: an NMI's starts at 4 (the main CPU's), an IRQ's at 1; both count down to 0.
// A countdown near the bottom of int32_t would overflow at the next tick.
inline bool holdsNmiCountdown(const uint8_t* element) {
    int32_t countdown;
    std::memcpy(&countdown, element, sizeof countdown);
    return countdown >= 0 && countdown <= 4;
}
inline bool holdsIrqCountdown(const uint8_t* element) {
    int32_t countdown;
    std::memcpy(&countdown, element, sizeof countdown);
    return countdown == 0 || countdown == 1;
}

// A frame's visible-line count (u16): 224, or 239 with overscan.
inline bool holdsVisibleLineCount(const uint8_t* element) {
    uint16_t lines;
    std::memcpy(&lines, element, sizeof lines);
    return lines == 224 || lines == 239;
}

// The largest H-IRQ position updateIrqPosition gives (H timer 511). A position at or past the line
// end is never linked into a line, as a timer that is off.
inline int32_t largestHTimerPosition() {
    return int32_t(511u * uint32_t(System::s_lineLength) / 341u) - System::s_hOffset;
}

// The scanline event machine's fields as a state load leaves them: the chain, the positions, the
// H-timer predecessor, the pending kind and its target, the H-IRQ position and line, the current line;
// and the sound timers that plan the sound-timer event: each timer, the next one and its line count
// and position. It starts as a copy of the machine's own; a reader's check
// pass puts in every value its stream holds for them (`take`), and the rules then judge them together
// (the H-timer slot is linked after one line event and leads back to that event's successor). A frame
// the refused values would run never ends, or reaches outside the event tables.
class RestoredSchedule {
public:
    explicit RestoredSchedule(const System& live);
    // Whether the record bytes [destination, destination + size) hold any of these fields.
    bool covers(const uint8_t* destination, size_t size) const;
    // A value of `size` bytes (host order) that the stream holds for the record bytes at `destination`;
    // bytes outside these fields are ignored.
    void take(const uint8_t* destination, const uint8_t* value, size_t size);
    // The fields as the state load rebuilds them from the title's timing table (the base events'
    // positions and a pending base event's target), whatever the stream holds.
    void rebuildLineEvents();

    struct Refusal {
        const char* name;   // the field, by its member name; null when every field is one a machine holds
        const void* field;  // where it lies in the live record
        const char* owner;  // "the line event machine's" or "the sound timers'"
    };
    Refusal refused() const;

private:
    // Each field: where it lies in the live record and in this copy (writable when `Self` is).
    template <class Self>
    static auto slotsOf(Self& self);

    const System& live_;
    int32_t next_[kEventKindCount];
    int32_t position_[kEventKindCount];
    uint16_t hTimerPredecessor_;
    uint16_t kind_;
    int32_t target_;
    int32_t hIrqPosition_;
    int32_t irqLine_;
    int16_t currentLine_;
    uint32_t soundTimerOffset_;
    struct SoundTimer soundTimers_[3];  // the struct, not the event kind of that name
    int16_t soundTimerLines_;
    uint8_t nextSoundTimer_;
};

}  // namespace KMRD
