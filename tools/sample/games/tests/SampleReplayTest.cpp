// The sample's first game start without the supervisor: ravik-kmrd replays the build's input log on
// demo-mode1 and ends with it through the quit steps. The last frame is checked by golden hash and by
// pixels worked out from the cartridge's rules and the log's inputs; a second run on the files of the
// first carries the battery RAM and the play time over.
#include <gtest/gtest.h>

#include "emulator/shell/tests/ShellTestSupport.h"
#include "tools/sample/games/tests/ReplayPicture.h"

namespace {

constexpr uint32_t kBatteryRamSize = 2048;
constexpr size_t kDigestSize = 20;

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

    const demo_test::Picture picture = sample_test::loadPicture(directory / "shot.png");
    EXPECT_EQ(sample_test::replayPictureFaults(picture), "");
    const uint64_t hash = demo_test::pictureHash(picture);

    const std::string playTime = shell_test::readText(directory / "A.time");
    ASSERT_FALSE(playTime.empty());
    const int firstPowerOns = powerOns(directory / "A.srm");
    ASSERT_GE(firstPowerOns, 0) << "no battery file of the cartridge's 2 KiB";

    // The next start restores the battery RAM (one power-on more) and adds to the play time.
    const shell_test::ProgramRun second = replay(directory, true);
    ASSERT_EQ(second.exitStatus, 0) << second.output;
    EXPECT_EQ(powerOns(directory / "A.srm"), (firstPowerOns + 1) & 0xFFFF);
    EXPECT_GE(std::stoi(shell_test::readText(directory / "A.time")), std::stoi(playTime) + 1);
    EXPECT_EQ(demo_test::pictureHash(sample_test::loadPicture(directory / "shot.png")), hash) << "the replay is not repeatable";
}

} // namespace
