// Power-on and the reset command with the real picture unit and audio output: the colour ramp of
// CGRAM, the title that keeps its colours, and the audio device held paused around power-on.

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "emulator/apu/AudioOutput.h"
#include "emulator/cpu/testing/TestLoader.h"

namespace KMRD::test {
namespace {

using testing::TestConsole;
using testing::loadSettingsFor;

// Packs index bits 6-7 into bits 13-14, bits 3-5 into bits 7-9 and bits 0-2 into bits 2-4; entry 8
// gives $0080 and entry 255 gives 3<<13 | 7<<7 | 7<<2 = $639C, the two values checked below.
uint16_t ramp(int k) { return uint16_t((k >> 6) << 13 | ((k >> 3) & 7) << 7 | (k & 7) << 2); }

// After the fixture loads, CGRAM entries 0-255 must hold ramp(i) and entry 256 zero; the math copy
// is the entry with bit 15 clear, the no-math copy with it set.
TEST(PowerOnWithUnits, CgramRamp) {
    TestConsole console;
    ASSERT_TRUE(console.loadFile(FIXTURE_FRAME_BIN, loadSettingsFor({.titleNumber = 4000}))) << console.error();
    const KPPU& k = console.system().ppu;
    EXPECT_EQ(k.aCgram[8], 0x0080);
    EXPECT_EQ(k.aCgram[255], 0x639C);
    EXPECT_EQ(k.aCgram[256], 0);
    EXPECT_EQ(k.aCgramNoMath[255], 0xE39C);
    EXPECT_EQ(k.aCgramMath[255], 0x639C);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(k.aCgram[i], ramp(i)) << "entry " << i;
}

TEST(PowerOnWithUnits, RegistersAfterResetOfAnAssembledRom) {
    TestConsole console;
    ASSERT_TRUE(console.loadFile(FIXTURE_FRAME_BIN, loadSettingsFor({.titleNumber = 4000}))) << console.error();
    System& sys = console.system();
    // reset() is static yet acts on the console's system: the program counter must then equal the
    // little-endian vector read from the image.
    System::reset();
    // The image is two 32 KiB banks; $00:FFFC is file offset $7FFC.
    const uint16_t vector = uint16_t(sys.romImage[0x7FFC] | sys.romImage[0x7FFD] << 8);
    EXPECT_GE(vector, 0x8000);
    EXPECT_EQ(sys.programCounter, vector);
    EXPECT_EQ(sys.s, 0x01FF);
    EXPECT_EQ(sys.getP(), 0x34);
    EXPECT_EQ(sys.flagE, 1);
    EXPECT_EQ(sys.frameNumber, 0u);
}

TEST(PowerOnWithUnits, Title4366KeepsItsColoursAcrossReset) {
    struct Case {
        uint16_t title;
        bool kept;
    };
    for (const Case& c : {Case{4366, true}, Case{4365, false}}) {
        TestConsole console;
        ASSERT_TRUE(console.loadFile(FIXTURE_FRAME_BIN, loadSettingsFor({.titleNumber = c.title})));
        KPPU& k = console.system().ppu;
        // Each i*77 stays below $8000 (at most 256*77 = $4D00), so with bit 15 set every entry
        // differs from the ramp; entry 2 becomes $809A, whose math copy is $009A.
        for (int i = 0; i < 257; ++i) k.aCgram[i] = uint16_t(0x8000 | (i * 77));
        System::reset();
        // Both titles clear entries 0 and 256; only 4366 keeps 1-255, while 4365 gets the ramp
        // back.
        EXPECT_EQ(k.aCgram[0], 0) << c.title;
        EXPECT_EQ(k.aCgram[256], 0) << c.title;
        for (int i = 1; i < 256; ++i) {
            const uint16_t expected = c.kept ? uint16_t(0x8000 | (i * 77)) : ramp(i);
            ASSERT_EQ(k.aCgram[i], expected) << "title " << c.title << " entry " << i;
            ASSERT_EQ(k.aCgramMath[i], expected & 0x7FFF) << "title " << c.title << " entry " << i;
            ASSERT_EQ(k.aCgramNoMath[i], expected | 0x8000) << "title " << c.title << " entry " << i;
        }
        EXPECT_EQ(k.nBackdropFlag, 0x8000);
        EXPECT_EQ(k.nBackdrop, 0x8000);
    }
}

// The audio callback of the test device: counts its calls and those that came while power-on ran.
std::atomic<int> g_callbacks{0};
std::atomic<int> g_callbacksInPowerOn{0};
std::atomic<bool> g_inPowerOn{false};

// Runs on the audio thread, hence the atomics; zeroing the buffer makes the device play silence.
void SDLCALL countingCallback(void*, Uint8* stream, int length) {
    std::memset(stream, 0, size_t(length));
    ++g_callbacks;
    if (g_inPowerOn) ++g_callbacksInPowerOn;
}

// Power-on calls the picture unit's sprite decoder first and its mosaic setter last: the flag is
// up between them, with a pause long enough for several device periods (16 ms each).
KPPU::Decoders g_savedDecoders;
// Sleeping 80 ms, five 16 ms periods, inside the window means a device left running would call
// back while the flag is up.
void decodeSpritesMarked(KPPU& k, int first, int end) {
    g_inPowerOn = true;
    g_savedDecoders.decodeSprites(k, first, end);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
}
void setMosaicMarked(KPPU& k, uint32_t value) {
    g_savedDecoders.setMosaic(k, value);
    g_inPowerOn = false;
}

// The deadline only catches a device that never calls back.
bool waitFor(const std::atomic<int>& counter, int atLeast) {
    // Polls every 5 ms; the final re-check means reaching the count right at the deadline still
    // succeeds.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (counter < atLeast && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return counter >= atLeast;
}

TEST(PowerOnWithUnits, ResetCommandHoldsTheAudioDeviceAndRePrimes) {
    // Overwrite 0 keeps a driver already chosen in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    TestConsole console;
    ASSERT_TRUE(console.loadFile(FIXTURE_FRAME_BIN, loadSettingsFor({.titleNumber = 4000})));
    System& sys = console.system();

    SDL_AudioSpec want{}, have{};
    want.freq = AudioOutput::kSampleRate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = AudioOutput::kDeviceSamples;
    want.callback = countingCallback;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    ASSERT_NE(device, 0u) << SDL_GetError();
    // The shared state is primed with values reset must overwrite: history 0 to 500 summing to
    // 1500, average 250, index 4, rate 0.985, started and muted set.
    AudioOutput& out = AudioOutput::s_output;
    AudioOutput::s_device = device;
    out.unit = &sys.audio;
    // Reset must put this value in every history slot and the average, and six times it in the
    // sum.
    const int32_t target = 2 * AudioOutput::kDeviceSamples * 2 * 3;
    out.threshold = target;
    for (int i = 0; i < 6; ++i) out.history[i] = 100 * i;
    out.historySum = 1500;
    out.historyAverage = 250;
    out.historyIndex = 4;
    out.rate = 0.985f;
    out.started = 1;
    out.muted = 1;
    console.emulator().blankFrames = 0;
    SDL_PauseAudioDevice(device, 0);
    // Two callbacks prove the device runs before reset, so a zero count during power-on means it
    // was paused, not idle.
    ASSERT_TRUE(waitFor(g_callbacks, 2)) << "the dummy device never called back";

    // Restored right after reset so later tests get the real decoders.
    g_savedDecoders = KPPU::s_decoders;
    KPPU::s_decoders.decodeSprites = decodeSpritesMarked;
    KPPU::s_decoders.setMosaic = setMosaicMarked;
    g_callbacksInPowerOn = 0;
    System::reset();
    KPPU::s_decoders = g_savedDecoders;

    EXPECT_FALSE(g_inPowerOn);
    EXPECT_EQ(g_callbacksInPowerOn, 0) << "the callback ran while power-on ran";
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out.history[i], target) << i;
    EXPECT_EQ(out.historyAverage, target);
    EXPECT_EQ(out.historySum, 6 * target);
    EXPECT_EQ(out.historyIndex, 0);
    EXPECT_EQ(out.rate, 1.0f);
    EXPECT_EQ(out.started, 0);
    EXPECT_EQ(out.muted, 0);
    // Afterwards the device must be playing and calling back again, and blankFrames goes from 0 to
    // 5.
    EXPECT_EQ(SDL_GetAudioDeviceStatus(device), SDL_AUDIO_PLAYING);
    const int before = g_callbacks;
    EXPECT_TRUE(waitFor(g_callbacks, before + 2)) << "the device was not resumed";
    EXPECT_EQ(console.emulator().blankFrames, 5u);

    // Clearing s_device and unit leaves no device behind for later tests.
    SDL_CloseAudioDevice(device);
    AudioOutput::s_device = 0;
    out.unit = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
}  // namespace KMRD::test
