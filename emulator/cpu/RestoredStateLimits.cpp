// The scanline event machine's fields after a state load, judged together.

#include "emulator/cpu/RestoredStateLimits.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace KMRD {

namespace {

// The line event each line event leads to in the base chain (Refresh, Hdma, EndOfLine).
constexpr int32_t kBaseSuccessor[3] = {Hdma, EndOfLine, Refresh};

bool isLineEvent(int32_t kind) { return kind == Refresh || kind == Hdma || kind == EndOfLine; }

// The chain power-on and the frame wrap build, with the H-timer slot linked after at most one line
// event (its predecessor) and leading on to that event's successor, and the sound-timer slot leading
// to any kind but itself. Every walk along it reaches the line end within five events.
bool isRunnableChain(const int32_t next[kEventKindCount], int32_t predecessor) {
    if (!isLineEvent(next[HTimer])) return false;
    for (int32_t kind = Refresh; kind <= EndOfLine; ++kind) {
        if (next[kind] == kBaseSuccessor[kind]) continue;
        if (next[kind] != HTimer || kind != predecessor || next[HTimer] != kBaseSuccessor[kind]) return false;
    }
    return next[SoundTimer] >= Refresh && next[SoundTimer] <= HTimer;
}

// Refresh, HDMA and the line end where power-on and the frame wrap put them; the H-timer slot where
// updateIrqPosition puts a timer; the unused sound-timer slot within the line.
bool holdsPositions(const int32_t position[kEventKindCount]) {
    const int32_t lineLength = System::s_lineLength;
    return position[Refresh] == System::s_refreshPosition && position[Hdma] == System::s_hblankPosition &&
           position[EndOfLine] == lineLength && position[HTimer] >= 0 && position[HTimer] <= largestHTimerPosition() &&
           position[SoundTimer] >= 0 && position[SoundTimer] <= lineLength;
}

// A target $FA-$FC writes give (8-2048 in steps of 8 for timers 0 and 1, 1-256 for timer 2), or the
// reset's 1.
bool holdsSoundTimerTarget(uint32_t target, unsigned index) {
    if (target == 1) return true;
    return index < 2 ? target >= 8 && target <= 2048 && target % 8 == 0 : target != 0 && target <= 256;
}

}  // namespace

RestoredSchedule::RestoredSchedule(const System& live)
    : live_(live),
      hTimerPredecessor_(live.hTimerPredecessor),
      kind_(live.eventKind),
      target_(live.eventTarget),
      hIrqPosition_(live.hIrqPosition),
      irqLine_(live.irqLine),
      currentLine_(live.currentLine),
      soundTimerOffset_(live.audio.cpu.timerOffset),
      soundTimerLines_(live.audio.cpu.timerLines),
      nextSoundTimer_(live.audio.cpu.nextTimer) {
    std::copy(std::begin(live.eventNext), std::end(live.eventNext), next_);
    std::copy(std::begin(live.eventPosition), std::end(live.eventPosition), position_);
    std::copy(std::begin(live.audio.cpu.timers), std::end(live.audio.cpu.timers), soundTimers_);
}

template <class Self>
auto RestoredSchedule::slotsOf(Self& self) {
    using Byte = std::conditional_t<std::is_const_v<Self>, const uint8_t, uint8_t>;
    struct Slot {
        const uint8_t* live;
        Byte* own;
        size_t size;
    };
    const auto live = [](const auto& field) { return reinterpret_cast<const uint8_t*>(&field); };
    const auto own = [](auto& field) { return reinterpret_cast<Byte*>(&field); };
    const System& s = self.live_;
    return std::array<Slot, 12>{{
        {live(s.eventNext), own(self.next_), sizeof self.next_},
        {live(s.eventPosition), own(self.position_), sizeof self.position_},
        {live(s.hTimerPredecessor), own(self.hTimerPredecessor_), sizeof self.hTimerPredecessor_},
        {live(s.eventKind), own(self.kind_), sizeof self.kind_},
        {live(s.eventTarget), own(self.target_), sizeof self.target_},
        {live(s.hIrqPosition), own(self.hIrqPosition_), sizeof self.hIrqPosition_},
        {live(s.irqLine), own(self.irqLine_), sizeof self.irqLine_},
        {live(s.currentLine), own(self.currentLine_), sizeof self.currentLine_},
        {live(s.audio.cpu.timerOffset), own(self.soundTimerOffset_), sizeof self.soundTimerOffset_},
        {live(s.audio.cpu.timers), own(self.soundTimers_), sizeof self.soundTimers_},
        {live(s.audio.cpu.timerLines), own(self.soundTimerLines_), sizeof self.soundTimerLines_},
        {live(s.audio.cpu.nextTimer), own(self.nextSoundTimer_), sizeof self.nextSoundTimer_},
    }};
}

// Addresses as integers: the stream's destinations lie anywhere in the record.
bool RestoredSchedule::covers(const uint8_t* destination, size_t size) const {
    const auto first = reinterpret_cast<uintptr_t>(destination);
    for (const auto& slot : slotsOf(*this)) {
        const auto live = reinterpret_cast<uintptr_t>(slot.live);
        if (first < live + slot.size && live < first + size) return true;
    }
    return false;
}

void RestoredSchedule::take(const uint8_t* destination, const uint8_t* value, size_t size) {
    const auto from = reinterpret_cast<uintptr_t>(destination);
    for (const auto& slot : slotsOf(*this)) {
        // The bytes of [destination, destination + size) that lie in the field.
        const auto live = reinterpret_cast<uintptr_t>(slot.live);
        const uintptr_t first = std::max(from, live), end = std::min(from + size, live + slot.size);
        if (first < end) std::copy(value + (first - from), value + (end - from), slot.own + (first - live));
    }
}

void RestoredSchedule::rebuildLineEvents() {
    System::placeLineEvents(position_);
    if (isLineEvent(kind_)) target_ = position_[kind_];
}

RestoredSchedule::Refusal RestoredSchedule::refused() const {
    const auto refusal = [](const auto& field, const char* name) { return Refusal{name, &field, "the line event machine's"}; };
    const auto soundRefusal = [](const auto& field, const char* name) { return Refusal{name, &field, "the sound timers'"}; };
    const int32_t lineLength = System::s_lineLength;
    if (!isLineEvent(hTimerPredecessor_)) return refusal(live_.hTimerPredecessor, "hTimerPredecessor");
    if (!isRunnableChain(next_, hTimerPredecessor_)) return refusal(live_.eventNext, "eventNext");
    if (kind_ >= kEventKindCount) return refusal(live_.eventKind, "eventKind");
    if (!holdsPositions(position_)) return refusal(live_.eventPosition, "eventPosition");
    if (target_ < 0 || target_ > lineLength) return refusal(live_.eventTarget, "eventTarget");
    if (hIrqPosition_ < 0 || hIrqPosition_ > largestHTimerPosition()) return refusal(live_.hIrqPosition, "hIrqPosition");
    // The V timer's line, one before it, or a V timer write's re-based line: within its 9 bits either way
    // (a V timer write adds the new value to it).
    if (irqLine_ < -511 || irqLine_ > 511) return refusal(live_.irqLine, "irqLine");
    if (currentLine_ < 0 || currentLine_ >= System::s_linesPerFrame) return refusal(live_.currentLine, "currentLine");
    if (soundTimerOffset_ >= uint32_t(lineLength)) return refusal(live_.audio.cpu.timerOffset, "timerOffset");
    // A period of 0x80000000 would put each re-plan at the current clock, the event due again at once.
    // A running timer's period is its target.
    const SoundCPU& sound = live_.audio.cpu;
    for (unsigned i = 0; i < 3; ++i) {
        if (!holdsSoundTimerTarget(soundTimers_[i].target, i)) return soundRefusal(sound.timers[i].target, "target");
        if (soundTimers_[i].period != 0 && soundTimers_[i].period != soundTimers_[i].target)
            return soundRefusal(sound.timers[i].period, "period");
    }
    if (nextSoundTimer_ > SoundCPU::kNoTimer) return soundRefusal(sound.nextTimer, "nextTimer");
    if (soundTimerLines_ < 0) return soundRefusal(sound.timerLines, "timerLines");
    return {nullptr, nullptr, nullptr};
}

}  // namespace KMRD
