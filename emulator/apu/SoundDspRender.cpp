// The DSP's sample generation: once per line `run` renders the frames that have come due into the
// output ring; each frame steps the noise generator and the eight voices' envelopes and positions,
// decodes sample blocks, interpolates, mixes, runs the echo through its buffer in audio RAM and
// applies the main and echo volumes.
#include <simde/x86/sse2.h>

#include <algorithm>

#include "emulator/apu/AudioUnit.h"

namespace KMRD {

namespace {

constexpr uint8_t kRenderRegKON = 0x4C;
constexpr uint8_t kRenderRegKOFF = 0x5C;
constexpr uint8_t kRenderRegENDX = 0x7C;

// The last address at which a whole 9-byte block lies inside audio RAM.
constexpr uint16_t kLastBlockAddress = 0xFFF7;

int16_t clamp16(int64_t value) {
    return static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767));
}

uint16_t readRamWord(const uint8_t* ram, uint16_t address) {
    return static_cast<uint16_t>(ram[address] | (ram[static_cast<uint16_t>(address + 1)] << 8));
}

// Sixteen samples of one compressed block into out, from the two samples before it (a newest);
// one loop per filter, so that the filter is chosen once a block.
template <unsigned Filter>
void decodeBrrWith(const uint8_t* block, int16_t* out, int32_t a, int32_t b) {
    const unsigned shift = block[0] >> 4;
#pragma GCC unroll 16
    for (unsigned k = 0; k < 16; ++k) {
        const uint8_t byte = block[1 + k / 2];
        const int32_t nibble = static_cast<int8_t>((k & 1) ? (byte << 4) : byte) >> 4;
        // Shifts 13-15 are out of range: they keep only the sign of the nibble.
        const int32_t d = shift <= 12 ? (nibble * (1 << shift)) >> 1 : (nibble < 0 ? -2048 : 0);
        int32_t s;
        if constexpr (Filter == 0) s = d;
        else if constexpr (Filter == 1) s = d + (a >> 1) + ((-a) >> 5);
        else if constexpr (Filter == 2) s = d + a + ((-(a + (a >> 1))) >> 5) - (b >> 1) + (b >> 5);
        else s = d + a + ((-(13 * a)) >> 7) - (b >> 1) + ((b + (b >> 1)) >> 4);
        s = std::clamp(s, -32768, 32767);
        const int16_t stored = static_cast<int16_t>(static_cast<uint16_t>(s) << 1);
        out[k] = stored;
        b = a;
        a = stored;
    }
}

void decodeBrr(const uint8_t* block, int16_t* out, int32_t a, int32_t b) {
    switch ((block[0] >> 2) & 3) {
    case 0: decodeBrrWith<0>(block, out, a, b); break;
    case 1: decodeBrrWith<1>(block, out, a, b); break;
    case 2: decodeBrrWith<2>(block, out, a, b); break;
    default: decodeBrrWith<3>(block, out, a, b); break;
    }
}

}  // namespace

// The echo filter's coefficients in the lanes of the history pairs they weigh, C7 (the oldest frame)
// first; the registers cannot change during one run of frames.
struct SoundDSP::EchoTaps {
    simde__m128i left[2], right[2];
    explicit EchoTaps(const uint8_t* regs) {
        const auto c = [&](int k) { return static_cast<int16_t>(static_cast<int8_t>(regs[0x0F + 16 * k])); };
        left[0] = simde_mm_setr_epi16(c(7), 0, c(6), 0, c(5), 0, c(4), 0);
        left[1] = simde_mm_setr_epi16(c(3), 0, c(2), 0, c(1), 0, c(0), 0);
        right[0] = simde_mm_slli_si128(left[0], 2);
        right[1] = simde_mm_slli_si128(left[1], 2);
    }
};

void SoundDSP::endVoice(DspVoice& voice) {
    voice.envMode = 0;
    voice.envelope = 0;
    regs[kRenderRegENDX] |= voice.mask;
    if (!s_konLatch) regs[kRenderRegKON] &= voice.invMask;
    regs[kRenderRegKOFF] &= voice.invMask;
    activeVoices &= voice.invMask;
    startedVoices &= voice.invMask;
}

bool SoundDSP::stepEnvelope(DspVoice& voice) {
    int32_t level = voice.envelope;
    switch (voice.envMode) {
    case 1:
    case 4:
        level -= 32;
        if (level <= 0) {
            endVoice(voice);
            return false;
        }
        break;
    case 2:
        level -= 8;
        // Title 4381 cuts a release at once when the voice and the main output are silent.
        if (level <= 0 || (SoundCPU::s_titleNumber == 4381 && voice.pitch == 0 && mainVolume[0] == 0 &&
                           mainVolume[1] == 0)) {
            endVoice(voice);
            return false;
        }
        break;
    case 5:
    case 11:
        level += (-level) >> 8;
        if (level <= 0) {
            endVoice(voice);
            return false;
        }
        break;
    case 3:
        if (s_gainSlide && voice.gainTarget < 2048) {
            const int32_t target = voice.gainTarget;
            if (level < target) {
                level += 32;
                if (level >= target) level = target;
            } else {
                level -= 32;
                if (level <= target) level = target;
            }
            if (level == target) voice.envPeriod = -1;
        }
        break;
    case 6:
        level += 32;
        if (level > 2039) {
            level = 2040;
            voice.envMode = 3;
            if (s_gainSlide) voice.gainTarget = 2040;
        }
        break;
    case 7:
        level += 32;
        if (level > 2039) level = 2040;
        if (level >= 1536) voice.envMode = 8;
        break;
    case 8:
        level += 8;
        if (level > 2039) {
            level = 2040;
            voice.envMode = 3;
            if (s_gainSlide) voice.gainTarget = 2040;
        }
        break;
    case 9: {
        const uint16_t title = SoundCPU::s_titleNumber;
        const bool slowAttack = title >= 4265 && title <= 4267 && voice.srcn4 == 104 * 4;
        level += voice.attackPeriod == 1 && !slowAttack ? 682 : 32;
        if (level > 2039) {
            level = 2040;
            voice.envPeriod = voice.decayPeriod;
            voice.envMode = 10;
        }
        break;
    }
    case 10:
        level += (-level) >> 8;
        if (level <= voice.sustainLevel) {
            voice.envMode = 11;
            voice.envPeriod = static_cast<int32_t>(voice.sustainPeriod);
        }
        break;
    default:  // 12 and above: no change
        break;
    }
    voice.envelope = static_cast<int16_t>(level);
    voice.envCounter = voice.envPeriod;
    updateEnvVolume(voice);
    return true;
}

bool SoundDSP::decodeBlock(DspVoice& voice, uint32_t i) {
    const uint32_t half = i & 0x10;
    voice.samples[0] = voice.samples[32];
    voice.samples[1] = voice.samples[33];
    voice.samples[2] = voice.samples[34];
    i &= 31;
    voice.position = (voice.position & 0xFFFF) | (i << 16);
    voice.decodedHalf = static_cast<uint16_t>(half);

    if (voice.blockEnd) {
        if (!voice.blockLoop) {
            // The sample has ended: fade out over at most 64 frames.
            voice.envMode = 1;
            voice.envPeriod = voice.envCounter = 1;
            return false;
        }
        regs[kRenderRegENDX] |= voice.mask;
        voice.blockEnd = 0;
        voice.sampleAddr = readRamWord(ram, static_cast<uint16_t>(voice.dirEntry + 2));
    }

    int16_t* const out = voice.samples + half + 3;
    if (voice.sampleAddr > kLastBlockAddress) {
        // A block that would run past the end of audio RAM is silence and ends the sample.
        std::fill(out, out + 16, int16_t{0});
        voice.blockEnd = 1;
        voice.blockLoop = 0;
    } else {
        const uint8_t* const block = ram + voice.sampleAddr;
        const bool pcmf = block[0] == 'P' && block[1] == 'C' && block[2] == 'M' && block[3] == 'F';
        const uint8_t flags = pcmf ? block[7] : block[0];
        const uint16_t title = SoundCPU::s_titleNumber;
        if (title >= 4265 && title <= 4267 && voice.srcn4 == 84 * 4 && (flags & 3) == 1) {
            // This sample's last block fades at once rather than playing out.
            voice.envMode = 1;
            voice.envPeriod = voice.envCounter = 1;
        }
        if (pcmf) {
            decodePcmf(voice, block, out, half);
        } else {
            voice.blockEnd = block[0] & 1;
            if (voice.blockEnd) voice.blockLoop = (block[0] >> 1) & 1;
            decodeBrr(block, out, voice.samples[half + 2], voice.samples[half + 1]);
        }
    }
    voice.sampleAddr = static_cast<uint16_t>(voice.sampleAddr + 9);

    if (voice.blockEnd && !voice.blockLoop) {
        // The last block repeats its final samples so interpolation does not reach past them.
        if (i <= 17) voice.samples[i + 17] = voice.samples[i + 16];
        if (i <= 16) voice.samples[i + 18] = voice.samples[i + 15];
    }
    return true;
}

void SoundDSP::stepNoise() {
    if (--noiseCounter != 0) return;
    noiseCounter = noisePeriod;
    const uint32_t old = noiseState;
    switch (s_noiseMode) {
    case 1:
        // A 15-bit register shifted right with feedback from bits 0 and 1 into bit 14.
        if (old == 0) {
            noiseState = 0x2000;
            noiseOut = 0x4000;
            return;
        }
        noiseState = (((old << 13) ^ (old << 14)) & 0x4000) ^ (old >> 1);
        break;
    case 2:
        // Feedback from the new sign bit into bits 0 and 18.
        noiseState = old << 1;
        if (static_cast<int32_t>(noiseState) < 0) noiseState ^= 0x40001u;
        break;
    default:
        // A 31-bit shift register with feedback from bit 30 into bits 0 and 18.
        noiseState = (old << 1) ^ ((old & 0x40000000) ? 0x40001u : 0u);
        noiseOut = static_cast<int16_t>(static_cast<int16_t>(noiseState & 0xFFFF) * 32640 / 32768);
        return;
    }
    noiseOut = std::clamp<int16_t>(static_cast<int16_t>(static_cast<uint16_t>(noiseState << 1)), -32647, 32647);
}

void SoundDSP::renderVoice() {
    stepNoise();
    const DspVoice* previous = nullptr;
    for (unsigned n = 0; n < 8; ++n) {
        DspVoice& voice = voices[n];
        const DspVoice* const modulator = previous;
        previous = &voice;
        if (voice.envMode == 0) continue;
        // The counter is only counted down while positive: a period of -1 (never) stays put.
        if (voice.envCounter > 0 && --voice.envCounter == 0 && !stepEnvelope(voice)) continue;
        // (Both 0xFFFF when nothing is held.)
        if (s_pitchHoldLines != 0 && pitchHeldThisLine && (held[n].heldPitchLow & held[n].heldPitchHigh) != 0xFFFF)
            applyDuePitch(n);

        if (voice.noise) {
            voice.position += 0x10000;  // one entry per frame whatever the pitch
        } else if (voice.pmon && modulator != nullptr) {
            // The previous voice's current sample scales this voice's pitch; the step stays below
            // eight entries.
            const int32_t p = static_cast<int32_t>(voice.pitch >> 4);
            const int32_t m = (modulator->output * modulator->envelope) >> 16;
            int32_t d = p + ((p * m) >> 10);
            const int32_t at = static_cast<int32_t>((voice.position >> 4) & 0x3FFF);
            if (at + d >= 0x8000) d = 0x7FFF - at;
            voice.position += static_cast<uint32_t>(d) << 4;
        } else {
            voice.position += voice.pitch;
        }

        uint32_t i = voice.position >> 16;
        bool interpolate = true;
        if (voice.noise && s_wrapPositionEachStep) {
            // The noise voice's sample keeps running underneath: its blocks are decoded (addresses,
            // END and LOOP advance) and their samples overwritten by the noise.
            if ((i & 0x10) != voice.decodedHalf) interpolate = decodeBlock(voice, i);
            i &= 31;
            voice.position = (voice.position & 0xFFFF) | (i << 16);
        } else if ((i & 0x10) != voice.decodedHalf) {
            if (voice.noise) {
                // Noise voices decode nothing; they only keep the history entries in step.
                voice.samples[0] = voice.samples[32];
                voice.samples[1] = voice.samples[33];
                voice.samples[2] = voice.samples[34];
                i &= 31;
                voice.position = (voice.position & 0xFFFF) | (i << 16);
                voice.decodedHalf = static_cast<uint16_t>(i & 0x10);
            } else {
                interpolate = decodeBlock(voice, i);
                i = voice.position >> 16;
            }
        }
        if (voice.noise) voice.samples[i + 3] = noiseOut;
        if (interpolate) {
            // The four products summed pairwise in one multiply-add; the weights are at most 20,880
            // and sum to at most 32,784, so no pair leaves 32 bits.
            const simde__m128i s =
                simde_mm_loadl_epi64(reinterpret_cast<const simde__m128i*>(voice.samples + i));
            const simde__m128i t = simde_mm_loadl_epi64(
                reinterpret_cast<const simde__m128i*>(s_interpolation[(voice.position & 0xFFFF) >> 8]));
            const simde__m128i pairs = simde_mm_madd_epi16(s, t);
            const int32_t sum =
                simde_mm_cvtsi128_si32(simde_mm_add_epi32(pairs, simde_mm_srli_si128(pairs, 4)));
            voice.output = clamp16(sum >> 15);
        }
        voice.mixDest[0] += (voice.output * voice.envVolume[0] + 0x4000) >> 15;
        voice.mixDest[1] += (voice.output * voice.envVolume[1] + 0x4000) >> 15;
    }
}

void SoundDSP::echoAndOutput(int16_t out[2], const EchoTaps& taps) {
    const uint32_t h = echoHistoryIndex;
    for (uint32_t c = 0; c < 2; ++c) {
        const uint8_t* const at = echoPos + 2 * c;
        echoHistory[h + c] = echoHistory[h + c + 16] = static_cast<int16_t>(at[0] | (at[1] << 8));
    }
    // The last eight frames, oldest first, as left/right pairs: each channel's products summed
    // pairwise by a multiply-add against its own taps (zero in the other channel's lanes).
    const auto* const oldest = reinterpret_cast<const simde__m128i*>(echoHistory + h + 2);
    const simde__m128i older = simde_mm_loadu_si128(oldest), newer = simde_mm_loadu_si128(oldest + 1);
    const simde__m128i left = simde_mm_add_epi32(simde_mm_madd_epi16(older, taps.left[0]),
                                                 simde_mm_madd_epi16(newer, taps.left[1]));
    const simde__m128i right = simde_mm_add_epi32(simde_mm_madd_epi16(older, taps.right[0]),
                                                  simde_mm_madd_epi16(newer, taps.right[1]));
    // Lanes left, right, left, right; then the two halves added.
    const simde__m128i halves =
        simde_mm_add_epi32(simde_mm_unpacklo_epi32(left, right), simde_mm_unpackhi_epi32(left, right));
    const simde__m128i both = simde_mm_add_epi32(halves, simde_mm_srli_si128(halves, 8));
    const int32_t fir[2] = {simde_mm_cvtsi128_si32(both),
                            simde_mm_cvtsi128_si32(simde_mm_srli_si128(both, 4))};
    for (uint32_t c = 0; c < 2; ++c) {
        if (echoWriteEnabled) {
            uint8_t* const at = echoPos + 2 * c;
            const int16_t e = clamp16(echoMix[c] + ((static_cast<int64_t>(static_cast<int8_t>(regs[0x0D])) * fir[c] + 0x2000) >> 14));
            at[0] = static_cast<uint8_t>(e);
            at[1] = static_cast<uint8_t>(static_cast<uint16_t>(e) >> 8);
        }
        out[c] = clamp16((static_cast<int64_t>(mainVolume[c]) * (mainMix[c] + echoMix[c]) +
                          static_cast<int64_t>(echoVolume[c]) * fir[c] + 0x2000) >> 14);
    }
    echoPos += 4;
    if (echoPos >= echoEnd) echoPos = echoStart;
    echoHistoryIndex = static_cast<uint16_t>((h + 2) & 0x0E);
}

void SoundDSP::run(uint32_t step) {
    runTitlePaths();
    sampleClock += step;
    uint32_t frames = sampleClock >> 16;
    sampleClock &= 0xFFFF;
    if (frames == 0) return;

    // The writer never overtakes the reader: frames beyond the free space are rendered (the voices
    // keep time) but not stored, so a paused reader finds only samples it has not yet played. One
    // frame stays free so that a full ring is not mistaken for an empty one. Loading the reader's
    // index also orders the reuse of ring slots after the audio thread's reads of them.
    uint32_t write = ringWrite;
    uint32_t room = ((loadRingRead() - write - 2) & kRingMask) / 2;
    renderedSamples += frames * 2;

    const bool silent = flgMute && (s_muteFreezes || startedVoices == 0);
    const EchoTaps taps(regs);
    for (; frames != 0; --frames) {
        int16_t out[2] = {0, 0};
        if (!silent) {
            mainMix[0] = mainMix[1] = 0;
            echoMix[0] = echoMix[1] = 0;
            renderVoice();
            echoAndOutput(out, taps);
        }
        if (room != 0) {
            ring[write] = out[0];
            ring[write + 1] = out[1];
            write = (write + 2) & kRingMask;
            --room;
        }
    }
    storeRingWrite(static_cast<uint16_t>(write));
}

}  // namespace KMRD
