// Start-up step 5: the image read, its checks and its MD5.
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/Startup.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace shell_test {
namespace {

// Small images are placed in a buffer of this size; a larger image gets a buffer of exactly its
// own size.
constexpr uint32_t kEightMiB = 8 * 1024 * 1024;

class RomImage : public ::testing::Test {
protected:
    // readRomImage leaves its result in g_settings, so it is reset after each test to keep one
    // test's buffer out of the next.
    void TearDown() override { resetStartupDefaults(); }
    // Returns readRomImage's status; when asked, it also hands back whatever was printed to stdout
    // during the read.
    int32_t read(const std::string& path, std::string* output = nullptr) {
        testing::internal::CaptureStdout();
        const int32_t status = readRomImage(path);
        const std::string text = testing::internal::GetCapturedStdout();
        if (output) *output = text;
        return status;
    }
    TemporaryDirectory directory;
};

TEST_F(RomImage, SmallImageInAnEightMiBBuffer) {
    writeBytes(directory / "a.vxrom", {0x00, 0x01, 0x02});
    ASSERT_EQ(read(directory / "a.vxrom"), 0);
    const RomImageBuffer& image = g_settings.romImage;
    ASSERT_NE(image.data, nullptr);
    EXPECT_EQ(image.size, kEightMiB);
    EXPECT_EQ(g_settings.romFileSize, 3);
    EXPECT_EQ(image.data[2], 0x02);
    size_t nonZero = 0;
    // Every byte past the three read from the file must be zero across the whole 8 MiB buffer.
    for (uint32_t i = 3; i < image.size; ++i) nonZero += image.data[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    EXPECT_STREQ(g_settings.romMd5Hex, "b95f67f61ebb03619622d798f45fc2d3");  // MD5 of 00 01 02
}

TEST_F(RomImage, LargerImageKeepsItsSize) {
    std::vector<uint8_t> bytes(kEightMiB + 5, 0xAB);
    bytes[0] = 0x00;
    bytes[1] = 0x01;
    writeBytes(directory / "big.vxrom", bytes);
    ASSERT_EQ(read(directory / "big.vxrom"), 0);
    EXPECT_EQ(g_settings.romImage.size, kEightMiB + 5);
    EXPECT_EQ(g_settings.romImage.data[kEightMiB + 4], 0xAB);
}

TEST_F(RomImage, RefusedFiles) {
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;  // empty name: no file is written
        int32_t status;
        std::string message;
    };
    const std::string missing = directory / "missing.vxrom";
    const Row rows[] = {
        {"wrong.vxrom", {0x00, 0x02}, 15, "Bad .vxrom format !\n"},
        {"one.vxrom", {0x00}, 15, "Bad .vxrom format !\n"},
        {"empty.vxrom", {}, 15, "Bad .vxrom format !\n"},
        {"missing.vxrom", {}, -15, "Couldn't load ROM " + missing + "\n"},
    };
    for (const Row& row : rows) {
        const std::string path = directory / row.name;
        // The missing row is never written, so it gives -15, the status for a file that cannot be
        // read; the format refusals give +15 instead.
        if (std::string(row.name) != "missing.vxrom") writeBytes(path, row.bytes);
        std::string output;
        EXPECT_EQ(read(path, &output), row.status) << row.name;
        EXPECT_EQ(output, row.message) << row.name;
    }
    std::string output;
    // A directory is refused the same way as a missing file.
    EXPECT_EQ(read(directory.Path().string(), &output), -15);  // a directory
}

TEST_F(RomImage, ReleaseCallsTheCallback) {
    static uint8_t storage[4];
    static int calls = 0;
    // The callback counts one call only if it gets back the very storage and size the buffer held;
    // afterwards the buffer must be cleared.
    RomImageBuffer buffer{storage, 4, [](uint8_t* data, uint32_t size) { calls += data == storage && size == 4; }};
    releaseRomImage(buffer);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.size, 0u);
    EXPECT_EQ(buffer.release, nullptr);
}

} // namespace
} // namespace shell_test
