// Pictures for the rollback overlay that promise more than they hold: a few bytes declaring a 1.3 GB image
// chunk, and a small file declaring 20,000 x 20,000 pixels. Each is refused with a line naming it, the
// decoder never asks for more than a small bound, and a replay plays on without the overlay.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/tests/ProgramRunner.h"
#include "base/tests/TemporaryDirectory.h"
#include "emulator/video/overlay/RollbackOverlay.h"
#include "platform/stb/StbImageAllocation.h"

namespace {

namespace fs = std::filesystem;
using zund::testing::TemporaryDirectory;

const std::string kAtlasFixtures = VIDEO_TEST_FIXTURES "/atlas";
// Far above what an atlas of at most 4,096 x 4,096 pixels may need on top of the file; far below what the
// two files declare.
constexpr size_t kLargestDecoderRequest = 64u << 20;

void appendWord(std::vector<uint8_t>& bytes, uint32_t word) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(word >> shift));
}

// A chunk with `length` declared and `data` present (its CRC is not checked by the decoder: zeros).
void appendChunk(std::vector<uint8_t>& bytes, const char* type, uint32_t length, const std::vector<uint8_t>& data,
                 bool withCrc = true) {
    appendWord(bytes, length);
    bytes.insert(bytes.end(), type, type + 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    if (withCrc) appendWord(bytes, 0);
}

std::vector<uint8_t> pngHeader(uint32_t width, uint32_t height, uint8_t colourType) {
    std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    appendWord(header, width);
    appendWord(header, height);
    header.insert(header.end(), {8, colourType, 0, 0, 0});
    appendChunk(bytes, "IHDR", 13, header);
    return bytes;
}

struct BadPicture {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
};

std::vector<BadPicture> badPictures() {
    // 41 bytes: the signature, the header and the head of an image chunk that declares 1.3 GB.
    std::vector<uint8_t> chunkPastTheEnd = pngHeader(8, 4, 6);
    appendChunk(chunkPastTheEnd, "IDAT", 1'300'000'000u, {}, false);
    // Grey pixels, so that the decoder's own size check lets it through to its output buffer.
    std::vector<uint8_t> hugeSides = pngHeader(20000, 20000, 0);
    appendChunk(hugeSides, "IDAT", 10, {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01});
    appendChunk(hugeSides, "IEND", 0, {});
    return {{"IDAT of 1.3 GB in 41 bytes", chunkPastTheEnd, "a chunk reaches past the end of the file"},
            {"20,000 x 20,000 pixels", hugeSides, "a side is longer than 4096 pixels"}};
}

// A --rollback-ui folder: the fixture's frames with the bad picture.
std::string uiFolder(const TemporaryDirectory& directory, const BadPicture& picture) {
    const fs::path folder = directory.Path() / "ui";
    fs::create_directories(folder);
    fs::copy_file(kAtlasFixtures + "/ui.json", folder / "ui.json", fs::copy_options::overwrite_existing);
    std::ofstream(folder / "ui.png", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(picture.bytes.data()), std::streamsize(picture.bytes.size()));
    return folder.string();
}

TEST(OverlayBadPicture, RefusedWithinTheMemoryBound) {
    for (const BadPicture& picture : badPictures()) {
        SCOPED_TRACE(picture.name);
        TemporaryDirectory directory;
        const std::string folder = uiFolder(directory, picture);
        RollbackOverlayState state;
        platformStbResetLargestImageRequest();
        testing::internal::CaptureStdout();
        loadRollbackUi(state, folder.c_str(), AtlasTexture::CpuPixels);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_LT(platformStbLargestImageRequest(), kLargestDecoderRequest);
        EXPECT_NE(output.find(folder + "/ui.png' not loaded: " + picture.reason), std::string::npos) << output;
        EXPECT_EQ(state.uiAtlas.pixels, nullptr);
        EXPECT_TRUE(state.uiAtlas.frames.empty());
        // The controls still draw, as plain rectangles that reach no picture.
        state.replay = true;
        state.entryCount = 2;
        state.entryLengths[0] = state.entryLengths[1] = 60;
        SpriteList sprites;
        drawRollbackUi(sprites, state);
        EXPECT_FALSE(sprites.empty());
        for (const SpriteDraw& sprite : sprites) EXPECT_EQ(sprite.pixels, nullptr);
    }
}

// The program replays a rollback recording with each picture as its overlay: it plays to the end.
TEST(OverlayBadPicture, ReplayPlaysOnWithoutTheOverlay) {
    TemporaryDirectory directory;
    const fs::path recording = directory.Path() / "recording";
    fs::create_directories(recording);
    std::string log = "# Inputs version 2.2.0426.0 (Ravik L.ARM)\n";
    log.append(150, '_');
    std::ofstream(directory / "run.inputs", std::ios::binary) << log;
    const std::string program = fs::absolute(RAVIK_KMRD_PROGRAM).string();
    const std::string image = fs::absolute(LOADCHECK_IMAGE).string();
    const auto run = [&](std::vector<std::string> arguments) {
        zund::testing::ProgramRequest request;
        request.program = program;
        request.arguments = std::move(arguments);
        request.streams = zund::testing::OutputStreams::merged;
        return zund::testing::runProgram(request);
    };
    const zund::testing::ProgramResult recorded =
        run({"-rom", image, "-replay", directory / "run.inputs", "-rollback-mode", "1", "-rollback-snapshot-period",
             "60", "-rollback-output-dir", recording.string(), "-no-audio", "-no-cpurender"});
    ASSERT_EQ(recorded.exitStatus, 0) << recorded.standardOutput;
    for (const BadPicture& picture : badPictures()) {
        SCOPED_TRACE(picture.name);
        TemporaryDirectory uiDirectory;
        const std::string folder = uiFolder(uiDirectory, picture);
        const zund::testing::ProgramResult replayed =
            run({"-rom", image, "-rollback-mode", "2", "-rollback-input-dir", recording.string(), "-during-frames",
                 "100", "--rollback-ui", folder, "-no-audio", "-no-cpurender"});
        const std::string& output = replayed.standardOutput;
        EXPECT_FALSE(replayed.timedOut) << output;
        EXPECT_EQ(replayed.exitStatus, 0) << output;
        EXPECT_NE(output.find("ui.png' not loaded: " + std::string(picture.reason)), std::string::npos) << output;
    }
}

} // namespace
