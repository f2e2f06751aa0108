// The DSP's checks after a saved state was restored. The state stores echo pointers as positions,
// queue links and voice positions as they stood; a damaged or foreign file could otherwise point
// echo writes anywhere, send the queue walk round a cycle or make interpolation read past samples.
#include <algorithm>
#include <iterator>

#include "emulator/apu/SoundDSP.h"

namespace KMRD {

namespace {

constexpr uint8_t kLoadRegESA = 0x6D;
constexpr uint8_t kLoadRegEDL = 0x7D;
constexpr uint32_t kLoadEchoLimit = 0xFF01;

}  // namespace

void SoundDSP::afterStateLoad() {
    // Echo buffer: inside audio RAM, ending at most at $FF01, the position inside [start, end) (or at
    // the start of a 4-byte buffer, whose end equals its start); else rebuilt from ESA and EDL.
    const uint8_t* const limit = ram + kLoadEchoLimit;
    const bool echoValid = echoStart >= ram && echoEnd >= echoStart && echoEnd <= limit && echoPos >= echoStart &&
                           (echoPos < echoEnd || echoPos == echoStart);
    if (!echoValid) {
        echoLength = static_cast<uint16_t>((regs[kLoadRegEDL] & 0x0F) * 2048);
        const uint32_t start = static_cast<uint32_t>(regs[kLoadRegESA]) << 8;
        const uint32_t end = start + echoLength;
        echoStart = echoPos = ram + start;
        echoEnd = ram + (end > 0xFF00 ? kLoadEchoLimit : end);
    }
    echoHistoryIndex &= 0x0E;

    // Write queue: every link below 120 and the chain from the head free of cycles; else emptied.
    bool queueValid = queueHead < kQueueEntries && queueTail < kQueueEntries;
    for (const DspQueueEntry& entry : queue) queueValid = queueValid && entry.next < kQueueEntries;
    if (queueValid) {
        bool seen[kQueueEntries] = {};
        for (uint32_t at = queueHead; at != 0; at = queue[at].next) {
            if (seen[at]) {
                queueValid = false;
                break;
            }
            seen[at] = true;
        }
    }
    if (!queueValid) {
        std::fill(std::begin(queue), std::end(queue), DspQueueEntry{});
        queueHead = queueTail = 0;
        queueHasFlg = 0;
    }
    // Saved delays are up to date (every save materialises them); the saved flag is recomputed by
    // the next line, as it would have been.
    queueClock = 0;
    std::fill(std::begin(queueAgedAt), std::end(queueAgedAt), 0u);
    queueFlgStale = 1;

    // Voices: the integer position inside the 32 entries and a decoded half of 0 or 16. A position
    // in the second half with the first half marked decoded would pass 32 without a decode, and so
    // would a step of four entries or more: the pitch keeps its 14 bits. Volumes and levels keep
    // their ranges so the mixing products stay within 32 bits.
    for (DspVoice& voice : voices) {
        voice.position &= 0x1FFFFF;
        if (voice.decodedHalf != 0 || (voice.position >> 16) >= 16) voice.decodedHalf = 16;
        voice.pitch &= 0x3FFF0;
        voice.volume[0] = std::clamp<int16_t>(voice.volume[0], -128, 127);
        voice.volume[1] = std::clamp<int16_t>(voice.volume[1], -128, 127);
        voice.envelope = std::clamp<int16_t>(voice.envelope, 0, 2047);
        updateEnvVolume(voice);
    }
    // The ring is filled a frame (two samples) at a time.
    ringWrite &= kRingMask & ~1u;
    ringRead &= kRingMask & ~1u;
    // Saves rebase the key-on clock onto the ring index (rebaseRenderedSamples), and states written
    // before the clock existed hold `keyOnWriteIndex` against the ring index: both restart it there.
    renderedSamples = ringWrite;
}

void SoundDSP::rebaseRenderedSamples() {
    // Only the distance from the last key-on counts: the stored `keyOnWriteIndex` is that distance
    // back from `ringWrite`.
    const uint32_t ring = ringWrite;
    keyOnWriteIndex = ring - (renderedSamples - keyOnWriteIndex);
    renderedSamples = ring;
}

}  // namespace KMRD
