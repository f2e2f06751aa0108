#include "base/tests/ProgramRunner.h"
#include "platform/audio/AlsaBackend.h"
#include "platform/audio/DecodedSound.h"
#include "platform/audio/PanLaw.h"
#include "platform/audio/StreamedSound.h"
#include "platform/audio/tests/KitTestSupport.h"

#include <chrono>
#include <thread>

using namespace platform::audio;
using namespace platform::audio::testing;

// A known 16-bit mono ramp at volume 0.5 and pan -1: the right channel is silent and the left one is
// the ramp times 0.5 times the left pan gain, sample for sample.
TEST(AudioKit, CaptureRamp) {
    constexpr std::uint32_t kFrames = 24576;
    const std::vector<std::int16_t> ramp = Ramp(kFrames, 7);
    WavSpec spec;
    spec.data = Samples16(ramp);
    const std::vector<std::uint8_t> bytes = BuildWav(spec);

    {
        CaptureKit kit;
        DecodedSound sound;
        ASSERT_EQ(sound.loadMemory(bytes.data(), bytes.size()), kKitOk);
        const Handle handle = kit.engine.play(sound, 0.5f, -1.0f);
        ASSERT_NE(handle, 0u);
        const float gain = PanGainsFor(-1.0f).left;
        EXPECT_FLOAT_EQ(gain, 1.0f);
        std::vector<float> mixed;
        for (std::uint32_t done = 0; done < kFrames; done += 2048) {
            const std::vector<float> part = kit.render(2048);
            mixed.insert(mixed.end(), part.begin(), part.end());
        }
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            ASSERT_EQ(mixed[i * 2 + 1], 0.0f) << "frame " << i;
            ASSERT_NEAR(mixed[i * 2], ramp[i] / 32768.0f * 0.5f * gain, 1e-6f) << "frame " << i;
        }
        kit.render(16);
        EXPECT_FALSE(kit.engine.isValidVoiceHandle(handle));
    }

    // The same file over ALSA's null device: it plays to its end, and the output thread writes about
    // once per buffer of audio instead of spinning on a device that never blocks. ALSA's "default" is the
    // null device unless the environment already chose a configuration.
    zund::testing::useHeadlessEnvironment();
    AudioEngine engine;
    auto alsa = std::make_unique<AlsaBackend>("default");
    AlsaBackend* backend = alsa.get();
    ASSERT_EQ(engine.init(std::move(alsa), 48000, 2048), kKitOk);
    DecodedSound sound;
    ASSERT_EQ(sound.loadMemory(bytes.data(), bytes.size()), kKitOk);
    const auto start = std::chrono::steady_clock::now();
    const Handle handle = engine.play(sound, 0.5f, -1.0f);
    ASSERT_NE(handle, 0u);
    while (engine.isValidVoiceHandle(handle) && std::chrono::steady_clock::now() - start < std::chrono::minutes(2)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(engine.isValidVoiceHandle(handle));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::uint64_t writes = backend->writeCount();
    const double buffers = seconds * 48000.0 / 2048.0;
    // 24,576 frames are 12 buffers; at most two buffers run ahead of the clock.
    EXPECT_GE(writes, 12u);
    EXPECT_LE(static_cast<double>(writes), buffers + 3.0) << seconds << " s";
    engine.deinit();
}
