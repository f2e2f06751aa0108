// The per-title register-write paths of the DSP: value patches, the delay queue, the
// hold-and-release table, held pitch and ADSR writes, and the voice-watch title's counters,
// corrections and nudge. `run` calls runTitlePaths once per line before rendering.
#include <algorithm>
#include <array>
#include <cstring>

#include "emulator/apu/AudioUnit.h"

namespace KMRD {

namespace {

constexpr uint8_t kWriteRegKON = 0x4C;
constexpr uint8_t kWriteRegKOFF = 0x5C;
constexpr uint8_t kWriteRegFLG = 0x6C;
constexpr uint8_t kWriteRegSRCN = 0x04;
constexpr uint8_t kWriteRegDIR = 0x5D;
constexpr uint8_t kWriteRegESA = 0x6D;
constexpr uint16_t kNothingHeld = 0xFFFF;
// A hold count above this is brought back to it (a restored state may hold anything).
constexpr uint32_t kMaxHoldCount = 22;

bool inTitles(uint16_t first, uint16_t last) {
    const uint16_t title = SoundCPU::s_titleNumber;
    return title >= first && title <= last;
}

// The little-endian value of count (1-4) registers from index.
uint32_t registerValue(const uint8_t* regs, uint8_t index, unsigned count) {
    uint32_t value = 0;
    for (unsigned k = 0; k < count; ++k) value |= static_cast<uint32_t>(regs[(index + k) & 0x7F]) << (8 * k);
    return value;
}

// One condition of a value patch: count registers from index, masked, equal value.
struct RegisterTest {
    uint8_t index;
    uint8_t count;
    uint32_t value;
    uint32_t mask = 0xFFFFFFFF;
};

enum class PatchTitles : uint8_t { Hold4363, Echo4369 };
enum class PatchKind : uint8_t { Replace, Increment, Decrement };

struct ValuePatch {
    PatchTitles titles;
    uint8_t index;
    int16_t written;  // -1 = any value
    std::array<RegisterTest, 6> tests;
    PatchKind kind;
    uint8_t replacement = 0;
};

constexpr RegisterTest kUnused{0, 0, 0};

const ValuePatch kValuePatches[] = {
    {PatchTitles::Hold4363, 0x62, 0xC4,
     {{{0x70, 4, 0x382C2727}, {0x74, 3, 0xF4FA05}, {0x60, 2, 0x2727}, {0x64, 3, 0xF4FA05}, kUnused, kUnused}},
     PatchKind::Replace, 0xD3},
    {PatchTitles::Hold4363, 0x62, 0x50,
     {{{0x64, 3, 0xE0F405}, {0x74, 3, 0xE0F405}, {0x70, 4, 0x2A162222}, {0x60, 2, 0x2222}, kUnused, kUnused}},
     PatchKind::Replace, 0x30},
    {PatchTitles::Hold4363, 0x72, 0x27,
     {{{0x2D, 1, 0x80}, {0x3D, 1, 0x40, 0xC0}, {0x60, 4, 0x10B80A0A}, {0x64, 3, 0xE0F202}, {0x70, 4, 0x140F2222},
       {0x74, 3, 0xE0F204}}},
     PatchKind::Replace, 0x4D},
    {PatchTitles::Hold4363, 0x73, 0x14,
     {{{0x2D, 1, 0x80}, {0x3D, 1, 0x40, 0xC0}, {0x60, 4, 0x10B80A0A}, {0x64, 3, 0xE0F202}, {0x70, 4, 0x144D2222},
       {0x74, 3, 0xE0F204}}},
     PatchKind::Replace, 0x13},
    {PatchTitles::Echo4369, 0x52, -1,
     {{{0x2D, 1, 0}, {0x3D, 1, 0}, {0x50, 2, 0x5757}, {0x54, 4, 0x9FF5FF04}, {0x74, 4, 0x9FF5FF04}, kUnused}},
     PatchKind::Increment},
    {PatchTitles::Echo4369, 0x52, -1,
     {{{0x2D, 1, 0}, {0x3D, 1, 0}, {0x50, 2, 0x6161}, {0x54, 4, 0x9FF0BB04}, {0x64, 4, 0x9FF0BB04}, kUnused}},
     PatchKind::Increment},
    {PatchTitles::Echo4369, 0x72, -1,
     {{{0x2D, 1, 0}, {0x3D, 1, 0}, {0x50, 2, 0x5757}, {0x54, 4, 0x9FF5FF04}, {0x74, 4, 0x9FF5FF04}, kUnused}},
     PatchKind::Decrement},
    {PatchTitles::Echo4369, 0x62, -1,
     {{{0x2D, 1, 0}, {0x3D, 1, 0}, {0x50, 2, 0x6161}, {0x54, 4, 0x9FF0BB04}, {0x64, 4, 0x9FF0BB04}, kUnused}},
     PatchKind::Decrement},
};

bool patchApplies(const ValuePatch& patch, const uint8_t* regs) {
    for (const RegisterTest& test : patch.tests) {
        if (test.count == 0) continue;
        if ((registerValue(regs, test.index, test.count) & test.mask) != test.value) return false;
    }
    return true;
}

// Registers whose queued write applies only when it changes the register.
bool appliesOnChangeOnly(uint8_t index) {
    return (index & 0x0F) == kWriteRegSRCN || index == kWriteRegDIR || index == kWriteRegFLG || index == kWriteRegESA;
}

// A queued write that mutes or resets (FLG bits 6-7): released writes behind it are dropped.
bool hasFlgBits(uint8_t index, uint8_t value) {
    return index == kWriteRegFLG && (value & 0xC0) != 0;
}

// Past this many lines every delay above 1 has reached 1 (delays are 16-bit): the head's age is
// written in before the line count could wrap.
constexpr uint32_t kAgeingSettles = 0x10000;

// The per-line rule of a queued delay is "above 1, it becomes min(delay - 1, limit)": the first line
// brings a delay above limit + 1 down to limit (limit 0: to 0, where it stays), each further line
// takes one off, down to 1. After lines >= 1 lines that is max(min(delay, limit + 1) - lines, 1).
uint16_t agedDelay(uint16_t delay, uint32_t lines, uint32_t limit) {
    if (delay <= 1 || lines == 0) return delay;
    if (limit == 0) return 0;
    const int64_t aged = int64_t{std::min<uint32_t>(delay, limit + 1)} - lines;
    return static_cast<uint16_t>(std::max<int64_t>(aged, 1));
}

// True when an entry of delay has reached 1 after lines lines of the rule (limit above 0).
bool dueAfter(uint16_t delay, uint32_t lines, uint32_t limit) {
    return delay != 0 && std::min<uint32_t>(delay, limit + 1) <= lines + 1;
}

// Calls visit with each chained queue slot, head first. The walk is bounded so that a damaged chain
// cannot hold the line forever.
template <typename Visit>
void forEachQueued(const SoundDSP& dsp, Visit visit) {
    uint32_t k = dsp.queueHead;
    for (uint32_t steps = 0; k != 0 && k < SoundDSP::kQueueEntries && steps < SoundDSP::kQueueEntries; ++steps) {
        const uint32_t next = dsp.queue[k].next;
        visit(k);
        k = next;
    }
}

}  // namespace

const uint8_t SoundDSP::s_holdValues[128] = {
// Voice registers 0-3 and 5-7 of every row; the main and echo volumes at $xC of rows 0-3.
#define KMRD_ROW(volume) 4, 4, 4, 4, 0, 4, 4, 4, 0, 0, 0, 0, volume, 0, 0, 0
    KMRD_ROW(4), KMRD_ROW(4), KMRD_ROW(4), KMRD_ROW(4), KMRD_ROW(0), KMRD_ROW(0), KMRD_ROW(0), KMRD_ROW(0),
#undef KMRD_ROW
};

uint8_t SoundDSP::patchValue(uint8_t index, uint8_t value) const {
    const uint16_t title = SoundCPU::s_titleNumber;
    PatchTitles titles;
    if (title >= 4363 && title <= 4365) {
        titles = PatchTitles::Hold4363;
    } else if (title == 4369 || title == 4389) {
        titles = PatchTitles::Echo4369;
    } else {
        return value;
    }
    for (const ValuePatch& patch : kValuePatches) {
        if (patch.titles != titles || patch.index != index) continue;
        if (patch.written >= 0 && patch.written != value) continue;
        if (!patchApplies(patch, regs)) continue;
        switch (patch.kind) {
        case PatchKind::Replace: return patch.replacement;
        case PatchKind::Increment: return value == 0xFF ? value : static_cast<uint8_t>(value + 1);
        case PatchKind::Decrement: return value == 0 ? value : static_cast<uint8_t>(value - 1);
        }
    }
    return value;
}

// --- Delay queue -------------------------------------------------------------------------------

void SoundDSP::queueWrite(uint8_t index, uint8_t value) {
    // Entries are taken and released in arrival order, so the first free one after the tail is
    // usually the next one. Any free entry serves: the chain keeps the order.
    uint32_t free = 0;
    const uint32_t after = queueTail < kQueueEntries ? queueTail : 0;
    for (uint32_t step = 1; step < kQueueEntries && free == 0; ++step) {
        const uint32_t k = (after + step - 1) % (kQueueEntries - 1) + 1;
        if (queue[k].delay == 0) free = k;
    }
    if (free == 0) {
        // Never lose a write (a lost key-off leaves a note hanging): the oldest one applies now.
        const uint32_t head = queueHead;
        applyQueueHead();
        if (head != 0 && head < kQueueEntries && queue[head].delay == 0) free = head;
        if (free == 0) return;  // only a damaged queue gets here
    }
    queue[free] = DspQueueEntry{s_writeDelayLines, 0, index, value};
    queueAgedAt[free] = queueClock;
    if (queueHead == 0 || queueTail == 0 || queueTail >= kQueueEntries) {
        // A chain left without a tail by a damaged state is dropped from the walk.
        if (queueHead != 0) queueFlgStale = 1;
        queueHead = queueTail = free;
    } else {
        queue[queueTail].next = static_cast<uint8_t>(free);
        queueTail = free;
    }
    if (hasFlgBits(index, value)) queueHasFlg = 1;
}

void SoundDSP::applyQueueHead() {
    const uint32_t head = queueHead;
    if (head == 0 || head >= kQueueEntries) {
        queueHead = queueTail = 0;
        queueFlgStale = 1;
        return;
    }
    const DspQueueEntry entry = queue[head];
    queue[head] = DspQueueEntry{};
    queueHead = entry.next < kQueueEntries ? entry.next : 0;
    if (queueHead == 0) queueTail = 0;
    // The flag keeps counting a popped FLG entry until the next line's recompute.
    if (hasFlgBits(entry.reg, entry.value) || entry.next >= kQueueEntries) queueFlgStale = 1;

    const uint8_t index = entry.reg & 0x7F;
    const uint8_t old = regs[index];
    if (appliesOnChangeOnly(index) && old == entry.value) return;
    lastChange = old ^ entry.value;
    regs[index] = entry.value;
    applyEffect(index, entry.value, old, WriteSource::Released);
}

void SoundDSP::materialiseQueue() {
    const uint32_t now = queueClock;
    forEachQueued(*this, [&](uint32_t k) {
        queue[k].delay = agedDelay(queue[k].delay, now - queueAgedAt[k], s_writeDelayLines);
        queueAgedAt[k] = now;
    });
}

void SoundDSP::drainQueue() {
    if (queueFlgStale) {
        queueFlgStale = 0;
        uint16_t hasFlg = 0;
        forEachQueued(*this, [&](uint32_t k) { hasFlg |= hasFlgBits(queue[k].reg, queue[k].value); });
        queueHasFlg = hasFlg;
    }
    // Every chained entry ages by one line. The head is the oldest entry, so only it can be due; a
    // head held back (a damaged state's delay 0) has its age written in before the count could wrap.
    if (queueHead == 0 || queueHead >= kQueueEntries) return;
    const uint32_t now = ++queueClock;
    if (now - queueAgedAt[queueHead] >= kAgeingSettles) materialiseQueue();
    const uint32_t limit = s_writeDelayLines;
    while (queueHead != 0 && queueHead < kQueueEntries &&
           dueAfter(queue[queueHead].delay, now - queueAgedAt[queueHead], limit))
        applyQueueHead();
}

// --- Hold-and-release table --------------------------------------------------------------------

void SoundDSP::holdWrite(uint8_t index, uint8_t value) {
    changeXor[index] = regs[index] ^ value;
    regs[index] = value;
    dirty[index] = 1;
    holdCount = s_holdValues[index];
}

void SoundDSP::releaseHeldRegisters() {
    if (holdCount > kMaxHoldCount) {
        holdCount = kMaxHoldCount;
        return;
    }
    if (holdCount != 0) {
        --holdCount;
        return;
    }
    // Most lines have nothing to release, and a release has few flags set: the flags are tested a
    // word of eight at a time. A word is read when its turn comes, so a flag set by an earlier
    // release's effect is seen as the register-by-register walk would see it.
    auto dirtyWord = [this](unsigned word) {
        uint64_t flags;
        std::memcpy(&flags, dirty + 8 * word, 8);
        return flags;
    };
    constexpr unsigned kWords = sizeof dirty / 8;
    uint64_t anyDirty = 0;
    for (unsigned word = 0; word < kWords; ++word) anyDirty |= dirtyWord(word);
    if (anyDirty == 0) return;
    auto release = [this](uint8_t index) {
        if (!dirty[index]) return;
        dirty[index] = 0;
        const uint8_t change = changeXor[index];
        lastChange = change;
        applyEffect(index, regs[index], regs[index] ^ change, WriteSource::Released);
    };
    // One pass over the registers that `wanted` picks, in index order.
    auto releaseWhere = [&](auto wanted) {
        for (unsigned word = 0; word < kWords; ++word) {
            if (dirtyWord(word) == 0) continue;
            for (unsigned k = 0; k < 8; ++k) {
                const auto index = static_cast<uint8_t>(8 * word + k);
                if (wanted(index)) release(index);
            }
        }
    };
    // Voice registers first, then the global ones, key-on and key-off last.
    releaseWhere([](uint8_t index) { return (index & 0x0F) <= 0x09; });
    releaseWhere([](uint8_t index) {
        return (index & 0x0F) > 0x09 && index != kWriteRegKON && index != kWriteRegKOFF;
    });
    release(kWriteRegKON);
    release(kWriteRegKOFF);
}

// --- Held pitch and ADSR writes ----------------------------------------------------------------

void SoundDSP::holdAdsr(unsigned voice, uint8_t index, uint8_t value) {
    DspHeldWrites& h = held[voice];
    const uint8_t base = static_cast<uint8_t>(voice << 4);
    const bool adsr1 = (index & 0x0F) == 0x05;
    if (adsr1) {
        h.heldAdsr1 = value;
        h.heldAdsr1Age = 0;
    } else {
        h.heldAdsr2 = value;
        h.heldAdsr2Age = 0;
    }
    const uint16_t other = adsr1 ? h.heldAdsr2 : h.heldAdsr1;
    if (regs[base | 0x05] & 0x80) {
        if (other == kNothingHeld) return;
        setVoiceADSR1(voice, regs[base | 0x05]);
        setVoiceADSR2(voice, regs[base | 0x06]);
        h.heldAdsr1 = h.heldAdsr2 = kNothingHeld;
        return;
    }
    // Without ADSR the write applies at once.
    if (adsr1) {
        h.heldAdsr1 = kNothingHeld;
        setVoiceADSR1(voice, value);
    } else {
        h.heldAdsr2 = kNothingHeld;
        setVoiceADSR2(voice, value);
    }
}

void SoundDSP::ageHeldWrites() {
    // Most lines hold nothing: every held value is kNothingHeld (all bits set).
    uint16_t pitchHeld = kNothingHeld;
    uint16_t adsrHeld = kNothingHeld;
    for (const DspHeldWrites& h : held) {
        pitchHeld &= h.heldPitchLow & h.heldPitchHigh;
        adsrHeld &= h.heldAdsr1 & h.heldAdsr2;
    }
    pitchHeldThisLine = pitchHeld != kNothingHeld;
    if ((pitchHeld & adsrHeld) == kNothingHeld) return;
    for (unsigned v = 0; v < 8; ++v) {
        DspHeldWrites& h = held[v];
        if (h.heldPitchLow != kNothingHeld) ++h.heldPitchLowAge;
        if (h.heldPitchHigh != kNothingHeld) ++h.heldPitchHighAge;
        const bool adsr1 = h.heldAdsr1 != kNothingHeld;
        const bool adsr2 = h.heldAdsr2 != kNothingHeld;
        if (!adsr1 && !adsr2) continue;
        if (adsr1) ++h.heldAdsr1Age;
        if (adsr2) ++h.heldAdsr2Age;
        // A single ADSR value waits only a few lines for its partner.
        const uint16_t age = adsr1 ? h.heldAdsr1Age : h.heldAdsr2Age;
        if (adsr1 != adsr2 && age > s_adsrHoldLines) {
            const uint8_t base = static_cast<uint8_t>(v << 4);
            setVoiceADSR1(v, regs[base | 0x05]);
            setVoiceADSR2(v, regs[base | 0x06]);
            h.heldAdsr1 = h.heldAdsr2 = kNothingHeld;
        }
    }
}

void SoundDSP::applyDuePitch(unsigned voice) {
    DspHeldWrites& h = held[voice];
    const bool low = h.heldPitchLow != kNothingHeld;
    const bool high = h.heldPitchHigh != kNothingHeld;
    if (!low && !high) return;
    DspVoice& v = voices[voice];
    if (low && high) {
        v.pitch = ((static_cast<uint32_t>(h.heldPitchHigh & 0x3F) << 8) | (h.heldPitchLow & 0xFF)) << 4;
    } else if (low && h.heldPitchLowAge >= s_pitchHoldLines) {
        v.pitch = (v.pitch & 0x3F000) | (static_cast<uint32_t>(h.heldPitchLow & 0xFF) << 4);
    } else if (high && h.heldPitchHighAge >= s_pitchHoldLines) {
        v.pitch = (static_cast<uint32_t>(h.heldPitchHigh & 0x3F) << 12) | (v.pitch & 0xFF0);
    } else {
        return;
    }
    h.heldPitchLow = h.heldPitchHigh = kNothingHeld;
}

// --- Voice watch -------------------------------------------------------------------------------

void SoundDSP::writeWatchedPitchHigh(unsigned voice, uint8_t value) {
    if (s_voiceWatch[1]) {
        // Three songs leave notes sustaining that should decay: recognised by their registers.
        auto inSustain = [this](unsigned v) { return voices[v].envMode == 11; };
        auto toDecrease = [this](unsigned v) {
            voices[v].envMode = 4;
            voices[v].envPeriod = voices[v].envCounter = 1;
        };
        if (voice == 1) {
            static constexpr uint32_t kPairs[4][2] = {{0x0D5D0418, 0x086C0D0D}, {0x0B3B041B, 0x06AC0D0D},
                                                      {0x0972041B, 0x059D1010}, {0x086C051E, 0x054D1010}};
            const uint32_t first = registerValue(regs, 0x00, 4);
            const uint32_t second = registerValue(regs, 0x10, 4);
            bool pair = false;
            for (const auto& p : kPairs) pair = pair || (first == p[0] && second == p[1]);
            if (pair && registerValue(regs, 0x04, 4) == 0xB8E0F90C && registerValue(regs, 0x14, 4) == 0xB8E0F90C &&
                inSustain(0) && inSustain(1)) {
                toDecrease(0);
                toDecrease(1);
            }
        } else if (voice == 5) {
            if (registerValue(regs, 0x50, 4) == 0x07E90E0A && registerValue(regs, 0x54, 4) == 0xB8E0F90D &&
                inSustain(5)) {
                toDecrease(5);
            }
        } else if (voice == 7) {
            if (registerValue(regs, 0x62, 2) == 0x0755 && registerValue(regs, 0x72, 2) == 0x0755 &&
                registerValue(regs, 0x64, 4) == 0xB8E0FF04 && registerValue(regs, 0x74, 4) == 0xB8E0FF04 &&
                inSustain(6) && inSustain(7)) {
                toDecrease(6);
                toDecrease(7);
            }
        }
    }
    DspVoice& v = voices[voice];
    if (s_voiceWatch[2] && voice == 7 && regs[0x74] == 0) {
        v.position = std::min<uint32_t>(v.position + 0x200, 0x1FFFF0);
    }
    if (s_voiceWatch[0]) {
        watch[voice].pitchHighHold = 3;
    } else {
        v.pitch = (static_cast<uint32_t>(value & 0x3F) << 12) | (v.pitch & 0xFF0);
    }
}

void SoundDSP::stepVoiceWatch() {
    // Most lines hold no pitch change: then only the ages move.
    uint32_t busy = 0;
    for (const DspVoiceWatch& w : watch) busy |= w.pitchLowHold | w.pitchHighHold | w.pitchRecent;
    if (busy == 0) {
        for (DspVoiceWatch& w : watch) ++w.voiceAge;
        return;
    }
    bool due = false;
    for (DspVoiceWatch& w : watch) {
        if (w.pitchLowHold > 255) w.pitchLowHold = 0;
        if (w.pitchHighHold > 255) w.pitchHighHold = 0;
        if (w.pitchRecent > 255) w.pitchRecent = 0;
        if (w.pitchLowHold > 0 && w.pitchHighHold > 0) w.pitchLowHold = w.pitchHighHold = 1;
        due = due || w.pitchLowHold == 1 || w.pitchHighHold == 1;
    }
    // Voices keyed on together are partners: the lowest earlier voice of the same age (taken
    // before this line's ages change).
    auto partnerOf = [this](unsigned v) {
        for (unsigned u = 0; u < v; ++u)
            if (watch[u].voiceAge == watch[v].voiceAge) return static_cast<int>(u);
        return -1;
    };
    for (unsigned v = 0; due && v < 8; ++v) {
        DspVoiceWatch& w = watch[v];
        if (w.pitchLowHold != 1 && w.pitchHighHold != 1) continue;
        // A partner that just changed pitch holds this voice's change back a line.
        const int partner = partnerOf(v);
        if (partner >= 0 && watch[partner].pitchRecent > 0) break;
        const uint8_t base = static_cast<uint8_t>(v << 4);
        voices[v].pitch = ((static_cast<uint32_t>(regs[base | 3]) << 8 | regs[base | 2]) << 4) & 0x3FFF0;
        w.pitchLowHold = w.pitchHighHold = 0;
        w.pitchRecent = 10;
    }
    for (DspVoiceWatch& w : watch) {
        if (w.pitchLowHold > 1) --w.pitchLowHold;
        if (w.pitchHighHold > 1) --w.pitchHighHold;
        if (w.pitchRecent > 0) --w.pitchRecent;
        ++w.voiceAge;
    }
}

void SoundDSP::cutVoicesOnKeyOff(uint8_t mask) {
    if (!inTitles(4363, 4365) || (mask & 0xC0) != 0xC0) return;
    const uint8_t at66 = regs[0x66];
    if (registerValue(regs, 0x62, 2) == 0x10B8 && registerValue(regs, 0x64, 2) == 0xFF02 &&
        (at66 == 0xE0 || at66 == 0xF2) && registerValue(regs, 0x72, 2) == 0x02FF &&
        registerValue(regs, 0x70, 2) == 0x3F3E && registerValue(regs, 0x74, 3) == 0xF2FF04) {
        voices[6].envelope = 0;
        voices[7].envelope = 0;
    }
}

void SoundDSP::runTitlePaths() {
    if (s_writeDelayLines != 0) drainQueue();
    if (s_deferRegisterWrites) releaseHeldRegisters();
    if (s_adsrHoldLines != 0 || s_pitchHoldLines != 0) ageHeldWrites();
    if (s_voiceWatch[0]) stepVoiceWatch();
}

}  // namespace KMRD
