// The sample's first game start without the supervisor: ravik-kmrd replays the build's input log on
// demo-mode1 and ends with it through the quit steps. The last frame is checked by golden hash and by
// pixels worked out from the cartridge's rules and the log's inputs; a second run on the files of the
// first carries the battery RAM and the play time over.
#include <gtest/gtest.h>

#include <cstring>

#include <stb_image.h>

#include "emulator/shell/tests/ShellTestSupport.h"
#include "tools/sample-game/DemoAssets.h"
#include "tools/sample-game/tests/DemoCheck.h"
#include "tools/sample/games/SampleInputs.h"

namespace {

// The screenshot of the replay's last frame (PNG looked at: the demo-mode1 scene with sprite 0 moved
// right and down, the colour maths stepped once to add-and-halve).
constexpr uint64_t kReplayGolden = 0x33c70aa9880286a8ull;
constexpr uint32_t kBatteryRamSize = 2048;
constexpr size_t kDigestSize = 20;

demo_test::Picture loadPicture(const std::string& path) {
    demo_test::Picture picture;
    int channels = 0;
    uint8_t* pixels = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4);
    if (pixels == nullptr) return picture;
    picture.pixels.resize(size_t(picture.width) * size_t(picture.height));
    std::memcpy(picture.pixels.data(), pixels, picture.pixels.size() * 4);
    stbi_image_free(pixels);
    return picture;
}

// The first word of the battery RAM: the cartridge's power-on count.
int powerOns(const std::string& batteryFile) {
    const std::string bytes = shell_test::readText(batteryFile);
    if (bytes.size() != kBatteryRamSize + kDigestSize) return -1;
    return uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8;
}

shell_test::ProgramRun replay(const shell_test::TemporaryDirectory& directory, bool loadTime) {
    std::vector<std::string> words = {"-rom", DEMO_MODE1_IMAGE, "-replay", SAMPLE_INPUTS, "--sram-file",
                                      directory / "A.srm", "--save-time-path", directory / "A.time",
                                      "--save-screenshot-on-quit", directory / "shot.png", "-no-audio",
                                      "-no-cpurender"};
    if (loadTime) words.insert(words.end(), {"--load-time-path", directory / "A.time"});
    return shell_test::runProgram(words);
}

TEST(SampleReplay, LastFrameBatteryAndPlayTime) {
    shell_test::TemporaryDirectory directory;
    const shell_test::ProgramRun first = replay(directory, false);
    ASSERT_EQ(first.exitStatus, 0) << first.output;

    const demo_test::Picture picture = loadPicture(directory / "shot.png");
    ASSERT_EQ(picture.width, 256);
    ASSERT_EQ(picture.height, 224);
    // Sprite 0 starts at (120, 100); Right moved it a pixel a frame, then Down: its fill lies under the
    // moved centre.
    const int x = 120 + sample_inputs::kRightFrames, y = 100 + sample_inputs::kDownFrames;
    EXPECT_EQ(picture.at(x + 8, y + 8), demo_test::exportedColour(demo::spriteColour(0, 1)));
    // The backdrop gradient below the layers is the same whatever the inputs: line 150 is red 13 -> 107,
    // green 13 -> 107, blue 18 -> 148.
    EXPECT_EQ(picture.at(2, 150), 0xFF946B6Bu);
    EXPECT_EQ(picture.at(250, 180), demo_test::exportedColour(demo::gradientColour(180)));
    const uint64_t hash = demo_test::pictureHash(picture);
    EXPECT_EQ(hash, kReplayGolden) << std::hex << "hash 0x" << hash;

    const std::string playTime = shell_test::readText(directory / "A.time");
    ASSERT_FALSE(playTime.empty());
    const int firstPowerOns = powerOns(directory / "A.srm");
    ASSERT_GE(firstPowerOns, 0) << "no battery file of the cartridge's 2 KiB";

    // The next start restores the battery RAM (one power-on more) and adds to the play time.
    const shell_test::ProgramRun second = replay(directory, true);
    ASSERT_EQ(second.exitStatus, 0) << second.output;
    EXPECT_EQ(powerOns(directory / "A.srm"), (firstPowerOns + 1) & 0xFFFF);
    EXPECT_GE(std::stoi(shell_test::readText(directory / "A.time")), std::stoi(playTime) + 1);
    EXPECT_EQ(demo_test::pictureHash(loadPicture(directory / "shot.png")), hash) << "the replay is not repeatable";
}

} // namespace
