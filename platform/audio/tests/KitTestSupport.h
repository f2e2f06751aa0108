#pragma once

#include "platform/audio/AudioEngine.h"
#include "platform/audio/CaptureBackend.h"
#include "platform/audio/tests/WavWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace platform::audio::testing {

// An engine on the capture back end at 48 kHz.
struct CaptureKit {
    AudioEngine engine;
    CaptureBackend* capture = nullptr;

    CaptureKit() {
        auto backend = std::make_unique<CaptureBackend>();
        capture = backend.get();
        EXPECT_EQ(engine.init(std::move(backend), 48000, 2048), kKitOk);
    }
    std::vector<float> render(std::uint32_t frames) { return capture->render(frames); }
};

// A ramp of 16-bit samples: value i * stride, wrapping through the signed range.
inline std::vector<std::int16_t> Ramp(std::uint32_t count, std::int32_t stride) {
    std::vector<std::int16_t> samples(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(i * stride));
    }
    return samples;
}

// A scratch folder removed with the object.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        char pattern[] = "/tmp/audio_kit_XXXXXX";
        path = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    }
    ~ScratchFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

inline std::string Fixture(const char* name) {
    return std::string(AUDIO_FIXTURE_DIR) + "/" + name;
}

} // namespace platform::audio::testing
