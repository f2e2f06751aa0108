/*
 * Checks SoundResource against WAV files written into the fixture's directory and against bytes
 * held in memory. It covers four behaviours: the file size picks a fully decoded source or a
 * streamed one, bad input fails with set codes, unloading ends any voice a SoundManager plays from
 * the source, and database metadata reaches the loaded resource. The fixture replaces the metadata
 * factory registered under kind 9 with the real sound factories, so SoundResource entries get
 * sound metadata. wavOfSize builds WAVs of an exact byte size so the size boundary can be hit to
 * the byte.
 */
#include "engine/app/sound/SoundManager.h"
#include "engine/resources/SoundResource.h"
#include "engine/resources/tests/ResourceFixture.h"
#include "platform/audio/CaptureBackend.h"
#include "platform/audio/DecodedSound.h"
#include "platform/audio/StreamedSound.h"
#include "platform/audio/tests/WavWriter.h"

#include <memory>

namespace dwen {
namespace {

using platform::audio::testing::BuildWav;
using platform::audio::testing::Samples16;
using platform::audio::testing::WavSpec;

// The resource fixture with the real sound factories in place of its test metadata.
class SoundResources : public testing::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        // Both calls must return 0; kind 9 is also the value the loaded sound's metadata reports
        // in MetadataFromTheDatabase.
        ASSERT_EQ(g_resourceMetaDataFactoryRegistry->unregisterFactory(9u), 0u);
        ASSERT_EQ(registerSoundResourceFactories(), 0u);
    }
    // Copies the bytes into a string for the fixture's write, which returns the path it wrote.
    std::string writeBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        return write(name, std::string(bytes.begin(), bytes.end()));
    }
};

// A 16-bit mono WAV of exactly `size` bytes: up to 4,800 frames and a padding chunk.
std::vector<std::uint8_t> wavOfSize(std::size_t size) {
    WavSpec spec;
    // (size - 60) / 2 frames keeps small files within their size: 1000 bytes gives 470 frames, and
    // any size from 9,660 bytes up gets the full 4,800.
    spec.data = Samples16(std::vector<std::int16_t>(std::min<std::size_t>(4800, (size - 60) / 2), 1000));
    // The + 8 leaves room for the padding chunk's own header, so size - bare is what its body may
    // hold.
    const std::size_t bare = BuildWav(spec).size() + 8;
    // Masked to even: for 262145 the body falls one byte short of filling the file, and the resize
    // below adds that byte.
    spec.padding = static_cast<std::uint32_t>((size - bare) & ~std::size_t{1});
    std::vector<std::uint8_t> bytes = BuildWav(spec);
    bytes.resize(size, 0); // an odd size gets one stray byte after the last chunk
    return bytes;
}

TEST_F(SoundResources, FileSizeDecidesBetweenDecodedAndStreamed) {
    struct Case {
        std::size_t size;
        bool streamed;
    };
    // 262144 bytes still decodes and one byte more streams, so the switch lies exactly above
    // 262144; 100000 and 400000 check each side away from the edge.
    for (const Case c : {Case{262144, false}, Case{262145, true}, Case{100000, false}, Case{400000, true}}) {
        SCOPED_TRACE(c.size);
        const std::vector<std::uint8_t> bytes = wavOfSize(c.size);
        ASSERT_EQ(bytes.size(), c.size);
        const std::string path = writeBytes("sound.wav", bytes);
        SoundResource resource;
        ASSERT_EQ(resource.loadFromFile(path.c_str()), 0u);
        EXPECT_TRUE(resource.isLoaded());
        ASSERT_NE(resource.source(), nullptr);
        // Exactly one of the two casts must succeed, and both kinds must report the same 4,800
        // samples.
        EXPECT_EQ(dynamic_cast<platform::audio::StreamedSound*>(resource.source()) != nullptr, c.streamed);
        EXPECT_EQ(dynamic_cast<platform::audio::DecodedSound*>(resource.source()) != nullptr, !c.streamed);
        EXPECT_EQ(resource.source()->sampleCount(), 4800u);
    }
}

TEST_F(SoundResources, FailuresAndTheirCodes) {
    SoundResource resource;
    const std::uint8_t byte = 0;
    EXPECT_EQ(resource.loadFromMemory(nullptr, 0), kResultSoundNotLoadable);
    EXPECT_EQ(resource.loadFromMemory(&byte, 0), kResultSoundNotLoadable);
    // A RIFF/WAVE header with no chunks after it is rejected the same way as empty input.
    EXPECT_EQ(resource.loadFromMemory("RIFF....WAVE", 12), kResultSoundNotLoadable);
    EXPECT_EQ(resource.source(), nullptr);
    EXPECT_FALSE(resource.isLoaded());
    std::vector<std::uint8_t> zeroChannels = wavOfSize(1000);
    // Offset 22 holds the channel count in the standard WAV header; at 1000 bytes this file takes
    // the decoded path.
    zeroChannels[22] = 0;
    EXPECT_EQ(resource.loadFromFile(writeBytes("mono0.wav", zeroChannels).c_str()), kResultSoundNotLoadable);
    std::vector<std::uint8_t> bigBad = wavOfSize(300000);
    // At 300000 bytes this file takes the streamed path, so both paths report a bad format with
    // the same code.
    bigBad[34] = 24; // bits per sample
    EXPECT_EQ(resource.loadFromFile(writeBytes("big.wav", bigBad).c_str()), kResultSoundNotLoadable);
    // A file that cannot be opened fails with a different code, and none of the failures above
    // left a source behind.
    const zund::Result missing = resource.loadFromFile((directory_ + "/none.wav").c_str());
    EXPECT_TRUE(zund::IsFailure(missing));
    EXPECT_NE(missing, kResultSoundNotLoadable);
    EXPECT_EQ(resource.source(), nullptr);
}

TEST_F(SoundResources, LengthAndUnloadStopsItsVoices) {
    WavSpec spec;
    spec.sampleRate = 22050;
    // data holds bytes: 88200 bytes of 16-bit mono are 44100 frames, which last 2.0 seconds at
    // 22050 Hz.
    spec.data.assign(44100 * 2, 0);
    const std::vector<std::uint8_t> bytes = BuildWav(spec);
    SoundResource resource;
    ASSERT_EQ(resource.loadFromMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size())), 0u);
    EXPECT_DOUBLE_EQ(resource.source()->length(), 2.0);

    SoundManager manager;
    ASSERT_EQ(manager.init(std::make_unique<platform::audio::CaptureBackend>(), 48000, 2048), platform::audio::kKitOk);
    SoundInstance* instance = manager.createInstance(resource.source(), {});
    ASSERT_EQ(instance->play(), 0u);
    const platform::audio::Handle handle = instance->voiceHandle;
    EXPECT_TRUE(manager.isValidVoiceHandle(handle));
    // Unloading stops the voice playing this source, so the handle goes invalid, but the instance
    // still has to be released.
    resource.unload();
    EXPECT_EQ(resource.source(), nullptr);
    EXPECT_FALSE(resource.isLoaded());
    EXPECT_FALSE(manager.isValidVoiceHandle(handle));
    manager.releaseInstance(instance);
}

TEST_F(SoundResources, MetadataFromTheDatabase) {
    writeBytes("beep.wav", wavOfSize(12000));
    const auto database = [&](const char* meta) {
        return std::string(R"({"resources": [{"id": "beep", "type": "SoundResource", "path": ")") + "beep.wav" +
               R"(", "groupId": "g", "meta": )" + meta +
               R"(}], "resourceGroups": [{"id": "g", "resourceCount": 1, "minRefCount": 0}]})";
    };
    // A meta block without stream fails with 0x8064000d, and one with a non-boolean stream fails
    // with 0x8064000e; the failed database adds no entries.
    EXPECT_EQ(loadDatabase(database("{}")), 0x8064000du);
    EXPECT_EQ(manager().entries().size(), 0u);
    EXPECT_EQ(loadDatabase(database(R"({"stream": 1})")), 0x8064000eu);

    ASSERT_EQ(loadDatabase(database(R"({"stream": true})")), 0u);
    ResourceHandle<Resource> handle(id("beep"));
    ASSERT_EQ(manager().requestResource(id("beep"), &handle), 0u);
    ResourceEntry* beep = entry("beep");
    ASSERT_TRUE(pumpUntil([&] { return beep->state == ResourceState::Ready; }));
    ASSERT_EQ(manager().resolveResourceHandle(&handle), 0u);
    auto* sound = static_cast<SoundResource*>(handle.get());
    EXPECT_TRUE(sound->isLoaded());
    EXPECT_TRUE(sound->metadata().stream);
    EXPECT_EQ(sound->metadata().kind, 9u);
    EXPECT_EQ(sound->source()->sampleCount(), 4800u);
    // The entry's path is the database path joined under the fixture's directory.
    EXPECT_EQ(beep->content.path, (directory_ + "/beep.wav").c_str());
    handle.reset();
}

} // namespace
} // namespace dwen
