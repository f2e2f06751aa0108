// The SDL audio device and its callback. The callback runs on SDL's audio thread; the only data it
// shares with the emulation thread is the sample ring and its two indices (atomic, sequentially
// consistent), plus the effect list, which changes only under the device lock.
#include "emulator/apu/AudioOutput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "emulator/apu/AudioUnit.h"
#include "emulator/apu/ThreadAffinity.h"

AudioOutput AudioOutput::s_output;
SDL_AudioDeviceID AudioOutput::s_device = 0;
uint8_t AudioOutput::s_openFailed = 0;
uint8_t AudioOutput::s_noAudio = 0;
// Holds kMixBufferBytes / 2 samples (8192 bytes). The callback and open both reject device buffers
// larger than this, so one call's output always fits.
int16_t AudioOutput::s_mixBuffer[kMixBufferBytes / 2];
std::vector<SoundEffect*> AudioOutput::s_effects;

namespace {

constexpr uint32_t kOpenThreadMask = 2;  // SDL's audio thread starts on the second CPU
// open sets this mask on the calling thread again once SDL_OpenAudioDevice returns.
constexpr uint32_t kEmulationThreadMask = 8;

// One row of the rate table: from the current factor, when the average is below (or above)
// threshold + margin, move to another factor. Rows are tried in order; a factor that matches no
// "from" uses the rows marked kAnyOther.
enum class Compare : uint8_t { Below, Above };
// The first five values index the factors array in nextRate in this order. No rule moves to
// AnyOther, so it is never used as an index.
enum class Factor : uint8_t { Fast2, Fast1, Normal, Slow1, Slow2, AnyOther };
enum class Margin : int8_t { MinusHigh = -2, MinusLow = -1, None = 0, PlusLow = 1, PlusHigh = 2 };

struct RateRule {
    Factor from;
    Compare compare;
    Margin margin;
    Factor to;
};

// Worked with the defaults (threshold 6144, lowMargin 2048, highMargin 4096). Normal moves to
// Fast1 below 4096 and to Slow1 above 8192. Fast1 moves to Fast2 below 2048 and back to Normal
// above 6144. Fast2 moves back above 4096. Slow1 returns to Normal below 6144 and moves to Slow2
// above 10240. Slow2 returns to Slow1 below 8192. A factor above 1 takes fewer ring frames per
// call, so a low fill moves toward the fast factors.
constexpr RateRule kRateRules[] = {
    {Factor::Fast2, Compare::Above, Margin::MinusLow, Factor::Fast1},
    {Factor::Fast1, Compare::Below, Margin::MinusHigh, Factor::Fast2},
    {Factor::Fast1, Compare::Above, Margin::None, Factor::Normal},
    {Factor::Normal, Compare::Below, Margin::MinusLow, Factor::Fast1},
    {Factor::Normal, Compare::Above, Margin::PlusLow, Factor::Slow1},
    {Factor::Slow1, Compare::Below, Margin::None, Factor::Normal},
    {Factor::Slow1, Compare::Above, Margin::PlusHigh, Factor::Slow2},
    {Factor::AnyOther, Compare::Below, Margin::PlusLow, Factor::Slow1},
};

int16_t clampSample(int64_t value) {
    return static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767));
}

}  // namespace

float AudioOutput::nextRate(int32_t average) const {
    const float factors[] = {rateFast2, rateFast1, 1.0f, rateSlow1, rateSlow2};
    Factor current = Factor::AnyOther;
    for (int i = 0; i < 4; ++i) {  // 0.985 shares its rows with any unknown factor
        // The float comparison is exact because rate only ever holds 1.0f or a value copied from
        // this same array.
        if (rate == factors[i]) current = static_cast<Factor>(i);
    }
    for (const RateRule& rule : kRateRules) {
        if (rule.from != current) continue;
        int32_t limit = threshold;
        switch (rule.margin) {
        case Margin::MinusHigh: limit -= highMargin; break;
        case Margin::MinusLow: limit -= lowMargin; break;
        case Margin::None: break;
        case Margin::PlusLow: limit += lowMargin; break;
        case Margin::PlusHigh: limit += highMargin; break;
        }
        // Both comparisons are strict, so an average equal to the limit triggers neither row.
        const bool hit = rule.compare == Compare::Below ? average < limit : average > limit;
        // Rows for the current factor are tried in table order and the first hit wins.
        if (hit) return factors[static_cast<int>(rule.to)];
    }
    return rate;
}

uint32_t AudioOutput::resampleStep(uint32_t frames, float rate, uint32_t waitingFrames, uint32_t& consumed,
                                   uint32_t* taken) {
    consumed = 0;
    if (frames == 0) return 0;
    // The ring frames needed for this many output frames at this rate, plus the margin. Example:
    // 512 frames at 1.005 gives 509 + 64 = 573.
    const uint32_t wanted = static_cast<uint32_t>(static_cast<float>(frames) / rate) + kMarginFrames;
    const uint32_t window = std::min(wanted, waitingFrames);
    if (taken != nullptr) *taken = window;
    // Only the frames beyond the margin are consumed, in 18.14. A window of 64 or fewer frames
    // leaves consumed at 0, so the step is 0 and the call plays silence.
    if (window > kMarginFrames - 1) consumed = (window - kMarginFrames) << 14;
    // Example: a window of 573 frames gives consumed = 509 << 14, and 509 * 16384 / 512 = 16288.
    // At rate 1.0, 512 frames give exactly kUnit.
    uint32_t step = consumed / frames;
    if (step == 0) {
        consumed = 0;
        return 0;
    }
    // Making the step even keeps the callback's step / 2 exact. consumed is then recomputed to
    // match the frames times step that the loop walks.
    if (step & 1) {
        step += 1;
        consumed = frames * step;
    }
    return step;
}

void AudioOutput::readRing(int16_t* destination, uint32_t count, uint32_t offset) const {
    const KMRD::SoundDSP& dsp = unit->dsp;
    // The offset is counted in samples (two per frame). The start wraps through kRingMask, and the
    // copy splits in two where it passes the end of the ring.
    uint32_t from = (dsp.loadRingRead() + offset) & KMRD::SoundDSP::kRingMask;
    while (count != 0) {
        const uint32_t piece = std::min(count, KMRD::SoundDSP::kRingSamples - from);
        std::memcpy(destination, dsp.ring + from, piece * sizeof(int16_t));
        destination += piece;
        count -= piece;
        from = 0;
    }
}

void AudioOutput::prime() {
    // Filling every history slot with the threshold makes the first average equal the target, so
    // nextRate starts from Normal and moves only on real fill changes.
    for (int32_t& entry : history) entry = threshold;
    historyAverage = threshold;
    historySum = 6 * threshold;
    rate = 1.0f;
    started = 0;
    historyIndex = 0;
}

void SDLCALL AudioOutput::callback(void* userdata, Uint8* stream, int length) {
    AudioOutput& out = *static_cast<AudioOutput*>(userdata);
    // The mix buffer bounds what one call can take; a larger or ragged buffer plays silence.
    if (length <= 0 || length > kMixBufferBytes || length % 4 != 0 || out.unit == nullptr) {
        std::memset(stream, 0, static_cast<size_t>(std::max(length, 0)));
        return;
    }
    // One frame is two 16-bit samples, that is 4 bytes.
    const uint32_t frames = static_cast<uint32_t>(length) / 4;
    int16_t* const mix = s_mixBuffer;

    // A muted device still plays its sound effects, mixed in after this branch.
    if (out.muted) {
        std::memset(stream, 0, static_cast<size_t>(length));
    } else {
        KMRD::SoundDSP& dsp = out.unit->dsp;
        bool silent = false;
        // A full ring means the DSP was held back by this reader (a paused or muted callback): start
        // over from the newest samples, as at the first start, instead of playing stale sound.
        if (out.started &&
            ((dsp.loadRingWrite() - dsp.loadRingRead()) & KMRD::SoundDSP::kRingMask) >= KMRD::SoundDSP::kRingMask - 1) {
            out.started = 0;
        }
        if (!out.started) {
            // At the first start, playback waits until the ring holds at least threshold bytes.
            // Example: 2 channels × 512 samples × 2 bytes × 3 = 6144 bytes, which is three device
            // buffers.
            const uint32_t waiting = (dsp.loadRingWrite() - dsp.loadRingRead()) & KMRD::SoundDSP::kRingMask;
            const int32_t bytes = static_cast<int32_t>(waiting * 2);
            if (bytes < out.threshold) {
                silent = true;
            } else {
                if (bytes > out.threshold + out.lowMargin) {
                    // When more than threshold + lowMargin bytes are waiting, older samples are
                    // dropped so that exactly threshold bytes (threshold / 2 samples) remain. The
                    // uint16_t index wraps and is masked when read.
                    dsp.storeRingRead(static_cast<uint16_t>(dsp.loadRingWrite() - out.threshold / 2));
                }
                out.started = 1;
            }
        }
        if (!silent) {
            const uint16_t read = dsp.loadRingRead();
            const uint32_t waiting = (dsp.loadRingWrite() - read) & KMRD::SoundDSP::kRingMask;
            const int32_t fill = static_cast<int32_t>(waiting * 2);
            // The running sum over the last six calls replaces the oldest slot, so the average is
            // the mean fill of those calls, in bytes.
            out.historySum += fill - out.history[out.historyIndex];
            out.history[out.historyIndex] = fill;
            out.historyAverage = out.historySum / 6;
            out.historyIndex = (out.historyIndex + 1) % 6;
            out.rate = out.nextRate(out.historyAverage);

            uint32_t consumed = 0;
            uint32_t taken = 0;
            // waiting / 2 converts samples to stereo frames.
            const uint32_t step = resampleStep(frames, out.rate, waiting / 2, consumed, &taken);
            // A zero step leaves the read index where it is, so the samples stay in the ring for
            // the next call.
            if (step == 0) {
                silent = true;
            } else if (step == kUnit) {
                // Exactly one ring frame per output frame: a plain copy, 16 frames into the window.
                out.readRing(mix, frames * 2, 32);
            } else {
                // The whole window, margin included, is copied out, so the averaging below never
                // has to handle wrapping.
                out.readRing(out.scratch, taken * 2, 0);
                const int16_t* const s = out.scratch;
                for (uint32_t k = 0; k < frames; ++k) {
                    // Output frame k averages the ring over [p - step, p), positions in 18.14.
                    const uint32_t p = 32 * kUnit + step / 2 + k * step;
                    const uint32_t start = p - step;
                    const uint32_t i0 = start >> 14;
                    const uint32_t i1 = (p - 1) >> 14;
                    for (uint32_t c = 0; c < 2; ++c) {
                        // When the whole interval falls inside one ring frame, that sample is used
                        // unchanged.
                        if (i0 == i1) {
                            mix[k * 2 + c] = s[i0 * 2 + c];
                            continue;
                        }
                        int64_t sum = static_cast<int64_t>(s[i0 * 2 + c]) * (kUnit - (start - i0 * kUnit));
                        for (uint32_t i = i0 + 1; i < i1; ++i) sum += static_cast<int64_t>(s[i * 2 + c]) * kUnit;
                        sum += static_cast<int64_t>(s[i1 * 2 + c]) * (p - i1 * kUnit);
                        mix[k * 2 + c] = clampSample(sum / static_cast<int64_t>(step));
                    }
                }
            }
            if (!silent) {
                // The read index moves on only after the samples were copied. It advances by whole
                // frames (two samples each), and the fraction of consumed below one frame is
                // dropped.
                dsp.storeRingRead(static_cast<uint16_t>(read + (consumed >> 14) * 2));
            }
        }
        if (silent) std::memset(mix, 0, static_cast<size_t>(length));
        // SDL_MixAudioFormat adds into its destination, so the stream is cleared first. At 50%,
        // the volume is 64 of SDL_MIX_MAXVOLUME's 128.
        std::memset(stream, 0, static_cast<size_t>(length));
        const int volume = static_cast<int>(out.volumePercent / 100.0 * SDL_MIX_MAXVOLUME);
        SDL_MixAudioFormat(stream, reinterpret_cast<const Uint8*>(mix), AUDIO_S16LSB, static_cast<Uint32>(length),
                           volume);
    }

    // SDL holds the device lock while the callback runs, and withAudioLocked takes that lock, so
    // the list and effect positions cannot change during this loop. Each call plays at most length
    // bytes of each effect.
    for (SoundEffect* effect : s_effects) {
        if (effect->remaining == 0) continue;
        const uint32_t n = std::min(effect->remaining, static_cast<uint32_t>(length));
        SDL_MixAudioFormat(stream, effect->position, AUDIO_S16LSB, n, SDL_MIX_MAXVOLUME);
        effect->position += n;
        effect->remaining -= n;
    }
}

void AudioOutput::open(KMRD::AudioUnit& unit) {
    // With -no-audio, open returns before touching s_openFailed or the device.
    if (s_noAudio) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "Audio: SDL audio init failed: %s\n", SDL_GetError());
        s_openFailed = 1;
        return;
    }
    AudioOutput& out = s_output;
    s_openFailed = 0;
    out.muted = 0;
    if (s_device != 0) close();  // a second open replaces the device instead of leaking it

    SDL_AudioSpec desired{};
    desired.freq = kSampleRate;
    desired.format = AUDIO_S16LSB;
    desired.channels = 2;
    desired.samples = kDeviceSamples;
    desired.callback = &AudioOutput::callback;
    desired.userdata = &out;
    SDL_AudioSpec obtained{};
    // SDL_OpenAudioDevice creates SDL's audio thread, so the mask is changed only for that call.
    KMRD::setThreadAffinity(kOpenThreadMask);
    // No format changes allowed: SDL converts, so the callback always sees 32 kHz stereo s16.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &desired, &obtained, 0);
    KMRD::setThreadAffinity(kEmulationThreadMask);
    // A device buffer larger than the mix buffer would make every callback play silence, so such a
    // device is closed and counted as a failure.
    if (id != 0 && obtained.size > static_cast<Uint32>(kMixBufferBytes)) {
        SDL_CloseAudioDevice(id);
        std::fprintf(stderr, "Audio: device buffer of %u bytes is too large\n", obtained.size);
        s_openFailed = 1;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    if (id == 0) {
        std::fprintf(stderr, "Audio: cannot open the audio device: %s\n", SDL_GetError());
        s_openFailed = 1;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }

    out.started = 0;
    out.muted = 0;
    out.historyIndex = 0;
    s_device = id;
    out.unit = &unit;
    out.channels = obtained.channels;
    out.frameBytes = out.channels * 2;
    out.thresholdFactor = 3.0f;
    out.rate = 1.0f;
    // The default target is channels × samples × 2 bytes × 3. prime then resets the history to
    // this value.
    out.threshold = static_cast<int32_t>(static_cast<float>(obtained.channels * obtained.samples * 2) * out.thresholdFactor);
    out.prime();
    // Callbacks start only after every field above is set.
    SDL_PauseAudioDevice(id, 0);
}

void AudioOutput::close() {
    if (s_device == 0) return;
    SDL_CloseAudioDevice(s_device);
    s_device = 0;
    // This balances the SDL_InitSubSystem call in open. The effect list is left unchanged.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::pauseForReset() {
    s_output.muted = 0;
    if (s_device != 0) SDL_PauseAudioDevice(s_device, 1);
}

void AudioOutput::resumeAfterReset() {
    // A unit that was never opened has nothing to prime. prime clears started, so playback waits
    // for the threshold again after the reset.
    if (s_output.unit != nullptr) s_output.prime();
    s_output.muted = 0;
    if (s_device != 0) SDL_PauseAudioDevice(s_device, 0);
}

namespace {

// Runs f with the audio callback held off (when a device is open).
template <typename F>
void withAudioLocked(F&& f) {
    const SDL_AudioDeviceID device = AudioOutput::s_device;
    // Without a device no callback is running, so f runs without a lock.
    if (device != 0) SDL_LockAudioDevice(device);
    f();
    if (device != 0) SDL_UnlockAudioDevice(device);
}

}  // namespace

bool loadSoundEffect(SoundEffect& effect, const char* path) {
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV(path, &spec, &buffer, &length) == nullptr) {
        std::fprintf(stderr, "Audio: cannot load sound effect %s: %s\n", path, SDL_GetError());
        return false;
    }
    SDL_AudioCVT cvt;
    const int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16LSB, 2,
                                        AudioOutput::kSampleRate);
    // SDL_ConvertAudio needs length × len_mult bytes and takes an int length, so sizes above
    // INT_MAX are refused.
    if (built < 0 || static_cast<uint64_t>(length) * static_cast<uint64_t>(std::max(cvt.len_mult, 1)) > 0x7FFFFFFFu) {
        std::fprintf(stderr, "Audio: cannot convert sound effect %s\n", path);
        SDL_FreeWAV(buffer);
        return false;
    }
    uint8_t* data = static_cast<uint8_t*>(SDL_malloc(static_cast<size_t>(length) * std::max(cvt.len_mult, 1)));
    if (data == nullptr) {
        SDL_FreeWAV(buffer);
        return false;
    }
    std::memcpy(data, buffer, length);
    SDL_FreeWAV(buffer);
    uint32_t converted = length;
    // SDL_BuildAudioCVT returns 0 when the WAV is already 32 kHz stereo S16LSB, and then the
    // copied bytes are used as they are.
    if (built > 0) {
        cvt.buf = data;
        cvt.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&cvt) != 0) {
            std::fprintf(stderr, "Audio: cannot convert sound effect %s: %s\n", path, SDL_GetError());
            SDL_free(data);
            return false;
        }
        converted = static_cast<uint32_t>(cvt.len_cvt);
    }
    converted &= ~3u;  // whole stereo frames
    withAudioLocked([&] {
        effect.data = data;
        effect.length = converted;
        // Starting with position at the end and nothing remaining keeps the effect silent until it
        // is played.
        effect.position = data + converted;
        effect.remaining = 0;
        AudioOutput::s_effects.push_back(&effect);
    });
    return true;
}

void playSoundEffect(SoundEffect& effect) {
    withAudioLocked([&] {
        // Calling play again while the effect is playing restarts it from the beginning.
        effect.position = effect.data;
        effect.remaining = effect.length;
    });
}

void unloadSoundEffect(SoundEffect& effect) {
    withAudioLocked([&] {
        auto& list = AudioOutput::s_effects;
        // The effect is removed from the list under the lock before its data is freed, so the
        // callback never reads freed memory.
        list.erase(std::remove(list.begin(), list.end(), &effect), list.end());
    });
    SDL_free(effect.data);
    // Clearing the record leaves data null, which marks the effect as not loaded.
    effect = SoundEffect{};
}
