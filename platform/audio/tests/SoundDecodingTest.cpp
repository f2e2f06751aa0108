/*
 * Tests the WAV and Ogg loaders through both DecodedSound and StreamedSound. WAV files, including
 * deliberately broken ones, are built in memory with BuildWav, while the Ogg cases use fixture
 * files on disk. Bad input must fail with kKitFileLoadFailed from both loaders, and decoded and
 * streamed Ogg audio must agree. Randomly damaged files must either load or fail, and those that
 * load then play briefly through a capture engine.
 */
#include "platform/audio/DecodedSound.h"
#include "platform/audio/StreamedSound.h"
#include "platform/audio/tests/KitTestSupport.h"

#include <cmath>

using namespace platform::audio;
using namespace platform::audio::testing;

namespace {

// Sign changes of a channel: twice the frequency times the length for a clean tone.
int ZeroCrossings(const std::vector<float>& samples, std::uint32_t channels, std::uint32_t channel) {
    // Each sample is compared with the same channel one frame earlier, starting from the second
    // frame.
    int crossings = 0;
    for (std::size_t i = channels + channel; i < samples.size(); i += channels) {
        if ((samples[i - channels] < 0.0f) != (samples[i] < 0.0f)) {
            ++crossings;
        }
    }
    return crossings;
}

// Frames step by 100 (0, 100, 200 and so on) as 16-bit mono.
WavSpec MonoRamp(std::uint32_t frames) {
    WavSpec spec;
    spec.data = Samples16(Ramp(frames, 100));
    return spec;
}

} // namespace

TEST(AudioKitDecoding, WavLayoutsDecode) {
    struct Case {
        const char* name;
        WavSpec spec;
        std::uint32_t channels;
        std::uint32_t frames;
        float first;
        float second;
    };
    WavSpec eightBit;
    eightBit.bitsPerSample = 8;
    eightBit.sampleRate = 8000;
    // Unsigned 8-bit: 128 maps to 0, 192 to 0.5, 0 to -1 and 255 to 127/128.
    eightBit.data = {128, 192, 0, 255};
    WavSpec stereo;
    stereo.channels = 2;
    // 16384 / 32768 = 0.5, and the second sample is the right channel of the first frame.
    stereo.data = Samples16({16384, -16384, 8192, -8192});
    WavSpec fourChannels;
    fourChannels.channels = 4;
    // Two frames of four channels, of which only 1 and 2 from the first frame lead the output.
    fourChannels.data = Samples16({1, 2, 3, 4, 5, 6, 7, 8});
    WavSpec withJunk = MonoRamp(3);
    withJunk.junk = true;
    const Case cases[] = {
        {"8-bit unsigned", eightBit, 1, 4, 0.0f, 0.5f},
        {"16-bit stereo", stereo, 2, 2, 0.5f, -0.5f},
        {"four channels play the first two", fourChannels, 2, 2, 1 / 32768.0f, 2 / 32768.0f},
        {"JUNK before fmt", withJunk, 1, 3, 0.0f, 100 / 32768.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = BuildWav(c.spec);
        DecodedSound sound;
        ASSERT_EQ(sound.loadMemory(bytes.data(), bytes.size()), kKitOk);
        EXPECT_EQ(sound.channels(), c.channels);
        EXPECT_EQ(sound.sampleCount(), c.frames);
        EXPECT_EQ(sound.baseSampleRate(), static_cast<float>(c.spec.sampleRate));
        EXPECT_FLOAT_EQ(sound.samples()[0], c.first);
        EXPECT_FLOAT_EQ(sound.samples()[1], c.second);
    }
}

TEST(AudioKitDecoding, BadWavFilesFailWithoutReadingOutside) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    WavSpec noChannels = MonoRamp(8);
    noChannels.channels = 0;
    cases.push_back({"zero channels", BuildWav(noChannels)});
    WavSpec bits24 = MonoRamp(8);
    bits24.bitsPerSample = 24;
    cases.push_back({"24 bits", BuildWav(bits24)});
    WavSpec noRate = MonoRamp(8);
    noRate.sampleRate = 0;
    cases.push_back({"rate 0", BuildWav(noRate)});
    std::vector<std::uint8_t> beyond = BuildWav(MonoRamp(8));
    // With fmt at 12 holding 16 bytes, the data chunk header sits at 36 and its size at 40.
    // Raising that size to 255 exceeds what follows the header.
    beyond[40] = 0xff; // data size low byte: 255 + 16 bytes, more than the file holds
    cases.push_back({"data beyond the file", beyond});
    WavSpec loopBeyond = MonoRamp(8);
    loopBeyond.hasLoop = true;
    loopBeyond.loopStart = 2;
    // Eight frames are numbered 0 to 7, so an inclusive loop end of 8 lies past the data.
    loopBeyond.loopEnd = 8;
    cases.push_back({"loop end beyond the data", BuildWav(loopBeyond)});
    WavSpec loopBackwards = MonoRamp(8);
    loopBackwards.hasLoop = true;
    loopBackwards.loopStart = 5;
    loopBackwards.loopEnd = 4;
    cases.push_back({"loop start after its end", BuildWav(loopBackwards)});
    std::vector<std::uint8_t> notPcm = BuildWav(MonoRamp(8));
    // Byte 20 is the format tag, 8 bytes into the fmt chunk at 12.
    notPcm[20] = 3; // IEEE float
    cases.push_back({"not PCM", notPcm});
    std::vector<std::uint8_t> truncated = BuildWav(MonoRamp(8));
    // 30 bytes end inside the fmt body, before the bits-per-sample field at 34.
    truncated.resize(30);
    cases.push_back({"cut inside fmt", truncated});
    // Five bytes are too few for a RIFF header and do not start with OggS.
    cases.push_back({"not a sound", {'h', 'e', 'l', 'l', 'o'}});

    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedSound decoded;
        // The same bytes go through both the in-memory loader and the file loader, and each must
        // report a load failure.
        EXPECT_EQ(decoded.loadMemory(c.bytes.data(), c.bytes.size()), kKitFileLoadFailed);
        const std::string path = folder.file("bad.wav");
        ASSERT_TRUE(WriteFile(path, c.bytes));
        StreamedSound streamed;
        EXPECT_EQ(streamed.load(path.c_str()), kKitFileLoadFailed);
    }
    DecodedSound empty;
    // A null buffer is a parameter error, not a load failure.
    EXPECT_EQ(empty.loadMemory(nullptr, 0), kKitInvalidParameter);
}

TEST(AudioKitDecoding, OggFixturesDecodeWholeAndStreamed) {
    struct Case {
        const char* file;
        std::uint32_t channels;
        float rate;
        std::uint32_t frames;
        int crossingsLeft;
    };
    // 440 Hz for 0.5 s crosses zero about 440 times; the stereo file's left channel for 1 s, 880 times.
    const Case cases[] = {
        {"tone_mono_22050.ogg", 1, 22050.0f, 11025, 440},
        {"tone_stereo_44100.ogg", 2, 44100.0f, 44100, 880},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DecodedSound decoded;
        ASSERT_EQ(decoded.loadFile(Fixture(c.file).c_str()), kKitOk);
        EXPECT_EQ(decoded.channels(), c.channels);
        EXPECT_EQ(decoded.baseSampleRate(), c.rate);
        EXPECT_EQ(decoded.sampleCount(), c.frames);
        // Counting zero crossings checks that the decoded audio is the tone and not just the right
        // length, within 6 crossings either way.
        EXPECT_NEAR(ZeroCrossings(decoded.samples(), c.channels, 0), c.crossingsLeft, 6);
        if (c.channels == 2) {
            EXPECT_NEAR(ZeroCrossings(decoded.samples(), 2, 1), 2 * c.crossingsLeft, 12);
        }

        StreamedSound streamed;
        ASSERT_EQ(streamed.load(Fixture(c.file).c_str()), kKitOk);
        EXPECT_EQ(streamed.format(), StreamedSound::Format::kOgg);
        EXPECT_EQ(streamed.channels(), c.channels);
        EXPECT_EQ(streamed.sampleCount(), c.frames);
        std::unique_ptr<AudioSourceInstance> instance(streamed.createInstance());
        ASSERT_NE(instance, nullptr);
        // Room for 100 frames more than the file holds shows that the stream stops at its end.
        std::vector<float> read(static_cast<std::size_t>(c.frames + 100) * c.channels);
        EXPECT_EQ(instance->getAudio(read.data(), c.frames + 100, false), c.frames);
        // Every 997th sample is checked. The tolerance of two 16-bit steps covers the whole decode
        // going through 16-bit integers while the stream returns floats.
        for (std::size_t i = 0; i < decoded.samples().size(); i += 997) {
            ASSERT_NEAR(read[i], decoded.samples()[i], 1.0f / 16384) << i;
        }
    }
}

TEST(AudioKitDecoding, TruncatedOggFails) {
    const std::vector<std::uint8_t> whole = ReadFile(Fixture("tone_mono_22050.ogg"));
    ASSERT_GT(whole.size(), 200u);
    ScratchFolder folder;
    // Cuts of one byte, half the file, 100 bytes and only the 4-byte capture pattern. Each still
    // starts as Ogg, so the end-of-stream check is what must reject it.
    for (const std::size_t size : {whole.size() - 1, whole.size() / 2, std::size_t{100}, std::size_t{4}}) {
        SCOPED_TRACE(size);
        DecodedSound decoded;
        // loadMemory reads only the first size bytes of the whole buffer.
        EXPECT_EQ(decoded.loadMemory(whole.data(), size), kKitFileLoadFailed);
        const std::string path = folder.file("cut.ogg");
        ASSERT_TRUE(WriteFile(path, std::vector<std::uint8_t>(whole.begin(), whole.begin() + size)));
        StreamedSound streamed;
        EXPECT_EQ(streamed.load(path.c_str()), kKitFileLoadFailed);
    }
}

TEST(AudioKitDecoding, LengthIsSamplesOverRate) {
    WavSpec spec;
    spec.sampleRate = 22050;
    // 88200 bytes of 16-bit mono are 44100 frames, which is 2 s at 22050 Hz.
    spec.data.assign(44100 * 2, 0);
    const std::vector<std::uint8_t> bytes = BuildWav(spec);
    DecodedSound sound;
    ASSERT_EQ(sound.loadMemory(bytes.data(), bytes.size()), kKitOk);
    EXPECT_EQ(sound.sampleCount(), 44100u);
    EXPECT_DOUBLE_EQ(sound.length(), 2.0);
}

// Random byte changes, cuts and growths of the fixtures go through both decoders and a short play.
TEST(AudioKitDecoding, MutatedFilesNeverFault) {
    WavSpec looped = MonoRamp(2000);
    looped.hasLoop = true;
    looped.loopStart = 100;
    looped.loopEnd = 1500;
    const std::vector<std::vector<std::uint8_t>> seeds = {
        BuildWav(looped), ReadFile(Fixture("tone_mono_22050.ogg")), ReadFile(Fixture("tone_stereo_44100.ogg"))};
    ScratchFolder folder;
    const std::string path = folder.file("mutant");
    CaptureKit kit;
    std::uint32_t state = 12345;
    // A linear congruential generator with a fixed seed, so every run makes the same mutations.
    // The low 8 bits, which repeat quickly, are dropped.
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (const std::vector<std::uint8_t>& seed : seeds) {
        ASSERT_FALSE(seed.empty());
        for (int round = 0; round < 150; ++round) {
            std::vector<std::uint8_t> bytes = seed;
            const std::uint32_t changes = 1 + next() % 8;
            for (std::uint32_t change = 0; change < changes; ++change) {
                // Headers are where the damage matters most: half the changes land in the first 64 bytes.
                const std::size_t at = (next() & 1) != 0 ? next() % 64 : next() % bytes.size();
                // The modulo keeps the position inside a file shorter than 64 bytes.
                bytes[at % bytes.size()] = static_cast<std::uint8_t>(next());
            }
            if (next() % 4 == 0) {
                // Keeps between 1 byte and all of the bytes, so the file is never empty.
                bytes.resize(1 + next() % bytes.size());
            }
            DecodedSound decoded;
            if (decoded.loadMemory(bytes.data(), bytes.size()) == kKitOk) {
                // Only a sound that loaded is played.
                kit.engine.play(decoded, 1.0f, 0.0f);
                kit.render(512);
            }
            ASSERT_TRUE(WriteFile(path, bytes));
            StreamedSound streamed;
            if (streamed.load(path.c_str()) == kKitOk) {
                const Handle handle = kit.engine.play(streamed, 1.0f, 0.0f);
                // Looping is turned on so that, over 4096 rendered frames, a short stream can
                // reach its end and take the wrap paths.
                kit.engine.setLooping(handle, true);
                kit.render(4096);
            }
            // Each round ends with no voices, before the sounds they read leave scope.
            kit.engine.stopAllVoices();
        }
    }
}
