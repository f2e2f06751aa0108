// A console for DMA and HDMA tests: the palette program's image loaded (it ends in a loop), the
// event machine held off so charges can be read from the cycle counter, and helpers that program a
// channel through its registers.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>

#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/ppu/Dma.h"
#include "emulator/ppu/TitleSettings.h"

namespace KMRD::test {

struct ChannelSetup {
    uint8_t control;  // $43x0
    uint8_t bAddress; // $43x1
    uint8_t bank;
    uint16_t address;
    uint16_t count;   // $43x5/$43x6 (0 = 65,536)
};

inline std::unique_ptr<testing::TestConsole> loadDmaConsole(uint16_t title = 4000) {
    auto console = std::make_unique<testing::TestConsole>();
    const bool loaded = console->loadFile(PROGRAM_PALETTE_BIN, testing::loadSettingsFor({.titleNumber = title}));
    EXPECT_TRUE(loaded) << console->error();
    return console;
}

inline void programChannel(System& sys, int n, const ChannelSetup& c) {
    const uint16_t base = uint16_t(0x4300 + 16 * n);
    sys.write8CPU(base + 0, c.control);
    sys.write8CPU(base + 1, c.bAddress);
    sys.write8CPU(base + 2, uint8_t(c.address));
    sys.write8CPU(base + 3, uint8_t(c.address >> 8));
    sys.write8CPU(base + 4, c.bank);
    sys.write8CPU(base + 5, uint8_t(c.count));
    sys.write8CPU(base + 6, uint8_t(c.count >> 8));
}

// No line event falls due while it lives, so a transfer's charge is the cycle counter's change.
struct EventsHeld {
    System& sys;
    int32_t target;
    explicit EventsHeld(System& s) : sys(s), target(s.eventTarget) {
        sys.cycles = 0;
        sys.eventTarget = INT32_MAX;
    }
    ~EventsHeld() { sys.eventTarget = target; }
};

}  // namespace KMRD::test
