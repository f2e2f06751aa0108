#pragma once
// The console-core fixture (emulator/cpu/tests/TestSystem.h) with the accelerator set up as the
// emulator builds it, and accelerator cartridges mapped from generated images.

#include <vector>

#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/cpu/tests/TestSystem.h"

namespace KMRD::test {

class Kx1Test : public SystemTest {
protected:
    using Cpu = KX1_CPU65816<KX1Core>;

    void SetUp() override {
        SystemTest::SetUp();
        iram.assign(2048, 0);
        setUpAccelerator(*sys, cartridgeRam.data(), iram.data(), 4000);
    }

    // Maps a generated accelerator image of `romSize` bytes with BW-RAM of 1 KiB << `ramSizeByte`.
    void mapAccelerator(uint32_t romSize, uint8_t ramSizeByte) {
        System::s_load.acceleratorFitted = 1;
        HeaderFields header;
        header.map = 0x23;
        header.type = 0x35;
        header.ramSize = ramSizeByte;
        mapImage(20, romSize, header);
    }

    KX1& kx1() { return sys->kx1; }

    std::vector<uint8_t> iram;
};

// The test programs store $D5 here once their results are in work RAM.
inline constexpr uint32_t kProgramDoneMarker = 0x0FFF;
inline constexpr uint8_t kProgramDone = 0xD5;

// Loads a main-CPU test program on a chip-kind-6 image (title 4000) and runs frames until it marks
// itself done; the frame limit is a hang guard only.
inline ::testing::AssertionResult runAcceleratorProgram(testing::TestConsole& console, const char* path) {
    const LoadSettings settings = testing::loadSettingsFor({.titleNumber = 4000, .chipKind = 6});
    if (!console.loadFile(path, settings)) return ::testing::AssertionFailure() << console.error();
    System& s = console.system();
    for (int frame = 0; frame < 600 && s.workRam[kProgramDoneMarker] != kProgramDone; ++frame) s.runFrame();
    if (s.workRam[kProgramDoneMarker] != kProgramDone)
        return ::testing::AssertionFailure() << "the program did not finish";
    return ::testing::AssertionSuccess();
}

}  // namespace KMRD::test
