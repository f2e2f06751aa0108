#pragma once
// The console-core fixture (emulator/cpu/tests/TestSystem.h) with the accelerator set up as the
// emulator builds it, and accelerator cartridges mapped from generated images.

#include <vector>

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

}  // namespace KMRD::test
