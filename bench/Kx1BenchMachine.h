// The accelerator benchmarks' console: a 1 MiB accelerator cartridge with 256 KiB of BW-RAM, ROM
// bytes i * 31, BW-RAM bytes i * 7, mapped as the emulator maps it, with the window on block 3.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "emulator/cpu/System.h"

struct Kx1BenchMachine {
    std::unique_ptr<KMRD::System> sys = std::make_unique<KMRD::System>();
    std::vector<uint8_t> rom = std::vector<uint8_t>(1u << 20);
    std::vector<uint8_t> cartridgeRam = std::vector<uint8_t>(KMRD::System::kCartridgeRamCapacity);
    std::vector<uint8_t> iram = std::vector<uint8_t>(2048);

    Kx1BenchMachine() {
        using KMRD::System;
        System::s_load = KMRD::LoadSettings{};
        System::s_load.acceleratorFitted = 1;
        for (uint32_t i = 0; i < rom.size(); ++i) rom[i] = uint8_t(i * 31);
        for (uint32_t i = 0; i < cartridgeRam.size(); ++i) cartridgeRam[i] = uint8_t(i * 7);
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
        sys->kx1.setKx1WindowMap(0x03);
    }
};
