/*
 * Tests the sound manager over a capture back end that only advances when the test calls render,
 * so pause positions, voice ends and reaping can be checked frame by frame. Each test builds a
 * CaptureSound, plays instances or raw sources through it, and then checks the voice through the
 * engine's per-handle getters alongside the manager's instances and playingInstances tables. One
 * test plays through ALSA in real time and polls reapFinished. The last test runs the whole main
 * program twice to check that --mute reaches the sound engine and that the global engine pointer
 * is cleared on exit.
 */
#include "engine/app/sound/SoundManager.h"
#include "engine/testing/MainRunner.h"
#include "platform/audio/AlsaBackend.h"
#include "platform/audio/CaptureBackend.h"
#include "platform/audio/DecodedSound.h"
#include "platform/audio/tests/WavWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace platform::audio;
using namespace platform::audio::testing;

namespace {

// A sound manager on the capture back end with one decoded 16-bit mono sound of the given length.
struct CaptureSound {
    dwen::SoundManager manager;
    // Taken from the unique_ptr before it is moved into init, so the test can still call render on
    // the back end the manager now holds.
    CaptureBackend* capture = nullptr;
    DecodedSound sound;

    // 4800 frames at the 48000 Hz rate below is a tenth of a second; every sample is the constant
    // 1000.
    explicit CaptureSound(std::uint32_t frames = 4800) {
        auto backend = std::make_unique<CaptureBackend>();
        capture = backend.get();
        EXPECT_EQ(manager.init(std::move(backend), 48000, 2048), kKitOk);
        WavSpec spec;
        spec.data = Samples16(std::vector<std::int16_t>(frames, 1000));
        const std::vector<std::uint8_t> bytes = BuildWav(spec);
        EXPECT_EQ(sound.loadMemory(bytes.data(), bytes.size()), kKitOk);
    }
    // stopAll frees every record, so instances a test never released are not left behind when the
    // fixture goes away.
    ~CaptureSound() { manager.stopAll(); }

    // Only the volume is set; loop, pitch, priority and pan keep their SoundPlayParams defaults
    // (0, 1, 128, 0).
    dwen::SoundInstance* instance(float volume = 1.0f) {
        dwen::SoundPlayParams parameters;
        parameters.volume = volume;
        return manager.createInstance(&sound, parameters);
    }
};

} // namespace

// Each position (0.6 d, 0.8 d) lies exactly d from a listener at the origin. Between the limits
// the factor falls linearly, so 55 between 10 and 100 gives (100 - 55) / 90 = 0.5. At or inside
// the minimum the factor is 1, and at or beyond the maximum it is 0. When the minimum exceeds the
// maximum (50, 20), 19.9 still plays fully and 20 is silent.
TEST(SoundManager, PositionalAttenuation) {
    struct Case {
        float minimum;
        float maximum;
        float distance;
        float factor;
    };
    const Case cases[] = {
        {10, 100, 55, 0.5f}, {10, 100, 10, 1.0f}, {10, 100, 3, 1.0f},   {10, 100, 100, 0.0f},
        {10, 100, 250, 0.0f}, {50, 20, 19.9f, 1.0f}, {50, 20, 20, 0.0f}, {30, 30, 29, 1.0f},
    };
    CaptureSound fixture;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.minimum << " " << c.maximum << " at " << c.distance);
        dwen::SoundInstance* instance = fixture.instance(0.8f);
        instance->positional = true;
        ASSERT_EQ(instance->play(), 0u);
        // The listener, distances and position are each set after play, so the checks show that
        // every one of these setters reaches a voice that is already running.
        fixture.manager.setListener(0.0f, 0.0f);
        instance->setDistances(c.minimum, c.maximum);
        instance->setPosition(c.distance * 0.6f, c.distance * 0.8f);
        EXPECT_NEAR(instance->attenuation, c.factor, 1e-5f);
        // The factor scales the instance's own volume of 0.8; it is checked both in the record and
        // on the voice itself.
        EXPECT_NEAR(instance->effectiveParameters.volume, 0.8f * c.factor, 1e-5f);
        EXPECT_NEAR(fixture.manager.getVolume(instance->voiceHandle), 0.8f * c.factor, 1e-5f);
        // The fixture is reused across cases, so each case's voice is stopped before its record is
        // freed.
        instance->stop();
        fixture.manager.releaseInstance(instance);
    }
}

// A positional voice with no listener plays at volume 0. Setting, clearing or moving the listener
// rewrites the live voice's volume without a new play: the handle stays the same. With the
// listener at the source, the distance is 0, which is inside the minimum, so the volume is 1.
TEST(SoundManager, ListenerSilencesAndRestoresWithoutARestart) {
    CaptureSound fixture;
    dwen::SoundInstance* instance = fixture.instance();
    instance->positional = true;
    instance->setDistances(10.0f, 100.0f);
    instance->setPosition(55.0f, 0.0f);
    ASSERT_EQ(instance->play(), 0u);
    const Handle handle = instance->voiceHandle;
    EXPECT_EQ(fixture.manager.getVolume(handle), 0.0f); // no listener yet
    fixture.manager.setListener(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(fixture.manager.getVolume(handle), 0.5f);
    fixture.manager.clearListener();
    EXPECT_EQ(fixture.manager.getVolume(handle), 0.0f);
    fixture.manager.setListener(55.0f, 0.0f);
    EXPECT_FLOAT_EQ(fixture.manager.getVolume(handle), 1.0f);
    EXPECT_EQ(instance->voiceHandle, handle);
}

// 1000 frames are rendered while playing and 1000 more while paused, and the resume position is
// still 1000. Resuming keeps the handle, whereas a play after stop takes a new voice that starts
// at frame 0.
TEST(SoundManager, PlayResumesPausedAndRestartsStoppedOrFinished) {
    CaptureSound fixture(4096);
    dwen::SoundInstance* instance = fixture.instance();
    EXPECT_EQ(instance->state, dwen::kSoundStopped);
    ASSERT_EQ(instance->play(), 0u);
    const Handle first = instance->voiceHandle;
    ASSERT_NE(first, 0u);
    EXPECT_EQ(fixture.manager.playingInstances.at(first), instance);
    fixture.capture->render(1000);
    instance->pause();
    EXPECT_EQ(instance->state, dwen::kSoundPaused);
    EXPECT_TRUE(fixture.manager.getPause(first));
    fixture.capture->render(1000);
    ASSERT_EQ(instance->play(), 0u);
    EXPECT_EQ(instance->voiceHandle, first);
    EXPECT_FALSE(fixture.manager.getPause(first));
    EXPECT_EQ(fixture.manager.getStreamPositionFrames(first), 1000u);

    instance->stop();
    EXPECT_EQ(instance->state, dwen::kSoundStopped);
    EXPECT_EQ(instance->voiceHandle, 0u);
    EXPECT_TRUE(fixture.manager.playingInstances.empty());
    ASSERT_EQ(instance->play(), 0u);
    const Handle second = instance->voiceHandle;
    EXPECT_NE(second, first);
    EXPECT_EQ(fixture.manager.getStreamPositionFrames(second), 0u);

    // The voice ends by itself; the next frame's reap returns the instance to stopped.
    fixture.capture->render(4096);
    fixture.capture->render(16);
    // Rendering past the end does not touch the instance; only reapFinished moves it to stopped
    // and drops its handle.
    EXPECT_EQ(instance->state, dwen::kSoundPlaying);
    fixture.manager.reapFinished();
    EXPECT_EQ(instance->state, dwen::kSoundStopped);
    EXPECT_EQ(instance->voiceHandle, 0u);
    EXPECT_TRUE(fixture.manager.playingInstances.empty());
    ASSERT_EQ(instance->play(), 0u);
    EXPECT_NE(instance->voiceHandle, 0u);
}

// The getters return exactly the values that were sent. The one-shot's pan of 3 comes back as 1,
// and a null source yields handle 0.
TEST(SoundManager, ParametersReachTheVoice) {
    CaptureSound fixture;
    dwen::SoundPlayParams parameters;
    parameters.loop = 1;
    parameters.volume = 0.25f;
    parameters.pitch = 1.5f;
    parameters.pan = -0.5f;
    Handle handle = 0;
    ASSERT_EQ(fixture.manager.playSource(&fixture.sound, handle, parameters), 0u);
    EXPECT_TRUE(fixture.manager.getLooping(handle));
    EXPECT_EQ(fixture.manager.getVolume(handle), 0.25f);
    EXPECT_EQ(fixture.manager.getRelativePlaySpeed(handle), 1.5f);
    EXPECT_EQ(fixture.manager.getPan(handle), -0.5f);

    const Handle oneShot = fixture.manager.playOneShot(&fixture.sound, 0.5f, 2.0f, 3.0f);
    ASSERT_NE(oneShot, 0u);
    EXPECT_EQ(fixture.manager.getPan(oneShot), 1.0f);
    EXPECT_FALSE(fixture.manager.getLooping(oneShot));
    EXPECT_TRUE(fixture.manager.playingInstances.empty()); // one-shots are not tracked
    EXPECT_EQ(fixture.manager.playOneShot(nullptr, 1.0f, 1.0f, 0.0f), 0u);
}

// Every voice is taken and protected, so play can neither get nor steal one. It fails with
// kResultNoVoice and leaves no handle or map entry behind. Once one voice is freed, the same
// instance plays.
TEST(SoundManager, NoVoiceFailsAndALaterPlayTriesAgain) {
    CaptureSound fixture;
    std::vector<Handle> protectedVoices;
    for (std::uint32_t i = 0; i < kVoiceCount; ++i) {
        Handle handle = 0;
        ASSERT_EQ(fixture.manager.playSource(&fixture.sound, handle, {}), 0u);
        fixture.manager.setProtectVoice(handle, true);
        protectedVoices.push_back(handle);
    }
    dwen::SoundInstance* instance = fixture.instance();
    EXPECT_EQ(instance->play(), dwen::kResultNoVoice);
    EXPECT_EQ(instance->voiceHandle, 0u);
    EXPECT_TRUE(fixture.manager.playingInstances.empty());
    fixture.manager.stop(protectedVoices[7]);
    EXPECT_EQ(instance->play(), 0u);
    EXPECT_NE(instance->voiceHandle, 0u);
}

// While muted, getMasterVolume reports the saved volume, and setMasterVolume only changes that
// saved value; unmuting then restores 0.5. A fade started before the mute does not raise the
// volume across 4800 rendered frames.
TEST(SoundManager, MuteKeepsTheVolumeItFound) {
    CaptureSound fixture;
    fixture.manager.setMasterVolume(0.8f);
    fixture.manager.setMute(true);
    EXPECT_EQ(fixture.manager.getGlobalVolume(), 0.0f);
    EXPECT_EQ(fixture.manager.getMasterVolume(), 0.8f);
    fixture.manager.setMute(true); // a second mute keeps the first saved volume
    EXPECT_EQ(fixture.manager.getMasterVolume(), 0.8f);
    fixture.manager.setMasterVolume(0.5f);
    EXPECT_EQ(fixture.manager.getGlobalVolume(), 0.0f);
    fixture.manager.setMute(false);
    EXPECT_EQ(fixture.manager.getGlobalVolume(), 0.5f);
    EXPECT_FALSE(fixture.manager.isMuted());

    fixture.manager.fadeGlobalVolume(1.0f, 1.0);
    fixture.manager.setMute(true); // cancels the fade
    fixture.capture->render(4800);
    EXPECT_EQ(fixture.manager.getGlobalVolume(), 0.0f);
}

// After closeNativeDevice, play fails with kResultNoVoice and the master volume reads 0; setMute
// and reapFinished are still called to show they can run on a closed device.
TEST(SoundManager, StopAllAndCloseLeaveNothingBehind) {
    CaptureSound fixture;
    dwen::SoundInstance* first = fixture.instance();
    fixture.instance();
    ASSERT_EQ(first->play(), 0u);
    fixture.manager.stopAll();
    EXPECT_TRUE(fixture.manager.instances.empty());
    EXPECT_TRUE(fixture.manager.playingInstances.empty());
    fixture.manager.closeNativeDevice();
    dwen::SoundInstance* late = fixture.instance();
    EXPECT_EQ(late->play(), dwen::kResultNoVoice);
    EXPECT_EQ(fixture.manager.getMasterVolume(), 0.0f);
    fixture.manager.setMute(true);
    fixture.manager.reapFinished();
}

// Over ALSA's null device a sound plays to its end and its instance returns to stopped.
TEST(SoundManager, AlsaPlaybackEndsAndIsReaped) {
    dwen::SoundManager manager;
    ASSERT_EQ(manager.init(std::make_unique<AlsaBackend>("default"), 48000, 2048), kKitOk);
    WavSpec spec;
    spec.data = Samples16(std::vector<std::int16_t>(9600, 1000));
    const std::vector<std::uint8_t> bytes = BuildWav(spec);
    DecodedSound sound;
    ASSERT_EQ(sound.loadMemory(bytes.data(), bytes.size()), kKitOk);
    dwen::SoundInstance* instance = manager.createInstance(&sound, {});
    ASSERT_EQ(instance->play(), 0u);
    const auto start = std::chrono::steady_clock::now();
    // 9600 frames is 0.2 s at 48000 Hz; polling every 10 ms with reapFinished ends the loop once
    // the voice is gone, and the two-minute bound keeps a stuck device from hanging the test.
    while (instance->state != dwen::kSoundStopped && std::chrono::steady_clock::now() - start < std::chrono::minutes(2)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        manager.reapFinished();
    }
    EXPECT_EQ(instance->state, dwen::kSoundStopped);
    EXPECT_EQ(instance->voiceHandle, 0u);
    manager.stopAll();
    manager.closeNativeDevice();
}

// RunMain runs the program with the given arguments and calls the callback from inside it. Muting
// at init must leave the global volume at 0. After the run returns, s_soundManager is null, and a
// run without --mute starts unmuted.
TEST(MainRunSound, MuteOptionMutesAtInitAndTheEngineIsGoneAfterExit) {
    bool muted = false;
    bool present = false;
    const auto run = dwen::testing::RunMain({"--mute"}, [&](dwen::Application& application) {
        present = dwen::s_soundManager != nullptr && dwen::s_soundManager->isInitialised();
        muted = present && dwen::s_soundManager->isMuted() && dwen::s_soundManager->getGlobalVolume() == 0.0f;
        application.exit(0);
    });
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(present);
    EXPECT_TRUE(muted);
    EXPECT_EQ(dwen::s_soundManager, nullptr);

    bool unmuted = false;
    dwen::testing::RunMain({}, [&](dwen::Application& application) {
        unmuted = dwen::s_soundManager != nullptr && !dwen::s_soundManager->isMuted();
        application.exit(0);
    });
    EXPECT_TRUE(unmuted);
}
