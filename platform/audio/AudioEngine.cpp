/*
 * Mixes up to kVoiceCount voices into interleaved stereo float buffers for a back end that calls
 * mix from its own thread. Each voice owns one source instance and pulls its frames through a
 * block of kBlockFrames. Those frames are resampled by linear interpolation at a step of rate
 * times speed over the output rate, then panned and scaled. Handles pack a slot index with a
 * generation that endVoice bumps, so stale handles stop matching. Public calls take audioMutex_,
 * which mix holds for a whole buffer; voiceOf, endVoice, nextFrame and mixVoice expect it to be
 * held already.
 */
#include "platform/audio/AudioEngine.h"

#include "platform/audio/PanLaw.h"

#include <algorithm>
#include <cstring>

namespace platform::audio {

namespace {

// The slot index sits in the low 10 bits. A mask of 1023 covers every slot because kVoiceCount is
// exactly 1024, or 2^10.
constexpr std::uint32_t kIndexBits = 10;
constexpr std::uint32_t kIndexMask = kVoiceCount - 1;
// Generations stay below this so that no handle reaches the voice-group range.
constexpr std::uint32_t kLastGeneration = (kVoiceGroupBase >> kIndexBits) - 1;
// Source frames a voice reads ahead at a time.
constexpr std::uint32_t kBlockFrames = 256;
// The most source frames one output frame may advance; mix caps step here.
constexpr double kLargestStep = 64.0;

} // namespace

// Per-slot state reused across plays. play resets every field except generation.
struct AudioEngine::Voice {
    AudioSourceInstance* instance = nullptr; // null: the voice is free
    AudioSource* source = nullptr;
    Handle handle = 0;
    // Starts at 1 and endVoice wraps it back to 1, so no handle is ever 0.
    std::uint32_t generation = 1;
    // The value of playCounter_ at start. When every slot is busy, the unprotected voice with the
    // smallest value is stolen first.
    std::uint64_t playOrder = 0;
    float volume = 1.0f;
    float pan = 0.0f;
    float speed = 1.0f;
    Fade speedFade;
    float rate = 44100.0f;
    bool paused = false;
    bool looping = false;
    bool protect = false;
    // Linear interpolation between frame a (at the position) and frame b (the next one).
    bool primed = false;
    bool aValid = false;
    bool bValid = false;
    float a[2] = {0.0f, 0.0f};
    float b[2] = {0.0f, 0.0f};
    // Position between a and b in source frames, brought back below 1 after each output frame.
    double fraction = 0.0;
    // Source frames passed since play, or since the target frame of the last seek.
    std::uint64_t framesPlayed = 0;
    // The first blockCount frames of block are filled, and blockPosition is the next one to hand
    // out.
    std::uint32_t blockCount = 0;
    std::uint32_t blockPosition = 0;
    // Set when a fill returns fewer than kBlockFrames. Once the block is used up, no further
    // getAudio is made.
    bool sourceEnded = false;
    // Room for kBlockFrames stereo frames; mono data uses only the first half.
    float block[kBlockFrames * 2];
};

// Linear ramp: from 1 to 0 over 2 s, advancing 0.5 s gives 1 + (0 - 1) * 0.25 = 0.75. Reaching
// length returns exactly to and clears active. Callers only start a fade whose length is above 0.
float AudioEngine::Fade::advance(double seconds) {
    elapsed += seconds;
    if (elapsed >= length) {
        active = false;
        return to;
    }
    return from + static_cast<float>((to - from) * (elapsed / length));
}

AudioEngine::AudioEngine() = default;

AudioEngine::~AudioEngine() {
    deinit();
}

KitError AudioEngine::init(std::unique_ptr<AudioBackend> backend, std::uint32_t sampleRate,
                           std::uint32_t bufferFrames) {
    if (initialised_) {
        return kKitInvalidParameter;
    }
    if (backend == nullptr || sampleRate == 0 || bufferFrames == 0) {
        return kKitInvalidParameter;
    }
    voices_.reset(new (std::nothrow) Voice[kVoiceCount]);
    if (voices_ == nullptr) {
        return kKitOutOfMemory;
    }
    sampleRate_ = sampleRate;
    bufferFrames_ = bufferFrames;
    globalVolume_ = 1.0f;
    globalFade_ = Fade{};
    playCounter_ = 0;
    // This is set before start because the back end's thread may call mix at once, and mix does
    // nothing while it is false. A failed start rolls it back.
    initialised_ = true;
    const KitError started = backend->start(*this, sampleRate, bufferFrames);
    if (started != kKitOk) {
        initialised_ = false;
        voices_.reset();
        return started;
    }
    backend_ = std::move(backend);
    return kKitOk;
}

void AudioEngine::deinit() {
    if (!initialised_) {
        return;
    }
    // The output thread ends first, so nothing below races with the mixer.
    backend_->stop();
    backend_.reset();
    for (std::uint32_t index = 0; index < kVoiceCount; ++index) {
        endVoice(voices_[index]);
    }
    // Sources keep a pointer to this engine. Clearing it stops their later destructors from
    // calling back into an engine without voices.
    for (AudioSource* source : sources_) {
        source->engine_ = nullptr;
    }
    sources_.clear();
    voices_.reset();
    initialised_ = false;
}

// The low bits pick the slot, and the full handle must match. Handle 1029 (generation 1, slot 5)
// finds nothing once that slot has moved on to generation 2, whose handle is 2053.
AudioEngine::Voice* AudioEngine::voiceOf(Handle handle) {
    if (!initialised_ || handle == 0 || handle >= kVoiceGroupBase) {
        return nullptr;
    }
    Voice& voice = voices_[handle & kIndexMask];
    return voice.instance != nullptr && voice.handle == handle ? &voice : nullptr;
}

void AudioEngine::endVoice(Voice& voice) {
    if (voice.instance == nullptr) {
        return;
    }
    delete voice.instance;
    voice.instance = nullptr;
    voice.source = nullptr;
    voice.handle = 0;
    // The bump invalidates outstanding handles. Wrapping at kLastGeneration keeps (generation <<
    // 10) | 1023 below kVoiceGroupBase.
    voice.generation = voice.generation >= kLastGeneration ? 1 : voice.generation + 1;
}

// Called from a source's destructor; drops the source from the list that deinit walks.
void AudioEngine::forgetSource(AudioSource& source) {
    if (!initialised_) {
        return;
    }
    std::lock_guard lock(audioMutex_);
    sources_.erase(std::remove(sources_.begin(), sources_.end(), &source), sources_.end());
}

Handle AudioEngine::play(AudioSource& source, float volume, float pan, bool paused) {
    if (!initialised_) {
        return 0;
    }
    std::lock_guard lock(audioMutex_);
    Voice* chosen = nullptr;
    // A free slot is preferred, lowest index first.
    for (std::uint32_t index = 0; index < kVoiceCount && chosen == nullptr; ++index) {
        if (voices_[index].instance == nullptr) {
            chosen = &voices_[index];
        }
    }
    if (chosen == nullptr) {
        for (std::uint32_t index = 0; index < kVoiceCount; ++index) {
            Voice& voice = voices_[index];
            // Otherwise the unprotected voice with the smallest playOrder, the one started longest
            // ago, is ended and reused. If every voice is protected, nothing plays.
            if (!voice.protect && (chosen == nullptr || voice.playOrder < chosen->playOrder)) {
                chosen = &voice;
            }
        }
        if (chosen == nullptr) {
            return 0;
        }
        endVoice(*chosen);
    }
    AudioSourceInstance* instance = source.createInstance();
    if (instance == nullptr) {
        return 0;
    }
    // A source is listed only once per engine, the first time it plays here.
    if (source.engine_ != this) {
        sources_.push_back(&source);
        source.engine_ = this;
    }
    const auto index = static_cast<std::uint32_t>(chosen - voices_.get());
    const std::uint32_t generation = chosen->generation;
    *chosen = Voice{};
    chosen->generation = generation;
    chosen->instance = instance;
    chosen->source = &source;
    // Example: generation 3 in slot 7 gives (3 << 10) | 7 = 3079.
    chosen->handle = (generation << kIndexBits) | index;
    chosen->playOrder = ++playCounter_;
    chosen->volume = volume < 0.0f ? source.defaultVolume() : volume;
    chosen->pan = pan;
    chosen->rate = source.baseSampleRate();
    chosen->paused = paused;
    return chosen->handle;
}

bool AudioEngine::isValidVoiceHandle(Handle handle) {
    if (!initialised_) {
        return false;
    }
    std::lock_guard lock(audioMutex_);
    return voiceOf(handle) != nullptr;
}

void AudioEngine::stop(Handle handle) {
    if (!initialised_) {
        return;
    }
    std::lock_guard lock(audioMutex_);
    if (Voice* voice = voiceOf(handle)) {
        endVoice(*voice);
    }
}

void AudioEngine::stopAudioSource(AudioSource& source) {
    if (!initialised_) {
        return;
    }
    std::lock_guard lock(audioMutex_);
    for (std::uint32_t index = 0; index < kVoiceCount; ++index) {
        if (voices_[index].source == &source) {
            endVoice(voices_[index]);
        }
    }
}

void AudioEngine::stopAllVoices() {
    if (!initialised_) {
        return;
    }
    std::lock_guard lock(audioMutex_);
    for (std::uint32_t index = 0; index < kVoiceCount; ++index) {
        endVoice(voices_[index]);
    }
}

// The per-handle setters and getters share one shape: lock, find the voice, touch one field.
#define AUDIO_KIT_SET(name, type, body)                                                                      \
    void AudioEngine::name(Handle handle, type value) {                                                      \
        if (!initialised_) {                                                                                 \
            return;                                                                                          \
        }                                                                                                    \
        std::lock_guard lock(audioMutex_);                                                                   \
        if (Voice* voice = voiceOf(handle)) {                                                                \
            body;                                                                                            \
        }                                                                                                    \
    }
// For an unknown handle this returns a value-initialised result: 0, 0.0 or false.
#define AUDIO_KIT_GET(name, type, expression)                                                                \
    type AudioEngine::name(Handle handle) {                                                                  \
        if (!initialised_) {                                                                                 \
            return type{};                                                                                   \
        }                                                                                                    \
        std::lock_guard lock(audioMutex_);                                                                   \
        const Voice* voice = voiceOf(handle);                                                                \
        return voice != nullptr ? (expression) : type{};                                                     \
    }

// Rate and speed changes take effect at the next mix, where step is recomputed.
AUDIO_KIT_SET(setVolume, float, voice->volume = value)
AUDIO_KIT_GET(getVolume, float, voice->volume)
AUDIO_KIT_SET(setPan, float, voice->pan = value)
AUDIO_KIT_GET(getPan, float, voice->pan)
AUDIO_KIT_SET(setRelativePlaySpeed, float, voice->speed = value; voice->speedFade.active = false)
AUDIO_KIT_GET(getRelativePlaySpeed, float, voice->speed)
AUDIO_KIT_SET(setLooping, bool, voice->looping = value)
AUDIO_KIT_GET(getLooping, bool, voice->looping)
AUDIO_KIT_SET(setPause, bool, voice->paused = value)
AUDIO_KIT_GET(getPause, bool, voice->paused)
AUDIO_KIT_SET(setProtectVoice, bool, voice->protect = value)
AUDIO_KIT_SET(setSamplerate, float, voice->rate = value)
AUDIO_KIT_GET(getSamplerate, float, voice->rate)
AUDIO_KIT_GET(getStreamPositionFrames, std::uint64_t, voice->framesPlayed)
AUDIO_KIT_GET(getStreamPosition, double,
              voice->rate > 0.0f ? static_cast<double>(voice->framesPlayed) / voice->rate : 0.0)

#undef AUDIO_KIT_SET
#undef AUDIO_KIT_GET

void AudioEngine::fadeRelativePlaySpeed(Handle handle, float to, double seconds) {
    if (!initialised_) {
        return;
    }
    std::lock_guard lock(audioMutex_);
    Voice* voice = voiceOf(handle);
    if (voice == nullptr) {
        return;
    }
    // The negated test also sends NaN and non-positive durations to an immediate set.
    if (!(seconds > 0.0)) {
        voice->speed = to;
        voice->speedFade.active = false;
        return;
    }
    voice->speedFade = Fade{true, voice->speed, to, 0.0, seconds};
}

bool AudioEngine::seek(Handle handle, double seconds) {
    if (!initialised_) {
        return false;
    }
    std::lock_guard lock(audioMutex_);
    Voice* voice = voiceOf(handle);
    // The negated test rejects negative times and NaN.
    if (voice == nullptr || !(seconds >= 0.0)) {
        return false;
    }
    // Seconds become source frames at the voice's rate: 1.5 s at 44100 Hz is frame 66150.
    const auto frame = static_cast<std::uint64_t>(seconds * voice->rate);
    if (!voice->instance->seek(frame)) {
        return false;
    }
    // Dropping the block and clearing primed make the next mix refill a and b from the new
    // position.
    voice->primed = false;
    voice->fraction = 0.0;
    voice->blockCount = 0;
    voice->blockPosition = 0;
    voice->sourceEnded = false;
    voice->framesPlayed = frame;
    return true;
}

std::uint32_t AudioEngine::getActiveVoiceCount() {
    if (!initialised_) {
        return 0;
    }
    std::lock_guard lock(audioMutex_);
    std::uint32_t count = 0;
    for (std::uint32_t index = 0; index < kVoiceCount; ++index) {
        count += voices_[index].instance != nullptr ? 1 : 0;
    }
    return count;
}

void AudioEngine::setGlobalVolume(float volume) {
    if (!initialised_) {
        return;
    }
    std::lock_guard lock(audioMutex_);
    globalVolume_ = volume;
    globalFade_.active = false;
}

float AudioEngine::getGlobalVolume() {
    if (!initialised_) {
        return 0.0f;
    }
    std::lock_guard lock(audioMutex_);
    return globalVolume_;
}

void AudioEngine::fadeGlobalVolume(float to, double seconds) {
    if (!initialised_) {
        return;
    }
    std::lock_guard lock(audioMutex_);
    if (!(seconds > 0.0)) {
        globalVolume_ = to;
        globalFade_.active = false;
        return;
    }
    globalFade_ = Fade{true, globalVolume_, to, 0.0, seconds};
}

bool AudioEngine::nextFrame(Voice& voice, float (&frame)[2]) {
    // A used-up block is refilled. A fill short of kBlockFrames marks the end, and a fill of 0
    // yields no frame.
    if (voice.blockPosition == voice.blockCount) {
        if (voice.sourceEnded) {
            return false;
        }
        voice.blockCount = voice.instance->getAudio(voice.block, kBlockFrames, voice.looping);
        voice.blockPosition = 0;
        if (voice.blockCount < kBlockFrames) {
            voice.sourceEnded = true;
        }
        if (voice.blockCount == 0) {
            return false;
        }
    }
    // Mono frames are copied to both channels.
    if (voice.source->channels() == 2) {
        frame[0] = voice.block[voice.blockPosition * 2];
        frame[1] = voice.block[voice.blockPosition * 2 + 1];
    } else {
        frame[0] = frame[1] = voice.block[voice.blockPosition];
    }
    ++voice.blockPosition;
    return true;
}

void AudioEngine::mixVoice(Voice& voice, float* out, std::uint32_t frames, double step) {
    // The first mix after play or seek loads two frames, so interpolation has both ends.
    if (!voice.primed) {
        voice.aValid = nextFrame(voice, voice.a);
        voice.bValid = voice.aValid && nextFrame(voice, voice.b);
        voice.primed = true;
    }
    // A voice switched to looping after its source ran out reads on from the source again.
    if (voice.looping && voice.sourceEnded) {
        voice.sourceEnded = false;
    }
    const PanGains pan = PanGainsFor(voice.pan);
    const float left = voice.volume * pan.left;
    const float right = voice.volume * pan.right;
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        if (!voice.aValid) {
            break;
        }
        // Each channel outputs a + (b - a) * t. With step 0.5, each source frame spans two output
        // frames, the second halfway to b. With no b, the sound ramps toward silence.
        const auto t = static_cast<float>(voice.fraction);
        const float b0 = voice.bValid ? voice.b[0] : 0.0f;
        const float b1 = voice.bValid ? voice.b[1] : 0.0f;
        out[frame * 2] += (voice.a[0] + (b0 - voice.a[0]) * t) * left;
        out[frame * 2 + 1] += (voice.a[1] + (b1 - voice.a[1]) * t) * right;
        voice.fraction += step;
        // Each whole unit of fraction moves one source frame along: b becomes a and a new b is
        // read. With step 3 this loop runs three times per output frame.
        while (voice.fraction >= 1.0 && voice.aValid) {
            voice.fraction -= 1.0;
            voice.a[0] = voice.b[0];
            voice.a[1] = voice.b[1];
            voice.aValid = voice.bValid;
            voice.bValid = voice.bValid && nextFrame(voice, voice.b);
            ++voice.framesPlayed;
        }
    }
    // Running out of frames frees the slot and invalidates its handle.
    if (!voice.aValid) {
        endVoice(voice);
    }
}

void AudioEngine::mix(float* out, std::uint32_t frames) {
    // Silence is written first, so even an uninitialised engine yields a valid buffer.
    std::memset(out, 0, sizeof(float) * frames * 2);
    if (!initialised_) {
        return;
    }
    std::lock_guard lock(audioMutex_);
    // Fades advance by the buffer's duration: 512 frames at 48000 Hz is about 0.0107 s.
    const double seconds = static_cast<double>(frames) / sampleRate_;
    for (std::uint32_t index = 0; index < kVoiceCount; ++index) {
        Voice& voice = voices_[index];
        if (voice.instance == nullptr || voice.paused) {
            continue;
        }
        if (voice.speedFade.active) {
            voice.speed = voice.speedFade.advance(seconds);
        }
        // A rate or speed beyond any use is held to a bound, so one frame never skips a whole loop forever.
        const double step =
            std::min(static_cast<double>(voice.rate) * voice.speed / sampleRate_, kLargestStep);
        // A step of 0 or less, such as speed 0, leaves the voice silent but still holding its
        // slot.
        if (step > 0.0) {
            mixVoice(voice, out, frames, step);
        }
    }
    if (globalFade_.active) {
        globalVolume_ = globalFade_.advance(seconds);
    }
    // The multiply is skipped at exactly 1.
    if (globalVolume_ != 1.0f) {
        for (std::uint32_t sample = 0; sample < frames * 2; ++sample) {
            out[sample] *= globalVolume_;
        }
    }
}

} // namespace platform::audio
