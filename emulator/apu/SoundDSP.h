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

    // Filled by the title load (AudioUnit::bindPointers); never cleared by a reset.
    SoundDSP* self;
    uint8_t* ram;
    int16_t* ring;                  // 32-byte aligned start inside ringStorage
    const uint8_t* pcmData;         // PCM section of the ROM image (big-endian s16)
    uint32_t pcmDataSize;
    const uint8_t* pcmIndex;
    uint32_t pcmIndexSize;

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

    uint32_t keyOnWriteIndex;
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

    DspQueueEntry queue[kQueueEntries];
    uint32_t queueHead;
    uint32_t queueTail;
    uint16_t queueHasFlg;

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

    // Ring indices, shared with the audio thread: sequentially consistent loads and stores.
    uint16_t loadRingWrite() const;
    uint16_t loadRingRead() const;
    void storeRingWrite(uint16_t index);
    void storeRingRead(uint16_t index);
};

}  // namespace KMRD
