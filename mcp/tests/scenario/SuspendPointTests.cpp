// Suspend points through the real launcher and emulator: a game stopped by the reset key leaves its
// suspend point, and resume-game starts the next run from it.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "Scenario.h"
#include "emulator/shell/state/tests/SaveFileCounter.h"

namespace zund::tamsel::testing {
namespace {

std::vector<uint8_t> fileBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The test image's frame counter: the first four bytes of its battery RAM, little-endian. -1 when the
// file is missing or short.
int64_t batteryCounter(const std::string& file) {
    const std::vector<uint8_t> bytes = fileBytes(file);
    if (bytes.size() < 4) return -1;
    return int64_t(bytes[0]) | int64_t(bytes[1]) << 8 | int64_t(bytes[2]) << 16 | int64_t(bytes[3]) << 24;
}

using suspend_point = Scenario;

TEST_F(suspend_point, ResetKeyWritesItAndResumeGameCountsOnFromIt) {
    useRealEmulator(TALLY_IMAGE);
    useConsoleLaunch();
    // The console's waits, lengthened: the stopped emulator writes its files within the console's 2 s, but a
    // checked build on a busy machine may need several times that.
    timeScale = 5.0;
    const std::string title = "|title_id=AB-12|display_mode=pixel-perfect|sram_filename=" + path("saves/sram") +
                              "|save_time_filename=" + path("saves/time");
    menuScript("command=command = start-game" + title + "|save_suspendpoint_filename=" + path("saves/suspend") +
                   "|raw_options=-no-audio|;start;finish;exit=0",
               1);
    // The second menu waits until the test has read the first run's battery RAM.
    menuScript("cue=resume;command=command = resume-game" + title + "|load_time_filename=" + path("saves/time") +
                   "|load_suspendpoint_filename=" + path("saves/suspend") + "|save_suspendpoint_filename=" +
                   path("saves/suspend") + "|raw_options=-during-frames 60 -no-audio|;start;finish;exit=0",
               2);
    start();
    ASSERT_TRUE(waitForState(21, 1)) << visitedStates();
    // The reset key once the game has counted a frame: it has presented its first one.
    ASSERT_TRUE(waitForFirstPresent("ravik-kmrd"));
    pushKey(SDL_KEYDOWN, SDLK_VOLUMEUP);
    ASSERT_TRUE(waitForState(14, 2)) << visitedStates();
    // The menu is back once the game's exit transition has finished; the emulator writes its battery
    // file after that, as it ends.
    ASSERT_TRUE(waitForChildrenGone("ravik-kmrd"));
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 15 19 21 22 13 14");
    EXPECT_EQ(menuDataReturnCode(), "0");
    const uint32_t suspended = shell_test::counterIn(fileBytes(path("saves/suspend")));
    ASSERT_NE(suspended, 0xFFFFFFFFu) << "no suspend point with the game's battery RAM";
    ASSERT_GT(suspended, 0u) << "the game was stopped before it counted a frame";

    cue("resume");
    ASSERT_TRUE(waitForState(14, 3)) << visitedStates();
    ASSERT_TRUE(waitForChildrenGone("ravik-kmrd"));
    EXPECT_EQ(visitedStates(), "2 8 9 13 14 15 19 21 22 13 14 15 18 21 13 14");
    EXPECT_EQ(menuDataReturnCode(), "0");
    // A resumed machine runs one frame of its own before the 60 counted ones; a power-on start clears
    // the counter and ends at 61.
    EXPECT_EQ(batteryCounter(path("saves/sram")), int64_t(suspended) + 61);
    EXPECT_TRUE(zombieChildren().empty());
}

} // namespace
} // namespace zund::tamsel::testing
