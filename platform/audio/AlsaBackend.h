#pragma once

#include "platform/audio/AudioBackend.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

typedef struct _snd_pcm snd_pcm_t;

namespace platform::audio {

// Plays through an ALSA PCM (16-bit stereo) from its own output thread, one buffer per write. A device
// that accepts audio faster than it plays (the null device) is paced by the monotonic clock instead:
// the thread never runs more than one buffer ahead of real time.
class AlsaBackend final : public AudioBackend {
public:
    // What start does while another program holds a device that only one can open: wait until it is
    // free, or fail at once (a probe that must not hang).
    enum class BusyDevice { wait, fail };

    explicit AlsaBackend(std::string device = "default", BusyDevice busy = BusyDevice::wait)
        : device_(std::move(device)), busy_(busy) {}
    ~AlsaBackend() override;

    KitError start(AudioEngine& engine, std::uint32_t sampleRate, std::uint32_t bufferFrames) override;
    void stop() override;

    // Writes handed to the device so far.
    std::uint64_t writeCount() const { return writes_.load(); }

private:
    void run();

    std::string device_;
    BusyDevice busy_;
    snd_pcm_t* pcm_ = nullptr;
    AudioEngine* engine_ = nullptr;
    std::uint32_t sampleRate_ = 0;
    std::uint32_t bufferFrames_ = 0;
    std::thread thread_;
    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;
    std::atomic<std::uint64_t> writes_{0};
};

} // namespace platform::audio
