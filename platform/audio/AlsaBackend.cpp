/*
 * Drives an ALSA playback device from its own thread. start opens the PCM and configures it for
 * interleaved 16-bit stereo, then launches run. run repeatedly asks the engine to mix one buffer,
 * converts it to integers and writes it. run and stop share stopMutex_, stopping_ and stopSignal_,
 * so stop can wake a paced wait at once and then join the thread. A second start without a stop in
 * between is refused.
 */
#include "platform/audio/AlsaBackend.h"

#include "platform/audio/AudioEngine.h"

#include <alsa/asoundlib.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace platform::audio {

AlsaBackend::~AlsaBackend() {
    stop();
}

KitError AlsaBackend::start(AudioEngine& engine, std::uint32_t sampleRate, std::uint32_t bufferFrames) {
    if (pcm_ != nullptr) {
        return kKitInvalidParameter;
    }
    // With fail, the open returns at once instead of blocking on a device another program holds.
    // With wait, the device is opened in blocking mode.
    const int openMode = busy_ == BusyDevice::fail ? SND_PCM_NONBLOCK : 0;
    if (snd_pcm_open(&pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, openMode) < 0) {
        pcm_ = nullptr;
        return kKitBackendFailed;
    }
    // The output thread's writes block whatever mode the device was opened in.
    if (openMode != 0 && snd_pcm_nonblock(pcm_, 0) < 0) {
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
        return kKitBackendFailed;
    }
    // Two buffers of latency: one being played while the next is mixed.
    const auto latency = static_cast<unsigned int>(2ull * bufferFrames * 1000000ull / sampleRate);
    if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, sampleRate, 1,
                           latency) < 0) {
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
        return kKitBackendFailed;
    }
    // These fields are set before the thread starts, so run reads them without locking.
    engine_ = &engine;
    sampleRate_ = sampleRate;
    bufferFrames_ = bufferFrames;
    stopping_ = false;
    writes_ = 0;
    thread_ = std::thread(&AlsaBackend::run, this);
    return kKitOk;
}

void AlsaBackend::stop() {
    if (pcm_ == nullptr) {
        return;
    }
    {
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    thread_.join();
    // After the join no write is in flight. drop discards what is still queued rather than waiting
    // for it to play.
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
    engine_ = nullptr;
}

void AlsaBackend::run() {
    pthread_setname_np(pthread_self(), "Audio output");
    using Clock = std::chrono::steady_clock;
    std::vector<float> mixed(static_cast<std::size_t>(bufferFrames_) * 2);
    std::vector<std::int16_t> samples(mixed.size());
    const auto bufferTime = std::chrono::nanoseconds(1000000000ull * bufferFrames_ / sampleRate_);
    auto start = Clock::now();
    std::uint64_t framesWritten = 0;
    // The lock is held only to read stopping_ and to wait. It is released across mixing and
    // writing so stop can set the flag meanwhile.
    std::unique_lock lock(stopMutex_);
    while (!stopping_) {
        lock.unlock();
        engine_->mix(mixed.data(), bufferFrames_);
        for (std::size_t i = 0; i < mixed.size(); ++i) {
            // Clamping to [-1, 1] before scaling keeps the product inside int16: 1.0 becomes 32767
            // and -1.0 becomes -32767.
            const float value = std::clamp(mixed[i], -1.0f, 1.0f) * 32767.0f;
            samples[i] = static_cast<std::int16_t>(std::lrint(value));
        }
        std::uint32_t done = 0;
        while (done < bufferFrames_) {
            const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, samples.data() + done * 2, bufferFrames_ - done);
            if (written < 0) {
                // On a write error, recover resets the stream quietly and the write is retried. If
                // recovery itself fails, the rest of this buffer is given up and the loop moves
                // on.
                if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0) {
                    break;
                }
                continue;
            }
            done += static_cast<std::uint32_t>(written);
        }
        ++writes_;
        framesWritten += bufferFrames_;

        // Sleep while more than one buffer ahead of real time; after a long stall, catch up from now
        // instead of bursting.
        const auto audioTime = std::chrono::nanoseconds(1000000000ull * framesWritten / sampleRate_);
        const auto now = Clock::now();
        // Example with 10 ms buffers: 60 ms of real time but only 20 ms of audio gives 60 > 20 +
        // 40, so start moves so that now equals 20 ms of audio time.
        if (now - start > audioTime + 4 * bufferTime) {
            start = now - audioTime;
        }
        lock.lock();
        // Waits until real time is one buffer short of the audio written so far, or until stop
        // signals. This keeps a device that accepts data faster than it plays from running more
        // than one buffer ahead.
        stopSignal_.wait_until(lock, start + audioTime - bufferTime, [this] { return stopping_; });
    }
}

} // namespace platform::audio
