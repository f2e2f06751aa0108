// A console with a 1 MiB accelerator cartridge and 256 KiB of BW-RAM, mapped as the loader maps it,
// for the accelerator's benchmarks. `fill` writes the ROM image before the header goes in (at ROM
// $7FB0) and the map is built.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "emulator/cpu/System.h"

struct AcceleratorMachine {
    std::unique_ptr<KMRD::System> sys = std::make_unique<KMRD::System>();
    std::vector<uint8_t> rom = std::vector<uint8_t>(1u << 20);
    std::vector<uint8_t> cartridgeRam = std::vector<uint8_t>(KMRD::System::kCartridgeRamCapacity);
    std::vector<uint8_t> iram = std::vector<uint8_t>(2048);

    template <class Fill>
    explicit AcceleratorMachine(Fill fill) {
        using KMRD::System;
        System::s_load = KMRD::LoadSettings{};
        System::s_load.acceleratorFitted = 1;
        KMRD::CPU::internalCycle = 0x800;  // the main CPU's internal operation with the accelerator fitted
        fill(rom, cartridgeRam);
        uint8_t* header = rom.data() + 0x7FB0;
        header[0x25] = 0x23;  // map byte
        header[0x26] = 0x35;  // type
        header[0x27] = 0x0A;  // ROM size
        header[0x28] = 0x08;  // 256 KiB of BW-RAM
        header[0x29] = 0x01;  // region
        sys->workRamPointer = sys->workRam;
        sys->cartridgeRam = cartridgeRam.data();
        KMRD::setUpAccelerator(*sys, cartridgeRam.data(), iram.data(), 4000);
        System::clearMemoryMap(sys->pages);
        sys->mapWorkRam();
        if (!sys->parseCartridgeHeader(rom.data(), uint32_t(rom.size()))) std::abort();
    }
};

// ROM bytes i * 31, BW-RAM bytes i * 7, the window showing block 3 as bytes.
struct PatternedAcceleratorMachine : AcceleratorMachine {
    PatternedAcceleratorMachine()
        : AcceleratorMachine([](std::vector<uint8_t>& rom, std::vector<uint8_t>& cartridgeRam) {
              for (uint32_t i = 0; i < rom.size(); ++i) rom[i] = uint8_t(i * 31);
              for (uint32_t i = 0; i < cartridgeRam.size(); ++i) cartridgeRam[i] = uint8_t(i * 7);
          }) {
        sys->kx1.setKx1WindowMap(0x03);
    }
};
