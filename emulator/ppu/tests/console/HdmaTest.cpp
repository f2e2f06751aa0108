// HDMA on the real console: table entries, line counts, indirect entries and their costs, the
// channel aimed at VRAM, and tables that run off the end of their memory. The channels write the
// work-RAM port, so every byte moved lands in work RAM in order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "emulator/ppu/tests/console/DmaTestSupport.h"

namespace KMRD::test {
namespace {

constexpr uint32_t kPortStart = 0x1C000;

struct HdmaRun {
    int activeAtStart = 0;
    int linesActive = 0;      // lines stepped before the channel ended (or the limit)
    std::vector<uint8_t> written;
    int32_t fetchCharge = 0;  // the frame-start fetch
};

// Frame start as the event machine does it, then up to `lines` line steps of channel 0.
HdmaRun runChannel(System& sys, int lines) {
    HdmaRun run;
    sys.workRamPortAddress = kPortStart;
    System::DmaChannel& ch = sys.dmaChannels[0];
    ch.source = nullptr;
    ch.transferPending = 0;
    ch.repeat = 0;
    ch.lineCounter = 0;
    ch.tableAddress = ch.aAddress;
    EventsHeld held(sys);
    run.activeAtStart = sys.fetchHDMAEntry(ch);
    run.fetchCharge = sys.cycles;
    if (run.activeAtStart) {
        while (run.linesActive < lines) {
            ++run.linesActive;
            if (!sys.doHDMA_(0)) break;
        }
    }
    const uint32_t moved = (sys.workRamPortAddress - kPortStart) & 0x1FFFF;
    run.written.assign(sys.workRam + kPortStart, sys.workRam + kPortStart + moved);
    return run;
}

struct HdmaCase {
    const char* name;
    uint8_t control;
    std::vector<uint8_t> table;  // at $7E:2000
    int lines;
    int activeAtStart;
    int linesActive;
    std::vector<uint8_t> written;
    int32_t fetchCharge;
};

TEST(Hdma, Cases) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    const std::vector<HdmaCase> cases = {
        {"0x00 ends the channel at frame start", 0x00, {0x00, 0x11}, 10, 0, 0, {}, 2048},
        {"0x05 transfers once over five lines", 0x00, {0x05, 0x11, 0x00}, 10, 1, 5, {0x11}, 2048},
        {"0x85 transfers on all five lines", 0x00, {0x85, 1, 2, 3, 4, 5, 0x00}, 10, 1, 5, {1, 2, 3, 4, 5}, 2048},
        {"0x80 gives 128 lines, one transfer", 0x00, {0x80, 0x42, 0x00}, 200, 1, 128, {0x42}, 2048},
        {"two entries follow each other", 0x00, {0x02, 0x21, 0x81, 0x22, 0x00}, 10, 1, 3, {0x21, 0x22}, 2048},
        {"pattern 2 moves pairs to one register", 0x02, {0x82, 1, 2, 3, 4, 0x00}, 10, 1, 2, {1, 2, 3, 4}, 2048},
        {"indirect entry costs 8,192 more", 0x40, {0x82, 0x00, 0x30, 0x00}, 10, 1, 2, {0xB0, 0xB1}, 2048 + 8192},
    };
    for (uint32_t i = 0; i < 16; ++i) sys.workRam[0x3000 + i] = uint8_t(0xB0 + i);
    for (const HdmaCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::memcpy(sys.workRam + 0x2000, c.table.data(), c.table.size());
        programChannel(sys, 0, {c.control, 0x80, 0x7E, 0x2000, 0});
        sys.write8CPU(0x4307, 0x7E);
        const HdmaRun run = runChannel(sys, c.lines);
        EXPECT_EQ(run.activeAtStart, c.activeAtStart);
        EXPECT_EQ(run.linesActive, c.linesActive);
        EXPECT_EQ(run.written, c.written);
        EXPECT_EQ(run.fetchCharge, c.fetchCharge);
    }
}

TEST(Hdma, IndirectAddressReadsBackThroughTheCount) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    const uint8_t table[] = {0x01, 0x34, 0x12, 0x00};
    std::memcpy(sys.workRam + 0x2000, table, sizeof table);
    programChannel(sys, 0, {0x40, 0x80, 0x7E, 0x2000, 0});
    sys.write8CPU(0x4307, 0x7E);
    runChannel(sys, 0);
    EXPECT_EQ(sys.read8CPU(0x4305), 0x34);
    EXPECT_EQ(sys.read8CPU(0x4306), 0x12);
}

// One line's charge: the unit's bytes plus 2048 for the line.
TEST(Hdma, LineCost) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    const uint8_t table[] = {0x85, 1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
    std::memcpy(sys.workRam + 0x2000, table, sizeof table);
    programChannel(sys, 0, {0x03, 0x40, 0x7E, 0x2000, 0});  // $2140/$2141: the sound ports
    runChannel(sys, 0);
    EventsHeld held(sys);
    EXPECT_EQ(sys.doHDMA_(0), 1);
    EXPECT_EQ(sys.cycles, 4 * 2048 + 2048);
}

TEST(Hdma, ChannelAimedAtVramNeverWritesIt) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    const uint8_t table[] = {0x81, 0x55, 0x66, 0x00};
    std::memcpy(sys.workRam + 0x2000, table, sizeof table);
    std::vector<uint8_t> before(sys.ppu.pVram, sys.ppu.pVram + KPPU::kVramSize);
    programChannel(sys, 0, {0x01, 0x18, 0x7E, 0x2000, 0});
    const HdmaRun run = runChannel(sys, 4);
    EXPECT_EQ(run.activeAtStart, 0);
    EXPECT_EQ(std::memcmp(before.data(), sys.ppu.pVram, KPPU::kVramSize), 0);
}

TEST(Hdma, EndOn0x80Title) {
    auto console = loadDmaConsole(4248);
    System& sys = console->system();
    ASSERT_EQ(bDmaEndOn0x80, 1u);
    const uint8_t table[] = {0x80, 0x42, 0x00};
    std::memcpy(sys.workRam + 0x2000, table, sizeof table);
    programChannel(sys, 0, {0x00, 0x80, 0x7E, 0x2000, 0});
    EXPECT_EQ(runChannel(sys, 4).activeAtStart, 0);
}

// Through the event machine: a table that ends at frame start and one that ends after 16 lines
// go to the done mask; one that outlives the visible lines does not.
TEST(Hdma, FrameMasks) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    sys.workRam[0x2000] = 0x00;
    const uint8_t short16[] = {0x10, 0x01, 0x00};
    const uint8_t live[] = {0x7F, 0x01, 0x7F, 0x02, 0x00};
    std::memcpy(sys.workRam + 0x2100, short16, sizeof short16);
    std::memcpy(sys.workRam + 0x2200, live, sizeof live);
    programChannel(sys, 0, {0x00, 0x80, 0x7E, 0x2000, 0});
    programChannel(sys, 1, {0x00, 0x80, 0x7E, 0x2100, 0});
    programChannel(sys, 2, {0x00, 0x80, 0x7E, 0x2200, 0});
    sys.write8CPU(0x420C, 0x07);
    sys.workRamPortAddress = kPortStart;
    sys.runFrame();
    sys.workRamPortAddress = kPortStart;
    sys.runFrame();
    EXPECT_EQ(sys.hdmaDoneMask, 0x03);
    EXPECT_EQ(sys.hdmaEnable, 0x07);
    // Per frame: channel 1's byte once, channel 2's two bytes; in line order.
    EXPECT_EQ(sys.workRam[kPortStart], 0x01);
    EXPECT_EQ(sys.workRam[kPortStart + 1], 0x01);
    EXPECT_EQ(sys.workRam[kPortStart + 2], 0x02);
}

// Repeated data that runs past $7F:FFFF wraps to $7F:0000: the pointer is resolved again at the
// boundary instead of reading past the end of work RAM.
TEST(HdmaBadInput, TableRunsOffTheEndOfWorkRam) {
    auto console = loadDmaConsole();
    System& sys = console->system();
    const uint8_t table[] = {0x88, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6};
    std::memcpy(sys.workRam + 0x1FFF8, table, sizeof table);
    sys.workRam[0x10000] = 0x0A;
    sys.workRam[0x10001] = 0x00;  // the next entry: end
    programChannel(sys, 0, {0x00, 0x80, 0x7F, 0xFFF8, 0});
    const HdmaRun run = runChannel(sys, 10);
    EXPECT_EQ(run.written, (std::vector<uint8_t>{0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0x0A}));
    EXPECT_EQ(run.linesActive, 8);
}

// A source with no host memory ends the channel; titles 4268-4270 read bank $00 at $8000 instead.
TEST(HdmaBadInput, NullSourceEndsOrFallsBack) {
    for (const uint16_t title : {uint16_t(4000), uint16_t(4269)}) {
        SCOPED_TRACE(title);
        auto console = loadDmaConsole(title);
        System& sys = console->system();
        const uint8_t table[] = {0x81, 0x00, 0x40, 0x00};  // one line of indirect data at $00:4000
        std::memcpy(sys.workRam + 0x2000, table, sizeof table);
        programChannel(sys, 0, {0x40, 0x80, 0x7E, 0x2000, 0});
        sys.write8CPU(0x4307, 0x00);  // $00:4000 is the CPU I/O page: no host memory
        const HdmaRun run = runChannel(sys, 1);
        if (title == 4000) {
            EXPECT_TRUE(run.written.empty());
        } else {
            ASSERT_EQ(run.written.size(), 1u);
            EXPECT_EQ(run.written[0], sys.romImage[0]);
        }
    }
}

}  // namespace
}  // namespace KMRD::test
