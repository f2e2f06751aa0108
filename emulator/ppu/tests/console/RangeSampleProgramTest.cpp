// range_sample.s: at the end of a frame the picture unit's range sample holds the line from which
// the frame's last range was drawn by line-range renderer 4 or 5: the line of the last mid-frame
// change, or 0 when the whole frame was drawn at its end.
#include <gtest/gtest.h>

#include "emulator/cpu/testing/TestLoader.h"

namespace KMRD::test {
namespace {

using testing::loadSettingsFor;
using testing::TestConsole;

TEST(ConsolePrograms, RangeSampleIsTheFirstLineOfTheLastRange) {
    struct Row {
        const char* what;
        uint8_t subScreen;    // $7E:0010
        uint8_t scrollAt54;   // $7E:0011
        int renderer;
        int sample;
    };
    const Row rows[] = {
        {"renderer 4, BG1 scroll rewritten at line 54", 0, 1, 4, 54},
        {"renderer 5, BG1 scroll rewritten at line 54", 1, 1, 5, 54},
        {"renderer 5, no mid-frame write", 1, 0, 5, 0},
        {"renderer 4, no mid-frame write", 0, 0, 4, 0},
    };
    TestConsole console;
    ASSERT_TRUE(console.loadFile(PROGRAM_RANGE_SAMPLE_BIN, loadSettingsFor({.titleNumber = 4000}))) << console.error();
    System& sys = console.system();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        sys.workRam[0x10] = row.subScreen;
        sys.workRam[0x11] = row.scrollAt54;
        // The NMI applies the choice; the frame after it is drawn so.
        for (int frame = 0; frame < 3; ++frame) sys.runFrame();
        EXPECT_EQ(sys.ppu.nRenderLinesId, row.renderer);
        EXPECT_EQ(sys.ppu.rangeSample, row.sample);
    }
}

} // namespace
} // namespace KMRD::test
