// Host audio output: the SDL device and the callback that drains the DSP's sample ring, with
// fill-based rate control (five fixed factors, 18.14 fixed-point resampling), volume, mute and
// sound effects mixed on top.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace KMRD {
struct AudioUnit;
}

// A WAV sound effect in the device format, played on top of the game audio.
struct SoundEffect {
    uint8_t* data;            // owned (SDL_malloc); null when not loaded
    const uint8_t* position;  // next byte to play
    uint32_t length;          // bytes
    uint32_t remaining;       // bytes still to play; 0 = silent
};

struct AudioOutput {
    static constexpr int kSampleRate = 32000;
    static constexpr int kDeviceSamples = 512;
    static constexpr int kMixBufferBytes = 8192;
    static constexpr uint32_t kMarginFrames = 64;  // frames left in the ring by every call
    static constexpr uint32_t kUnit = 0x4000;      // one ring frame in 18.14

    KMRD::AudioUnit* unit = nullptr;  // the unit whose ring is played; set by open
    uint8_t started = 0;              // 0 until the ring first reached the threshold
    float thresholdFactor = 3.0f;
    int32_t threshold = 6144;         // target fill in bytes
    int32_t lowMargin = 2048;
    int32_t highMargin = 4096;
    uint8_t muted = 0;                // no game audio while non-zero
    int32_t historyIndex = 0;
    int32_t history[6] = {6144, 6144, 6144, 6144, 6144, 6144};
    int32_t historySum = 6 * 6144;
    int32_t historyAverage = 6144;
    float rate = 1.0f;
    float rateFast2 = 1.015f;
    float rateFast1 = 1.005f;
    float rateSlow1 = 0.995f;
    float rateSlow2 = 0.985f;
    int32_t channels = 2;
    int32_t frameBytes = 4;
    int32_t volumePercent = 100;      // --volume, already clamped to 0-100
    int16_t scratch[32768];           // resampling input

    static AudioOutput s_output;            // the one record the emulator plays through
    static SDL_AudioDeviceID s_device;      // 0 = none
    static uint8_t s_openFailed;            // the last open failed; the shell retries
    static uint8_t s_noAudio;               // -no-audio: open does nothing
    static int16_t s_mixBuffer[kMixBufferBytes / 2];
    static std::vector<SoundEffect*> s_effects;  // changed only under SDL_LockAudioDevice

    // Opens the default device for s_output playing `unit`'s ring; on failure sets s_openFailed.
    static void open(KMRD::AudioUnit& unit);
    // Closes the device (emulator unload).
    static void close();
    static void SDLCALL callback(void* userdata, Uint8* stream, int length);

    // Copies count samples starting at (ringRead + offset) & 0x7FFF, wrapping; ringRead stays.
    void readRing(int16_t* destination, uint32_t count, uint32_t offset) const;

    // The fill history back at the threshold, rate 1.0, not started: after open and after the
    // reset command re-initialised the ring.
    void prime();

    // The reset command's audio steps around the power-on: unmute and pause the device, then
    // re-prime, unmute and resume.
    static void pauseForReset();
    static void resumeAfterReset();

    // Rate factor for the next call from the 6-call fill average (step table as data).
    float nextRate(int32_t average) const;

    // The 18.14 step for F output frames with W frames waiting; consumed is set to the ring
    // frames (18.14) the call takes, taken (when given) to the frames it looks at, margin
    // included. An odd step is rounded up. 0 = not enough waiting.
    static uint32_t resampleStep(uint32_t frames, float rate, uint32_t waitingFrames, uint32_t& consumed,
                                 uint32_t* taken = nullptr);
};

// Loads a WAV file into the record, converted to the device format, and appends it to the effect
// list (silent until played). On failure nothing is appended and false is returned.
bool loadSoundEffect(SoundEffect& effect, const char* path);
// Starts the effect from its beginning.
void playSoundEffect(SoundEffect& effect);
// Removes the effect from the list and frees its data.
void unloadSoundEffect(SoundEffect& effect);
