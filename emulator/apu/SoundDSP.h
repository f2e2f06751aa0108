// The DSP part of the audio unit: register file, voices, echo and noise state, and the sample
// ring that the SDL audio callback drains.
#pragma once

#include <cstddef>
#include <cstdint>

namespace KMRD {

struct AudioUnit;

// One of the eight voices.
struct DspVoice {
    int16_t samples[35];     // decoded samples: halves at 3-18 and 19-34, 0-2 repeat 32-34
    int16_t output;          // last interpolated sample
    uint32_t position;       // 16.16 read position into samples
    uint32_t pitch;          // 14-bit pitch x 16
    int32_t envVolume[2];    // volume x envelope / 8
    int16_t volume[2];       // signed VOLL, VOLR
    int16_t envelope;        // level 0-2040
    uint16_t gainTarget;     // fixed-level slide target, 0xFFFF = none
    uint16_t decodedHalf;    // 0 or 16
    uint16_t srcn4;
    uint16_t dirEntry;
    uint16_t sampleAddr;
    uint16_t attackPeriod;
    uint16_t decayPeriod;
    uint16_t sustainLevel;
    uint32_t sustainPeriod;
    int32_t envCounter;
    int32_t envPeriod;       // -1 = never
    int32_t* mixDest;        // mainMix or echoMix
    uint8_t envMode;
    uint8_t gain;
    uint8_t adsrOn;
    uint8_t pmon;
    uint8_t noise;
    uint8_t blockEnd;
    uint8_t blockLoop;
    uint8_t mask;
    uint8_t invMask;
};

// Pitch and ADSR writes held back for a few lines by some titles; 0xFFFF = nothing held.
struct DspHeldWrites {
    uint16_t heldPitchLow, heldPitchHigh, heldPitchLowAge, heldPitchHighAge;
    uint16_t heldAdsr1, heldAdsr2, heldAdsr1Age, heldAdsr2Age;
};

// Per-voice counters of the voice-watch title.
struct DspVoiceWatch {
    uint32_t voiceAge, pitchLowHold, pitchHighHold, pitchRecent;
};

// One entry of the register-write delay queue; delay 0 = free.
struct DspQueueEntry {
    uint16_t delay;
    uint8_t next;
    uint8_t reg;
    uint8_t value;
};

struct SoundDSP {
    static constexpr uint32_t kRingSamples = 32768;
    static constexpr uint16_t kRingMask = kRingSamples - 1;
    static constexpr uint32_t kQueueEntries = 120;

    // Sample-clock increment per line (16.16 frames), set by the sound-CPU reset.
    static uint32_t s_lineStep;

    // Samples between envelope or noise steps by rate 0-31 (0xFFFFFFFF = never).
    static const uint32_t s_rates[32];
    // Attack step periods by attack rate 0-15: the odd entries of s_rates.
    static const uint16_t s_attackPeriods[16];
    // Four-tap interpolation kernel by the top 8 bits of the position fraction; each row sums to
    // about 32,768 (SoundDspInterpolation.cpp, generated).
    static const int16_t s_interpolation[256][4];

    // Per-title audio options, set by the title load before the power-on (switch code in brackets).
    // Default values are those of a title without options of its own.
    static uint8_t s_muteFreezes;          // [A11] FLG mute freezes the DSP instead of releasing voices
    static uint8_t s_flgOnChangeOnly;      // [A12] an FLG write that does not change the register is ignored
    static uint8_t s_trackKeyedVoices;     // [A20] envelopes restart only for voices keyed on since key-off
    static uint8_t s_srcnCutsRelease;      // [A21] an SRCN write silences a voice in release
    static uint8_t s_gainSlide;            // [A13] a fixed GAIN level is approached by 32 per step
    static uint8_t s_konLatch;             // [A17] KON keeps its value; voices start despite KOFF
    static uint8_t s_simpleKeys;           // [A18] key-off without deferred starts; GAIN/ADSR1 restart
    static uint8_t s_instantAttack;        // [A22] attack starts at 2032 for SRCN 69 and 74 at rate 15
    static uint8_t s_adsrRestart;          // [A10] ADSR1 with ADSR on restarts a fixed-level voice
    static uint8_t s_deferRegisterWrites;  // [A9] writes go through the hold-and-release table
    static uint8_t s_echoClearOnEnable;    // [A16] switching echo writes on clears the echo buffer
    static uint8_t s_useVolumeCurve;       // [A7] envelope levels pass through s_volumeCurve
    static uint16_t s_pitchHoldLines;      // [A14] pitch writes are held (4 lines)
    static uint16_t s_adsrHoldLines;       // [A15] ADSR writes are held (4 lines)
    static uint16_t s_writeDelayLines;     // [A19] every write goes through the delay queue (330 lines)
    static uint8_t s_noiseMode;            // [A8] noise generator variant 0, 1 or 2
    static uint8_t s_wrapPositionEachStep; // [A6] noise voices keep decoding and wrap at every step
    static uint8_t s_voiceWatch[3];        // [A3, A4, A5] the voice-watch title's three switches:
                                           // counters and held pitch, sustain corrections, voice-7 nudge

    // Lines a register write of the hold-and-release table holds the table back, by register.
    static const uint8_t s_holdValues[128];
    // Level used instead of the envelope level 0-2047 by s_useVolumeCurve titles (generated).
    static const uint16_t s_volumeCurve[2048];

    // Sets every option above from the title number (SoundDspTitleOptions.cpp).
    static void applyTitleOptions(uint16_t title);
    // True for titles that take the default set of options.
    static bool inDefaultOptionSet(uint16_t title);

    // Filled by the title load (AudioUnit::bindPointers); never cleared by a reset.
    SoundDSP* self;
    uint8_t* ram;
    int16_t* ring;                  // 32-byte aligned start inside ringStorage
    const uint8_t* pcmData;         // PCM section of the ROM image (big-endian s16)
    uint32_t pcmDataSize;           // in 32-byte entries (16 samples each)
    const uint8_t* pcmIndex;        // 6-byte entries: check byte, u16 next, 24-bit offset
    uint32_t pcmIndexSize;          // in entries

    // Everything from here to the end of the write queue is zeroed by the reset.
    int16_t ringStorage[kRingSamples + 18];  // + 36 bytes of alignment slack
    uint32_t sampleClock;           // 16.16 frames due
    uint16_t ringWrite;             // next sample the DSP writes (emulation thread)
    uint16_t ringRead;              // next sample the callback takes (audio thread)
    int32_t mainMix[2];
    int32_t echoMix[2];

    uint8_t* echoStart;
    uint8_t* echoPos;
    uint8_t* echoEnd;
    uint16_t echoLength;
    int16_t echoHistory[32];
    uint16_t echoHistoryIndex;
    uint8_t firMask;
    uint8_t echoWriteEnabled;
    uint32_t reservedF96;           // saved with the state, read by nothing
    uint8_t reservedFA0;            // saved with the state, read by nothing

    uint32_t noiseCounter;
    uint32_t noisePeriod;
    uint32_t noiseState;
    int16_t noiseOut;

    DspVoice voices[8];

    uint8_t regs[128];
    int32_t mainVolume[2];
    int32_t echoVolume[2];
    uint16_t dirBase;

    // Samples rendered since the reset, stored in the ring or not: the key-on window's clock. The
    // ring index wraps and skips unstored frames, so it cannot tell two frames apart across a wrap.
    // Saves rebase it onto `ringWrite` and loads restart it there, so no state format holds it.
    uint32_t renderedSamples;
    uint32_t keyOnWriteIndex;       // renderedSamples at the last KON write
    uint8_t activeVoices;
    uint8_t startMask;
    uint8_t deferredKeyOn;
    uint8_t releaseMask;
    uint8_t keyedVoices;
    uint8_t startedVoices;
    uint8_t flgMute;
    uint8_t lastChange;

    // Per-title write paths.
    uint32_t holdCount;
    uint8_t dirty[128];
    uint8_t changeXor[128];
    DspHeldWrites held[8];
    DspVoiceWatch watch[8];
    // Some voice held a pitch write when this line began (worked out by ageHeldWrites before the
    // line renders; not saved).
    uint8_t pitchHeldThisLine;

    DspQueueEntry queue[kQueueEntries];
    uint32_t queueHead;
    uint32_t queueTail;
    uint16_t queueHasFlg;
    // Queued entries age lazily: a line only looks at the head's delay, aged by the lines counted
    // since its stamp; materialiseQueue writes the ages into the delays before a save. Neither is
    // saved: a state load restamps every entry.
    uint32_t queueClock;                  // lines drained with entries queued
    uint32_t queueAgedAt[kQueueEntries];  // queueClock when the entry's delay was last exact
    // queueHasFlg may no longer match the chain (a popped entry had FLG bits, the chain was cut or
    // replaced, a state was loaded): the next line's drain recomputes it from the chain.
    uint8_t queueFlgStale;

    // The $F3 read of register ram[$F2] & 0x7F.
    uint8_t readRegister();
    // The $F3 write of register index (0-127).
    void writeRegister(uint8_t index, uint8_t value);
    // FLG bit 7.
    void reset();
    // Part of the sound-CPU reset: zeroes everything from the ring storage to the end of the
    // write queue (the pointers stay), then sets the DSP's power-on values.
    void powerOn();
    // Once per line: advances the sample clock by step (1/65536 frame) and renders the due frames.
    void run(uint32_t step);

    // Per-title write paths (SoundDspWritePaths.cpp).
    // The value a write stores instead of value, for the titles with value patches.
    uint8_t patchValue(uint8_t index, uint8_t value) const;
    // The immediate effect of a write, with the held pitch and ADSR writes of some titles.
    void writeImmediate(uint8_t index, uint8_t value);
    // Where a write's effect comes from: the sound CPU's write, or the delay queue or hold table
    // releasing it later (which drops some writes while a mute is queued and forces key-off).
    enum class WriteSource : uint8_t { Direct, Released };
    // The effect of a write whose value regs[index] already holds; old is the value before it.
    void applyEffect(uint8_t index, uint8_t value, uint8_t old, WriteSource source);
    // The held ADSR writes of a voice's ADSR1 or ADSR2 register (titles with s_adsrHoldLines).
    void holdAdsr(unsigned voice, uint8_t index, uint8_t value);
    void queueWrite(uint8_t index, uint8_t value);
    void applyQueueHead();
    void drainQueue();
    // Writes the lines not yet applied into the delays of the chained entries (before every save).
    void materialiseQueue();
    void holdWrite(uint8_t index, uint8_t value);
    void releaseHeldRegisters();
    void ageHeldWrites();
    // Applies a voice's held pitch bytes when due (once per rendered frame of an active voice).
    void applyDuePitch(unsigned voice);
    void stepVoiceWatch();
    void writeWatchedPitchHigh(unsigned voice, uint8_t value);
    // Key-off rule of the hold-table titles that silences voices 6 and 7 at once.
    void cutVoicesOnKeyOff(uint8_t mask);
    // Per-line steps of the per-title paths, before rendering.
    void runTitlePaths();

    // Immediate register effects (SoundDSP.cpp).
    void writeFLG(uint8_t value);
    void setVoiceVolumeLeft(unsigned voice, uint8_t value);
    void setVoiceVolumeRight(unsigned voice, uint8_t value);
    void setVoiceADSR1(unsigned voice, uint8_t value);
    void setVoiceADSR2(unsigned voice, uint8_t value);
    void setVoiceGain(unsigned voice, uint8_t value);
    void startVoiceEnvelope(unsigned voice);
    // Key-on of mask; starts the voices in startMask.
    void writeKeyFlags(uint8_t mask);
    void startVoices();
    void writeKeyOff(uint8_t mask);
    void writeKeyOffSimple(uint8_t mask);

    // Rendering (SoundDspRender.cpp): one frame of all eight voices into mainMix and echoMix.
    void renderVoice();
    void stepNoise();
    // The echo FIR, feedback and output of one frame (left, right) from mainMix and echoMix.
    struct EchoTaps;
    void echoAndOutput(int16_t out[2], const EchoTaps& taps);
    // After a saved state was restored: brings echo pointers, queue links, the history index and
    // voice positions back into their ranges, so a damaged state cannot reach outside the record.
    void afterStateLoad();
    // Before a save: moves the key-on clock onto `ringWrite`, keeping its distance from the last KON.
    void rebaseRenderedSamples();
    // One envelope step of a voice; false when the step ended the voice.
    bool stepEnvelope(DspVoice& voice);
    // Decodes the next block into the half of samples that integer position i has entered; false
    // when the sample had ended and the voice was set to fade instead.
    bool decodeBlock(DspVoice& voice, uint32_t i);
    // The 16 raw samples of a PCMF block into out; sets blockEnd and blockLoop.
    void decodePcmf(DspVoice& voice, const uint8_t* block, int16_t* out, uint32_t half);
    // The sample offset a PCMF block names, 0 when it fails its check or its bounds.
    uint32_t pcmfOffset(const uint8_t* block, int16_t e1, int16_t e2) const;
    void endVoice(DspVoice& voice);
    // Recomputes both envVolume values from volume and envelope.
    static void updateEnvVolume(DspVoice& voice);
    // The level volumes are scaled by: the envelope, through s_volumeCurve where a title asks.
    static int32_t volumeLevel(int32_t envelope);

    // Ring indices, shared with the audio thread: sequentially consistent loads and stores.
    uint16_t loadRingWrite() const;
    uint16_t loadRingRead() const;
    void storeRingWrite(uint16_t index);
    void storeRingRead(uint16_t index);
};

}  // namespace KMRD
