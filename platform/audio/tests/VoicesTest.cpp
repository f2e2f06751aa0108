/*
 * Tests the audio engine's voice handling through a CaptureKit that plays sounds and renders
 * interleaved stereo float output. Most tests play a mono 16-bit WAV ramp built in memory, on
 * which the tests expect source frame n to read back as n * 100, so rendered output can be checked
 * frame by frame. Handles returned by play are the only way to address a voice, and the tests
 * check that a handle stops working once its voice ends, is reused, is stopped, or its source or
 * the engine goes away.
 */
#include "platform/audio/DecodedSound.h"
#include "platform/audio/PanLaw.h"
#include "platform/audio/StreamedSound.h"
#include "platform/audio/tests/KitTestSupport.h"

using namespace platform::audio;
using namespace platform::audio::testing;

namespace {

// Owns a DecodedSound loaded from an in-memory WAV; a failed load is reported with EXPECT, so the
// test goes on with an unloaded sound.
struct LoadedRamp {
    DecodedSound sound;
    explicit LoadedRamp(std::uint32_t frames, std::uint32_t rate = 48000) {
        WavSpec spec;
        spec.sampleRate = rate;
        // Samples16 lays the ramp values out as little-endian 16-bit bytes for the data chunk.
        spec.data = Samples16(Ramp(frames, 100));
        const std::vector<std::uint8_t> bytes = BuildWav(spec);
        EXPECT_EQ(sound.loadMemory(bytes.data(), bytes.size()), kKitOk);
    }
};

// The left channel of a hard-left voice at volume 1, back in 16-bit sample units.
std::vector<int> LeftSamples(const std::vector<float>& mixed) {
    // The input holds interleaved stereo, so the even indices are the left channel.
    std::vector<int> left;
    for (std::size_t i = 0; i < mixed.size(); i += 2) {
        // Multiplying by 32768 undoes the 16-bit to float scaling, and lround absorbs float error:
        // 10000 / 32768 comes back as 10000.
        left.push_back(static_cast<int>(std::lround(mixed[i] * 32768.0f)));
    }
    return left;
}

} // namespace

// Fills every voice, then checks that an extra play takes over the oldest voice that is not
// protected.
TEST(AudioKitVoices, FullEngineReusesTheOldestUnprotectedVoice) {
    CaptureKit kit;
    LoadedRamp ramp(1000);
    std::vector<Handle> handles;
    for (std::uint32_t i = 0; i < kVoiceCount; ++i) {
        handles.push_back(kit.engine.play(ramp.sound, 1.0f, 0.0f));
        ASSERT_NE(handles.back(), 0u);
    }
    EXPECT_EQ(kit.engine.getActiveVoiceCount(), kVoiceCount);
    kit.engine.setProtectVoice(handles[0], true);
    const Handle extra = kit.engine.play(ramp.sound, 1.0f, 0.0f);
    ASSERT_NE(extra, 0u);
    EXPECT_TRUE(kit.engine.isValidVoiceHandle(handles[0]));
    // handles[0] is protected, so handles[1] is the oldest reusable voice and the one the extra
    // play takes.
    EXPECT_FALSE(kit.engine.isValidVoiceHandle(handles[1]));
    EXPECT_TRUE(kit.engine.isValidVoiceHandle(handles[2]));
    EXPECT_TRUE(kit.engine.isValidVoiceHandle(extra));
    EXPECT_EQ(kit.engine.getActiveVoiceCount(), kVoiceCount);

    // Nothing reusable: the play fails cleanly, and succeeds once a voice is free again.
    for (std::uint32_t i = 0; i < kVoiceCount; ++i) {
        // Protects handles[1..kVoiceCount-1] and extra; handles[1] is already stale and is
        // ignored, so with handles[0] every live voice ends up protected.
        kit.engine.setProtectVoice(i + 1 < kVoiceCount ? handles[i + 1] : extra, true);
    }
    kit.engine.setProtectVoice(handles[0], true);
    EXPECT_EQ(kit.engine.play(ramp.sound, 1.0f, 0.0f), 0u);
    kit.engine.stop(handles[5]);
    EXPECT_NE(kit.engine.play(ramp.sound, 1.0f, 0.0f), 0u);
}

// Stops a voice, replays into the same slot, and checks that the old handle reaches none of the
// new voice's state.
TEST(AudioKitVoices, StaleHandlesAreIgnored) {
    CaptureKit kit;
    LoadedRamp ramp(1000);
    const Handle old = kit.engine.play(ramp.sound, 0.25f, 0.0f);
    kit.engine.stop(old);
    const Handle current = kit.engine.play(ramp.sound, 0.5f, 0.0f);
    ASSERT_NE(current, old);
    EXPECT_EQ(current & (kVoiceCount - 1), old & (kVoiceCount - 1)); // the same voice, a new generation
    EXPECT_FALSE(kit.engine.isValidVoiceHandle(old));
    // Each setter on the stale handle must leave the new voice alone, which the getters on current
    // confirm below.
    kit.engine.setVolume(old, 0.0f);
    kit.engine.setPan(old, 1.0f);
    kit.engine.setRelativePlaySpeed(old, 3.0f);
    kit.engine.setLooping(old, true);
    kit.engine.setPause(old, true);
    kit.engine.setSamplerate(old, 1000.0f);
    EXPECT_FALSE(kit.engine.seek(old, 0.001));
    kit.engine.stop(old);
    EXPECT_TRUE(kit.engine.isValidVoiceHandle(current));
    EXPECT_EQ(kit.engine.getVolume(current), 0.5f);
    EXPECT_EQ(kit.engine.getPan(current), 0.0f);
    EXPECT_EQ(kit.engine.getRelativePlaySpeed(current), 1.0f);
    EXPECT_FALSE(kit.engine.getLooping(current));
    EXPECT_FALSE(kit.engine.getPause(current));
    // 48000 is LoadedRamp's default rate.
    EXPECT_EQ(kit.engine.getSamplerate(current), 48000.0f);
    // A getter given a stale handle answers 0.
    EXPECT_EQ(kit.engine.getVolume(old), 0.0f);
    // The test expects none of these handle values ever to be valid.
    for (const Handle reserved : {Handle{0}, kVoiceGroupBase, Handle{0xffffffffu}}) {
        EXPECT_FALSE(kit.engine.isValidVoiceHandle(reserved));
    }
}

TEST(AudioKitVoices, EndingPausingSpeedAndSeeking) {
    CaptureKit kit;
    LoadedRamp ramp(5000);
    // Pan -1 sends the voice hard left, so LeftSamples reads source frames directly.
    const Handle handle = kit.engine.play(ramp.sound, 1.0f, -1.0f);
    kit.render(100);
    EXPECT_EQ(kit.engine.getStreamPositionFrames(handle), 100u);
    kit.engine.setPause(handle, true);
    // While paused the output is silent and the position stays at 100, so the first frame after
    // unpausing is source frame 100.
    EXPECT_EQ(LeftSamples(kit.render(50)), std::vector<int>(50, 0));
    kit.engine.setPause(handle, false);
    EXPECT_EQ(LeftSamples(kit.render(1))[0], 100 * 100);

    // Twice the speed reads two source frames per output frame.
    kit.engine.setRelativePlaySpeed(handle, 2.0f);
    const std::vector<int> fast = LeftSamples(kit.render(3));
    // Frame 100 was played, so the position is 101; at speed 2 the frames read are 101, 103 and
    // 105.
    EXPECT_EQ(fast, (std::vector<int>{101 * 100, 103 * 100, 105 * 100}));
    kit.engine.fadeRelativePlaySpeed(handle, 0.0f, 10.0);
    kit.engine.setRelativePlaySpeed(handle, 1.0f); // cancels the fade
    // Long enough that a fade still running would have moved the speed away from 1.
    kit.render(2048);
    EXPECT_EQ(kit.engine.getRelativePlaySpeed(handle), 1.0f);

    // 10 / 48000 s at 48 kHz is frame 10.
    ASSERT_TRUE(kit.engine.seek(handle, 10.0 / 48000.0));
    EXPECT_EQ(LeftSamples(kit.render(2)), (std::vector<int>{10 * 100, 11 * 100}));
    EXPECT_TRUE(kit.engine.isValidVoiceHandle(handle));
    // After the seek and two frames the position is 12; 12 + 4096 = 4108 is still under 5000
    // frames, and the next 2048 frames pass the end.
    kit.render(2048);
    kit.render(2048);
    EXPECT_TRUE(kit.engine.isValidVoiceHandle(handle));
    kit.render(2048);
    EXPECT_FALSE(kit.engine.isValidVoiceHandle(handle)); // ended by itself
}

// A 24 kHz source at a 48 kHz output advances half a source frame per output frame; the expected
// values are midpoints between ramp samples, e.g. 50 between 0 and 100.
TEST(AudioKitVoices, HalfRateSourceIsInterpolated) {
    CaptureKit kit;
    LoadedRamp ramp(100, 24000);
    kit.engine.play(ramp.sound, 1.0f, -1.0f);
    EXPECT_EQ(LeftSamples(kit.render(5)), (std::vector<int>{0, 50, 100, 150, 200}));
}

TEST(AudioKitVoices, GlobalVolumeAndItsFade) {
    CaptureKit kit;
    LoadedRamp ramp(48000);
    const Handle handle = kit.engine.play(ramp.sound, 1.0f, -1.0f);
    kit.engine.seek(handle, 100.0 / 48000.0);
    kit.engine.setGlobalVolume(0.5f);
    // Frame 100 is 10000, halved by the global volume to 5000.
    EXPECT_EQ(LeftSamples(kit.render(1))[0], 100 * 100 / 2);
    kit.engine.fadeGlobalVolume(0.0f, 1.0);
    kit.render(2400); // 50 ms into a 1 s fade from 0.5
    // A linear fade from 0.5 to 0 over 1 s stands at 0.5 * (1 - 0.05) = 0.475 after 50 ms.
    EXPECT_NEAR(kit.engine.getGlobalVolume(), 0.475f, 1e-4f);
    kit.engine.setGlobalVolume(0.5f); // cancels the fade
    kit.render(4800);
    EXPECT_EQ(kit.engine.getGlobalVolume(), 0.5f);
}

TEST(AudioKitVoices, StreamedWavLoopsBetweenItsSmplPoints) {
    WavSpec spec;
    spec.data = Samples16(Ramp(100, 100));
    spec.hasLoop = true;
    // The loop covers frames 40 to 59 inclusive, 20 frames.
    spec.loopStart = 40;
    spec.loopEnd = 59;
    ScratchFolder folder;
    const std::string path = folder.file("loop.wav");
    ASSERT_TRUE(WriteFile(path, BuildWav(spec)));
    StreamedSound sound;
    ASSERT_EQ(sound.load(path.c_str()), kKitOk);
    EXPECT_EQ(sound.sampleCount(), 100u);
    CaptureKit kit;
    const Handle handle = kit.engine.play(sound, 1.0f, -1.0f);
    kit.engine.setLooping(handle, true);
    // 60 frames reach the end of the loop once, then 30 more laps of 20 frames follow.
    const std::vector<int> played = LeftSamples(kit.render(60 + 20 * 30));
    for (std::size_t i = 0; i < played.size(); ++i) {
        // The first 60 frames play straight; after that the frame cycles 40..59, e.g. i = 60 gives
        // 40, i = 79 gives 59, i = 80 gives 40 again.
        const std::size_t frame = i < 60 ? i : 40 + (i - 60) % 20;
        ASSERT_EQ(played[i], static_cast<int>(frame * 100)) << i;
    }
    // Without looping the stream plays on past the loop to the end of its data.
    kit.engine.setLooping(handle, false);
    // At most 60 frames of data remain after the loop, so 200 frames reach the end and free the
    // voice.
    kit.render(200);
    EXPECT_FALSE(kit.engine.isValidVoiceHandle(handle));
}

TEST(AudioKitVoices, AfterDeinitEveryCallIsANoOp) {
    // The sound is held by a pointer so it can be destroyed explicitly while the kit still exists.
    auto ramp = std::make_unique<LoadedRamp>(1000);
    CaptureKit kit;
    const Handle handle = kit.engine.play(ramp->sound, 1.0f, 0.0f);
    kit.engine.deinit();
    EXPECT_FALSE(kit.engine.isInitialised());
    EXPECT_EQ(kit.engine.play(ramp->sound, 1.0f, 0.0f), 0u);
    EXPECT_FALSE(kit.engine.isValidVoiceHandle(handle));
    EXPECT_EQ(kit.engine.getStreamPosition(handle), 0.0);
    EXPECT_EQ(kit.engine.getStreamPositionFrames(handle), 0u);
    // After deinit every getter answers zero.
    EXPECT_EQ(kit.engine.getGlobalVolume(), 0.0f);
    EXPECT_EQ(kit.engine.sampleRate(), 0u);
    kit.engine.setVolume(handle, 0.5f);
    kit.engine.setGlobalVolume(0.5f);
    kit.engine.stopAllVoices();
    // A second deinit must also be harmless.
    kit.engine.deinit();
    ramp.reset(); // the source's destructor no longer reaches the engine
    float buffer[4] = {1, 1, 1, 1};
    // The buffer starts at 1 so that writing silence shows; 2 stereo frames fill all 4 floats.
    kit.engine.mix(buffer, 2);
    EXPECT_EQ(buffer[0], 0.0f);
}

// Destroying a playing source must end its voice at once.
TEST(AudioKitVoices, DestroyingASourceStopsItsVoices) {
    CaptureKit kit;
    auto ramp = std::make_unique<LoadedRamp>(1000);
    const Handle handle = kit.engine.play(ramp->sound, 1.0f, 0.0f);
    ramp.reset();
    EXPECT_FALSE(kit.engine.isValidVoiceHandle(handle));
    // Rendering afterwards checks that the mixer no longer reads the destroyed source.
    kit.render(64);
}
