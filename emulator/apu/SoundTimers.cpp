// The three sound-CPU timers. Instead of counting every tick, the unit plans the next timer step
// as an event in main-CPU time (timerLines whole lines plus timerOffset), at which the timer clock
// shows timerClock; the frame runner calls advanceTimers when that event is due.
#include "emulator/apu/AudioUnit.h"

namespace KMRD {

namespace {

constexpr int32_t kFarAway = 0x7FFFFF;  // "no timer" distance in ticks
// Bound on the overdue steps of one re-plan; only corrupt restored fields come near it.
constexpr int kMaxOverdueSteps = 64;

// Ticks from the clock value `clock` to the timer's next step, in 64 bits: its period less the ticks
// since its last step, so no period reads as a step already due. Those ticks are signed: a timer
// enabled after `clock` (syncTimers plans from the planned event's clock value, which the sound CPU
// may have run past) is that much further from its step, not a clock's wrap overdue.
int64_t ticksToStep(const struct SoundTimer& timer, uint32_t clock) {
    return int64_t(timer.period) - int64_t(static_cast<int32_t>(clock - timer.base));
}

}  // namespace

int64_t SoundCPU::plannedEventTime() const {
    if (nextTimer == kNoTimer) return 0;
    return static_cast<int64_t>(timerLines) * g_lineLength + timerOffset;
}

uint32_t SoundCPU::timerClockAt(int64_t t) const {
    return timerClock + static_cast<uint32_t>(t * 256 / static_cast<int64_t>(s_timerRate));
}

void SoundCPU::syncTimers(int64_t t) {
    const int64_t eventTime = cycles - t;
    const int64_t rate = s_timerRate;
    uint32_t clock = timerClock;
    for (int overdue = 0;; ++overdue) {
        int64_t best = kFarAway;
        uint8_t index = kNoTimer;
        for (uint8_t i = 0; i < 3; ++i) {
            const auto& timer = timers[i];
            if (timer.period == 0) continue;
            // Signed: a lowered target can put the next step before the planned clock value; it is
            // then simply due earlier (or overdue), never lost. advanceTimers, which that event runs,
            // re-plans at least one tick ahead.
            const int64_t d = ticksToStep(timer, clock);
            if (d <= kFarAway && best >= d) {
                best = d;
                index = i;
            }
        }
        int64_t newEvent = best * rate / 256 + eventTime;
        if (overdue == kMaxOverdueSteps && newEvent < 0) newEvent = 0;
        if (newEvent >= 0) {
            nextTimer = index;
            timerClock = clock + static_cast<uint32_t>(best);
            timerLines = static_cast<int16_t>(newEvent / g_lineLength);
            timerOffset = static_cast<uint32_t>(newEvent % g_lineLength);
            return;
        }
        if (index == kNoTimer) {
            nextTimer = kNoTimer;
            timerClock = clock + static_cast<uint32_t>(best);
            return;
        }
        // The chosen step lies before the start of this line: count it now.
        ram[0xFD + index] = (ram[0xFD + index] + 1) & 0x0F;
        timers[index].base = clock + static_cast<uint32_t>(best) + static_cast<uint32_t>(t * 256 / rate);
        clock += static_cast<uint32_t>(best);
    }
}

void SoundCPU::advanceTimers() {
    if (nextTimer > 2) return;
    const uint32_t clock = timerClock;
    uint8_t current = nextTimer;
    int64_t best = 0;
    // Each pass steps one timer due at this clock value; a stepped timer is next due a whole
    // period later, so at most three passes run.
    for (int pass = 0; pass < 3; ++pass) {
        auto& timer = timers[current];
        if (timer.period != 0) {
            ram[0xFD + current] = (ram[0xFD + current] + 1) & 0x0F;
            timer.base = clock;
            best = timer.period;
            nextTimer = current;
        } else {
            // A restored state may name a stopped timer: it does not step.
            best = INT64_MAX;
            nextTimer = kNoTimer;
        }
        for (unsigned k = 1; k < 3; ++k) {
            const uint8_t j = static_cast<uint8_t>((current + k) % 3);
            const auto& other = timers[j];
            if (other.period == 0) continue;
            const int64_t d = ticksToStep(other, clock);
            if (d < best) {
                best = d;
                nextTimer = j;
            }
        }
        if (nextTimer == kNoTimer) return;  // nothing runs: no further event
        if (best > 0) break;  // a timer due now (or overdue) steps in this same call
        current = nextTimer;
    }
    // The re-plan lies at least one tick ahead: an event due again at the same clock would fire
    // without end.
    if (best < 1) best = 1;
    timerClock = clock + static_cast<uint32_t>(best);
    const int64_t v = best * s_timerRate / 256 + timerOffset;
    timerLines = static_cast<int16_t>(v / g_lineLength);
    timerOffset = static_cast<uint32_t>(v - static_cast<int64_t>(timerLines) * g_lineLength);
}

}  // namespace KMRD
