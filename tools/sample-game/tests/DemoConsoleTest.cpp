// The demo cartridges' raw ROMs on the test console (the units without the emulator object): the
// same pictures as through the emulator object, and sound from the uploaded program.
#include <gtest/gtest.h>

#include <cstdlib>

#include "emulator/apu/AudioUnit.h"
#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/ppu/testing/PictureCheck.h"
#include "tools/sample-game/tests/DemoGolden.h"

namespace demo_test {
namespace {

using KMRD::testing::loadSettingsFor;
using KMRD::testing::TestConsole;

// One row of the table: the ROM path, the title number handed to loadSettingsFor, the golden hash
// from DemoGolden.h and the base name of the PNG written for inspection.
struct Cartridge {
    const char* rom;
    uint16_t title;
    uint64_t golden;
    const char* picture;
};

TEST(DemoConsole, SamePicturesAndSound) {
    const Cartridge cartridges[] = {{DEMO_MODE1_ROM, 4000, kMode1Golden, "demo_console_mode1"},
                                    {DEMO_MODE7_ROM, 4001, kMode7Golden, "demo_console_mode7"}};
    for (const Cartridge& cartridge : cartridges) {
        SCOPED_TRACE(cartridge.rom);
        // A fresh console per cartridge, so nothing from the first run carries into the second.
        TestConsole console;
        ASSERT_TRUE(console.loadFile(cartridge.rom, loadSettingsFor({.titleNumber = cartridge.title}))) << console.error();
        KMRD::System& sys = console.system();
        int peak = 0;
        for (int frame = 0; frame < kGoldenFrames; ++frame) {
            sys.runFrame();
            KMRD::SoundDSP& dsp = sys.audio.dsp;
            // Drains the DSP's ring every frame from the read index up to the write index,
            // wrapping with kRingMask, and keeps the largest absolute sample; storing the read
            // index back marks those samples consumed, so the next frame starts after them.
            uint32_t read = dsp.loadRingRead();
            for (; read != dsp.loadRingWrite(); read = (read + 1) & KMRD::SoundDSP::kRingMask)
                peak = std::max(peak, std::abs(int(dsp.ring[read])));
            dsp.storeRingRead(uint16_t(read));
        }
        // Over the 240 frames some sample must exceed 2000 in magnitude, which shows that the
        // uploaded sound program actually played.
        EXPECT_GT(peak, 2000);
        const KMRD::test::Picture picture = KMRD::test::exportPicture(sys, 1);
        const std::string png = KMRD::test::writePicturePng(picture, cartridge.picture);
        const uint64_t hash = KMRD::test::pictureHash(picture);
        // On a mismatch the actual hash is printed in hex next to the PNG's path, so the changed
        // picture can be looked at before the golden value is replaced.
        EXPECT_EQ(hash, cartridge.golden) << "actual hash 0x" << std::hex << hash << " (picture in " << png << ")";
    }
}

}  // namespace
}  // namespace demo_test
