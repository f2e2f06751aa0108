// hdma_under_dma.s keeps HDMA channel 1 writing $2100 (lines 40-139 lit, the others in forced blank)
// and starts channels 0 and 1 together every frame, once at line 13 and once in the vertical blank.
// Channel 1's HDMA is enabled, so its general transfer moves nothing and the band stays where the
// table puts it; channel 0's 2 KiB still reach VRAM.
#include <gtest/gtest.h>

#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/ppu/testing/PictureCheck.h"

namespace KMRD::test {
namespace {

using testing::loadSettingsFor;
using testing::TestConsole;

constexpr uint64_t kHdmaUnderDmaHash = 0x8ec1eac064484b25ull;
constexpr uint32_t kBandLit = rgb(255, 0, 0), kBandBlank = rgb(0, 0, 0);

uint16_t hdmaUnderDmaWord(const System& sys, uint32_t at) { return uint16_t(sys.workRam[at] | sys.workRam[at + 1] << 8); }

TEST(ConsolePrograms, HdmaUnderGeneralDma) {
    TestConsole console;
    ASSERT_TRUE(console.loadFile(PROGRAM_HDMA_UNDER_DMA_BIN, loadSettingsFor({.titleNumber = 4000})))
        << console.error();
    System& sys = console.system();
    sys.runFrame();
    sys.runFrame();
    const uint16_t framesBefore = hdmaUnderDmaWord(sys, 0x1020);
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        sys.runFrame();
        const Picture picture = exportPicture(sys, 1);
        ASSERT_EQ(picture.height, 224);
        int wrongLines = 0;
        for (int y = 0; y < picture.height; ++y) {
            const uint32_t wanted = y >= 40 && y < 140 ? kBandLit : kBandBlank;
            for (int x = 0; x < picture.width; x += 37) {
                if (picture.at(x, y) != wanted) {
                    if (++wrongLines <= 5)
                        ADD_FAILURE() << "line " << y << " pixel " << x << ": " << std::hex << picture.at(x, y)
                                      << " instead of " << wanted;
                    break;
                }
            }
        }
        EXPECT_EQ(wrongLines, 0);
        // Hand-checked edges of the band: the table's 40 blank lines, then 100 lit ones.
        EXPECT_EQ(picture.at(0, 39), kBandBlank);
        EXPECT_EQ(picture.at(0, 40), kBandLit);
        EXPECT_EQ(picture.at(255, 139), kBandLit);
        EXPECT_EQ(picture.at(255, 140), kBandBlank);
        if (frame == 3) {
            const std::string png = writePicturePng(picture, "console_hdma_under_dma");
            EXPECT_FALSE(png.empty());
            const uint64_t hash = pictureHash(picture);
            EXPECT_EQ(hash, kHdmaUnderDmaHash) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
        }
    }
    // Both starts ran every frame: one during active display, one in the vertical blank.
    EXPECT_EQ(hdmaUnderDmaWord(sys, 0x1020), uint16_t(framesBefore + 4));
    EXPECT_GE(hdmaUnderDmaWord(sys, 0x1000), 13);
    EXPECT_LT(hdmaUnderDmaWord(sys, 0x1000), 40);
    EXPECT_GE(hdmaUnderDmaWord(sys, 0x1002), 225);

    // Channel 0's block at VRAM word $1000; channel 1 still points into its table, its count 0.
    for (int i = 0; i < 2048; ++i) ASSERT_EQ(sys.ppu.pVram[0x2000 + i], (i * 7 + 3) & 0xFF) << i;
    EXPECT_EQ(sys.read8CPU(0x4315), 0);
    EXPECT_EQ(sys.read8CPU(0x4316), 0);
}

}  // namespace
}  // namespace KMRD::test
