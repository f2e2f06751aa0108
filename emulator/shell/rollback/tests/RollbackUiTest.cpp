// The recorder and its replay overlay: the sounds its controls start (mixed by the audio callback,
// called directly), the seek timers the presents advance, and what the overlay is shown of the ring.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/TemporaryDirectory.h"
#include "emulator/apu/AudioOutput.h"
#include "emulator/apu/AudioUnit.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/MainLoop.h"
#include "emulator/shell/RollbackOptions.h"
#include "emulator/shell/Startup.h"
#include "emulator/shell/rollback/RollbackSession.h"
#include "emulator/shell/tests/ShellTestSupport.h"
#include "emulator/video/SdlDisplay.h"

namespace rollback_ui_test {
namespace {

using zund::testing::TemporaryDirectory;

// Indices into the third dimension of SdlInput::rawButtons for pad 0, named after the controls
// that the rows below expect them to trigger.
constexpr int kButtonB = 1, kButtonY = 3, kButtonBack = 4, kButtonStart = 6, kButtonL = 9, kButtonR = 10;
// One device callback of 2048 bytes: 1024 int16 samples, or 512 stereo frames.
constexpr int kCallBytes = 2048;

// Little-endian, low byte first, as WAV stores its fields.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void putU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// A PCM WAV file of signed 16-bit samples (interleaved when stereo).
void writeWav(const std::string& path, uint32_t rate, uint16_t channels,
              const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F'};
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    // The RIFF size counts everything after its own 8 bytes: the 36 header bytes still to come
    // plus the data.
    putU32(bytes, 36 + dataBytes);
    for (char c : std::string("WAVEfmt "))
        bytes.push_back(uint8_t(c));
    // A 16-byte fmt chunk of format 1 (PCM), then the channel count, the sample rate, the byte
    // rate, the block alignment and 16 bits per sample.
    putU32(bytes, 16);
    putU16(bytes, 1);
    putU16(bytes, channels);
    putU32(bytes, rate);
    putU32(bytes, rate * channels * 2);
    putU16(bytes, uint16_t(channels * 2));
    putU16(bytes, 16);
    for (char c : std::string("data"))
        bytes.push_back(uint8_t(c));
    putU32(bytes, dataBytes);
    for (int16_t s : samples)
        putU16(bytes, uint16_t(s));
    shell_test::writeBytes(path, bytes);
}

// Replay of five 60-frame entries (the last the final state); states load through a seam that only
// says yes.
class RollbackUi : public ::testing::Test {
protected:
    // The seams are swapped for ones that accept every state and capture nothing, so seeks need no
    // real console; TearDown puts the previous seams back.
    void SetUp() override {
        resetStartupDefaults();
        previousLoad = rollbackseams::loadState;
        previousCapture = rollbackseams::captureSnapshot;
        rollbackseams::loadState = [](const ByteBuffer&) { return true; };
        rollbackseams::captureSnapshot = [](RollbackEntry&) {};
        recorder = std::make_unique<RollbackRecorder>();
        for (int i = 0; i < 5; ++i)
            recorder->NextEntry().frames = i < 4 ? 60 : 0;
        recorder->snapshotPeriod = 60;
        recorder->mode = 2;
        recorder->current = 1;
        recorder->log.frameCount = 30;
        // The output mixes from the fixture's unit; muting it leaves only the effects in the
        // stream, so each sample can be compared exactly.
        output->unit = unit.get();
        output->muted = 1; // the game's sound is silent: the stream holds the effects alone
    }
    void TearDown() override {
        recorder.reset();
        rollbackseams::loadState = previousLoad;
        rollbackseams::captureSnapshot = previousCapture;
        resetStartupDefaults();
    }
    // One Update with `button` down now (and in the poll before when held).
    int32_t press(int button, bool held = false) {
        // rawCurrent selects this poll's buffer and rawCurrent ^ 1 the previous one; setting both
        // makes the button read as held. Clearing both afterwards lets every press start from
        // released.
        input.rawButtons[input.rawCurrent][0][button] = 1;
        input.rawButtons[input.rawCurrent ^ 1][0][button] = held ? 1 : 0;
        const int32_t result = recorder->Update(input);
        input.rawButtons[input.rawCurrent][0][button] = 0;
        input.rawButtons[input.rawCurrent ^ 1][0][button] = 0;
        return result;
    }
    // `calls` callbacks of the audio device, one after the other.
    std::vector<int16_t> mix(int calls) {
        std::vector<int16_t> stream;
        for (int i = 0; i < calls; ++i) {
            // Each buffer is prefilled with 0x5555, so the zeros the tests expect show that the
            // callback wrote the whole buffer.
            std::vector<int16_t> part(kCallBytes / 2, 0x5555);
            AudioOutput::callback(output.get(), reinterpret_cast<Uint8*>(part.data()), kCallBytes);
            stream.insert(stream.end(), part.begin(), part.end());
        }
        return stream;
    }

    bool (*previousLoad)(const ByteBuffer&) = nullptr;
    void (*previousCapture)(RollbackEntry&) = nullptr;
    std::unique_ptr<RollbackRecorder> recorder;
    SdlInput input;
    std::unique_ptr<KMRD::AudioUnit> unit = std::make_unique<KMRD::AudioUnit>();
    std::unique_ptr<AudioOutput> output = std::make_unique<AudioOutput>();
    TemporaryDirectory folder;
};

TEST_F(RollbackUi, EachControlStartsItsSound) {
    // 64 stereo frames of one value per file, so the first mixed sample names the sound.
    const struct {
        const char* file;
        int16_t value;
    } files[] = {{"SE_SYS_Cancel.wav", 100},
                 {"SE_SYS_Click.wav", 200},
                 {"SE_SYS_Click_Replay.wav", 300},
                 {"SE_SYS_Count.wav", 400},
                 {"SE_SYS_Cursor.wav", 500}};
    for (const auto& f : files)
        writeWav(folder / f.file, 32000, 2, std::vector<int16_t>(128, f.value));
    loadRollbackUi(recorder->overlay, folder.Path().c_str(), AtlasTexture::CpuPixels);
    ASSERT_EQ(AudioOutput::s_effects.size(), 5u);

    const struct {
        const char* what;
        int button;
        bool startPaused;
        int16_t sound; // 0: nothing plays
    } rows[] = {
        {"Y pauses", kButtonY, false, 200},
        {"Y resumes", kButtonY, true, 300},
        {"Back to the segment start", kButtonBack, false, 500},
        {"left shoulder", kButtonL, false, 500},
        {"right shoulder", kButtonR, false, 500},
        {"Start: the take-over countdown", kButtonStart, false, 400},
        {"B: the quit countdown", kButtonB, false, 100},
        {"A does nothing", 0, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row resets the position, the pause state and both pending countdowns, so each
        // press acts on the same state.
        recorder->current = 1;
        recorder->log.frameCount = 30;
        recorder->paused = row.startPaused;
        recorder->takeOverPending = recorder->quitPending = false;
        g_settings.paused = 0;
        ASSERT_EQ(press(row.button), 0);
        const std::vector<int16_t> stream = mix(1);
        EXPECT_EQ(stream[0], row.sound);
        EXPECT_EQ(stream[127], row.sound) << "the whole sound";
        EXPECT_EQ(stream[128], 0) << "and no more";
    }
}

TEST_F(RollbackUi, SoundsAreMixedOnceAtTheirDeviceLength) {
    // The click at the device's rate: mixed sample for sample, exactly once.
    std::vector<int16_t> click(2 * 1000);
    for (size_t i = 0; i < click.size(); ++i)
        click[i] = int16_t(int(i * 37 % 2001) - 1000);
    writeWav(folder / "SE_SYS_Click.wav", 32000, 2, click);
    // The cursor at 22,050 Hz mono, 0.1 s: converted to about 3,200 stereo frames.
    writeWav(folder / "SE_SYS_Cursor.wav", 22050, 1, std::vector<int16_t>(2205, 1000));
    loadRollbackUi(recorder->overlay, folder.Path().c_str(), AtlasTexture::CpuPixels);
    // Only the click and cursor files exist here; the other three names load nothing and stay
    // silent.
    ASSERT_EQ(AudioOutput::s_effects.size(), 2u) << "the three missing files stay silent";

    ASSERT_EQ(press(kButtonY), 0);
    // Four calls give 4096 samples: the 2000 click samples and then silence.
    std::vector<int16_t> stream = mix(4);
    EXPECT_EQ(std::vector<int16_t>(stream.begin(), stream.begin() + 2000), click);
    EXPECT_EQ(std::vector<int16_t>(stream.begin() + 2000, stream.end()),
              std::vector<int16_t>(stream.size() - 2000, 0));
    stream = mix(2);
    EXPECT_EQ(stream, std::vector<int16_t>(stream.size(), 0)) << "mixed once";

    // The Y press paused playback, so it is resumed before the shoulder seek.
    recorder->paused = false;
    g_settings.paused = 0;
    ASSERT_EQ(press(kButtonR), 0);
    const uint32_t converted = recorder->overlay.cursorSound.length;
    EXPECT_NEAR(double(converted), 3200.0 * 4, 16.0 * 4);
    // Enough calls to cover the whole converted sound plus two calls of silence after it.
    stream = mix(int(converted / kCallBytes) + 2);
    size_t end = 0;
    for (size_t i = 0; i < stream.size(); ++i)
        if (stream[i] != 0) end = i + 1;
    // end counts int16 samples, so end * 2 is in bytes, the same unit as length.
    EXPECT_NEAR(double(end * 2), double(converted), 8.0 * 4) << "mixed at its converted length";
    // Sample 3200 is stereo frame 1600, about halfway through; both of its channels carry the mono
    // value.
    EXPECT_NEAR(stream[2 * 1600], 1000, 3);
    EXPECT_NEAR(stream[2 * 1600 + 1], 1000, 3) << "mono to both channels";

    // After the release no effects are registered, so a later seek mixes silence.
    releaseRollbackUiSounds(recorder->overlay);
    EXPECT_TRUE(AudioOutput::s_effects.empty());
    recorder->current = 1;
    ASSERT_EQ(press(kButtonR), 0);
    stream = mix(2);
    EXPECT_EQ(stream, std::vector<int16_t>(stream.size(), 0)) << "nothing after the release";
}

// A held right shoulder seeks again once the presents have advanced its timer past 0.35 s.
TEST_F(RollbackUi, HeldShoulderRepeatsAfterTheDrawnFrames) {
    recorder->current = 0;
    ASSERT_EQ(press(kButtonR), 0);
    ASSERT_EQ(recorder->current, 1u);
    std::vector<int> seeksAt;
    // Each present draws the overlay, which advances the repeat timer, and then a held press of R
    // is tested for a seek.
    for (int present = 1; present <= 50; ++present) {
        SpriteList sprites;
        drawRollbackUi(sprites, recorder->overlay);
        const uint32_t before = recorder->current;
        ASSERT_EQ(press(kButtonR, true), 0);
        if (recorder->current != before) seeksAt.push_back(present);
    }
    // 21 presents of 1/60 s pass 0.35 s; each seek restarts the timer.
    EXPECT_EQ(seeksAt, (std::vector<int>{21, 42}));
    // One seek from the first press and two repeats move the position from 0 to 3.
    EXPECT_EQ(recorder->current, 3u);
}

TEST_F(RollbackUi, OverlayIsShownTheRing) {
    // An entry with invalid inputs is shown at the snapshot period of 60; entry 1 is shortened to
    // 45.
    recorder->EntryAt(2).inputsInvalid = true; // counts as the 60-frame period
    recorder->EntryAt(1).frames = 45;
    recorder->current = 3;
    recorder->log.frameCount = 12;
    recorder->takeOverPending = true;
    recorder->takeOverCountdown = 17;
    g_settings.paused = 1;
    recorder->PublishOverlay();
    const RollbackOverlayState& overlay = recorder->overlay;
    EXPECT_TRUE(overlay.replay);
    EXPECT_EQ(overlay.entryCount, 5u);
    EXPECT_EQ(std::vector<uint32_t>(overlay.entryLengths, overlay.entryLengths + 6),
              (std::vector<uint32_t>{60, 45, 60, 60, 0, 0}));
    EXPECT_EQ(overlay.GetTotalFrames(), recorder->GetTotalFrames());
    EXPECT_EQ(overlay.GetPlaybackFrame(), recorder->GetPlaybackFrame());
    // The playback frame is the sum of the lengths before current (60 + 45 + 60) plus the 12
    // frames into entry 3.
    EXPECT_EQ(overlay.GetPlaybackFrame(), 60u + 45 + 60 + 12);
    EXPECT_TRUE(overlay.mainLoopPaused);
    EXPECT_TRUE(overlay.countdownActive);
    EXPECT_EQ(overlay.countdownFramesLeft, 17u);
    // Mode 1 records, and the overlay then reports no replay.
    recorder->mode = 1;
    recorder->PublishOverlay();
    EXPECT_FALSE(overlay.replay) << "a recording draws no overlay";
}

TEST_F(RollbackUi, DisplayPointsAtTheRecordersOverlayUntilTeardown) {
    // A local options object is published for startRollbackSession and unpublished before it goes
    // out of scope.
    RollbackOptions options;
    RollbackOptions::s_published.store(&options);
    ASSERT_EQ(startRollbackSession(1), 0);
    ASSERT_NE(g_rollbackRecorder, nullptr);
    EXPECT_EQ(g_gamescreen.rollbackOverlay, &g_rollbackRecorder->overlay);
    EXPECT_FALSE(g_rollbackRecorder->overlay.replay);
    // The release both destroys the recorder and clears the display's pointer to its overlay.
    releaseRollbackSession();
    EXPECT_EQ(g_rollbackRecorder, nullptr);
    EXPECT_EQ(g_gamescreen.rollbackOverlay, nullptr);
    RollbackOptions::s_published.store(nullptr);
}

} // namespace
} // namespace rollback_ui_test
