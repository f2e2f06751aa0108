// The picture unit's page with its owner: ports, latches, counters and the per-title rows.
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/cpu/System.h"
#include "emulator/ppu/KPPU.h"
#include "emulator/ppu/TitleSettings.h"
#include "emulator/titles/TitleHookState.h"

namespace KMRD::test {
namespace {

// A System whose picture unit is powered on with 224 visible lines. Its renderer draws nothing and
// only marks the target lines as rendered, so rendering triggered by port writes does no drawing.
std::unique_ptr<System> console() {
    auto sys = std::make_unique<System>();
    KPPU::powerOn(sys->ppu, sys.get(), 224);
    sys->ppu.pRenderLines = [](KPPU& k) { k.nRenderedLine = k.nTargetLine; };
    return sys;
}

uint8_t rd(System& sys, uint32_t address) { return static_cast<uint8_t>(KPPU::readIO(sys.ppu, address)); }
void wr(System& sys, uint32_t address, uint32_t value) { KPPU::writeIO(sys.ppu, address, value); }

struct PortCase {
    std::string what;
    std::function<void(System&)> run;
};

TEST(IoPorts, PortCases) {
    const std::vector<PortCase> cases = {
        {"$2140-$217F reach the sound CPU's input ports, no shadow",
         [](System& sys) {
             // The port is picked by the low two address bits: each a here has a & 3 == 0 and
             // lands at RAM 0xF4, while 0x2143 lands at 0xF7. These writes are not mirrored into
             // ioShadow.
             for (uint32_t a = 0x2140; a < 0x2180; a += 4) {
                 wr(sys, a, a & 0xFF);
                 EXPECT_EQ(sys.audio.cpu.ram[0xF4], a & 0xFF) << std::hex << a;
                 EXPECT_EQ(sys.ioShadow[a], 0) << std::hex << a;
             }
             wr(sys, 0x2143, 0x99);
             EXPECT_EQ(sys.audio.cpu.ram[0xF7], 0x99);
             // Reads come from the sound CPU's output ports instead: 0x2176 & 3 = 2 reads
             // outPorts[2].
             sys.audio.cpu.outPorts[2] = 0x5A;
             EXPECT_EQ(rd(sys, 0x2176), 0x5A);
         }},
        {"$2180 wraps from $1FFFF to 0",
         [](System& sys) {
             // $2181-$2183 set a 17-bit work RAM address, here 0x1FFFF. Each $2180 access steps
             // that address, so the second write wraps to 0.
             wr(sys, 0x2181, 0xFF);
             wr(sys, 0x2182, 0xFF);
             wr(sys, 0x2183, 0x01);
             wr(sys, 0x2180, 0x11);
             wr(sys, 0x2180, 0x22);
             EXPECT_EQ(sys.workRam[0x1FFFF], 0x11);
             EXPECT_EQ(sys.workRam[0], 0x22);
             EXPECT_EQ(sys.workRamPortAddress, 1u);
             wr(sys, 0x2183, 0xFE); // bit 16 only
             EXPECT_EQ(sys.workRamPortAddress, 1u);
             // A read steps the address too, here from 1 to 2.
             EXPECT_EQ(rd(sys, 0x2180), 0x00);
             EXPECT_EQ(sys.workRamPortAddress, 2u);
         }},
        {"$2137 latches at cycle 0: H = 22,528 x 341 / 349,440 = 21; $213C/$213D twice; $213F clears",
         [](System& sys) {
             // I/O-port bit 7 enables the latch. The $2137 read returns open bus, latches the H
             // and V counters and sets ioPort bit 6.
             sys.ioPort = 0x80;
             sys.cycles = 0;
             sys.currentLine = 0x123;
             sys.openBus = 0x77;
             EXPECT_EQ(rd(sys, 0x2137), 0x77);
             EXPECT_EQ(sys.latchedH, 21);
             EXPECT_EQ(sys.ioPort & 0x40, 0x40);
             sys.ppu.nPpu2OpenBus = 0xA4;
             // $213C and $213D each alternate between low and high byte. The first $213C read
             // gives H's low byte, 21, and that value replaces 0xA4 as the second open-bus value.
             EXPECT_EQ(rd(sys, 0x213C), 21);
             EXPECT_EQ(rd(sys, 0x213C), 20); // bit 8 (0) under the open bus just read (21)
             EXPECT_EQ(rd(sys, 0x213D), 0x23);
             EXPECT_EQ(sys.latchToggleV, 1);
             // Reading $213F reports the latch in bit 6, clears counterLatched and resets both
             // toggles.
             const uint8_t status = rd(sys, 0x213F);
             EXPECT_EQ(status & 0x40, 0x40);
             EXPECT_EQ(status & 0x0F, 0x03);
             EXPECT_EQ(sys.counterLatched, 0);
             EXPECT_EQ(sys.latchToggleV, 0);
             EXPECT_EQ(rd(sys, 0x213D), 0x23); // low byte again after the toggles reset
             // The high read joins bit 8 of V (1) with the other bits of the open bus just read:
             // 0x01 | 0x22 = 0x23.
             EXPECT_EQ(rd(sys, 0x213D), 0x01 | (0x23 & 0xFE));
             EXPECT_EQ(rd(sys, 0x213F) & 0x40, 0); // no latch since
         }},
        {"$2137 without I/O-port bit 7 latches nothing",
         [](System& sys) {
             sys.ioPort = 0x00;
             sys.cycles = 1000;
             rd(sys, 0x2137);
             EXPECT_EQ(sys.counterLatched, 0);
             EXPECT_EQ(sys.latchedH, 0);
         }},
        {"$2139 with the step on the high byte keeps the address",
         [](System& sys) {
             KPPU& k = sys.ppu;
             k.pVram[0x0240] = 0xAB;
             k.pVram[0x0241] = 0xCD;
             // $2115 = 0x80 steps the address after the high byte. $2116/$2117 form the word
             // address 0x0120, which is byte 0x0240 here.
             wr(sys, 0x2115, 0x80);
             wr(sys, 0x2116, 0x20);
             wr(sys, 0x2117, 0x01);
             EXPECT_EQ(k.nVramAddr, 0x0240);
             // The low-byte read keeps the address. The high-byte read moves it by one word and
             // sets the first open-bus value, which the write-only $2104 then returns.
             EXPECT_EQ(rd(sys, 0x2139), 0xAB);
             EXPECT_EQ(k.nVramAddr, 0x0240);
             EXPECT_EQ(rd(sys, 0x213A), 0xCD);
             EXPECT_EQ(k.nVramAddr, 0x0240 + 2);
             EXPECT_EQ(k.nPpu1OpenBus, 0xCD);
             EXPECT_EQ(rd(sys, 0x2104), 0xCD);
         }},
        {"$2121 = 0x80, two $2122 writes: colour 128; $213B gives both bytes",
         [](System& sys) {
             KPPU& k = sys.ppu;
             // $2122 takes the low byte first, then the high byte. aCgram and aCgramNoMath keep
             // all 16 bits, while aCgramMath drops bit 15 (0x9234 & 0x7FFF = 0x1234).
             wr(sys, 0x2121, 0x80);
             wr(sys, 0x2122, 0x34);
             wr(sys, 0x2122, 0x92);
             EXPECT_EQ(k.aCgram[128], 0x9234);
             EXPECT_EQ(k.aCgramMath[128], 0x1234);
             EXPECT_EQ(k.aCgramNoMath[128], 0x9234);
             wr(sys, 0x2121, 0x80);
             // Rewriting $2121 restarts the byte order, so $213B reads the low byte and then the
             // high byte.
             EXPECT_EQ(rd(sys, 0x213B), 0x34);
             EXPECT_EQ(rd(sys, 0x213B), 0x92);
             EXPECT_EQ(sys.ioShadow[0x2121], 0x80);
         }},
        {"$213E: range and time over before the current line",
         [](System& sys) {
             sys.ppu.sprites.nRangeOverLine = 40;
             sys.ppu.sprites.nTimeOverLine = 0x7FFF;
             sys.currentLine = 40;
             EXPECT_EQ(rd(sys, 0x213E), 0x01);
             sys.currentLine = 41;
             EXPECT_EQ(rd(sys, 0x213E), 0x41);
             sys.ppu.sprites.nTimeOverLine = 2;
             EXPECT_EQ(rd(sys, 0x213E), 0xC1);
         }},
        {"$2132 sets the selected components; $2134-$2136 read the product",
         [](System& sys) {
             // Bits 5-7 of $2132 select red, green and blue, and bits 0-4 give the intensity.
             // Components that are not selected keep their value, so blue and red are still 5
             // after the second write.
             wr(sys, 0x2132, 0xA5); // blue and red = 5
             EXPECT_EQ(sys.ppu.aCgram[256], 5 | 5 << 10);
             wr(sys, 0x2132, 0x5F); // green = 31
             EXPECT_EQ(sys.ppu.aCgram[256], 5 | 31 << 5 | 5 << 10);
             EXPECT_EQ(sys.ppu.aCgramNoMath[256], 0x8000 | 5 | 31 << 5 | 5 << 10);
             // The multiplier 0x1000 (low byte, then high byte) times 0xFE, read as -2, gives
             // -8192 = 0xFFE000 across $2134-$2136.
             wr(sys, 0x211B, 0x00);
             wr(sys, 0x211B, 0x10);
             wr(sys, 0x211C, 0xFE);
             EXPECT_EQ(rd(sys, 0x2134), 0x00);
             EXPECT_EQ(rd(sys, 0x2135), 0xE0);
             EXPECT_EQ(rd(sys, 0x2136), 0xFF);
         }},
        {"unlisted addresses: shadow only / open bus",
         [](System& sys) {
             // $2190 is not a listed port: the write reaches only ioShadow and reads return open
             // bus, as $2000 and $21C2 do until cartridgeKind is 2.
             sys.openBus = 0x3C;
             wr(sys, 0x2190, 0x12);
             EXPECT_EQ(sys.ioShadow[0x2190], 0x12);
             EXPECT_EQ(rd(sys, 0x2190), 0x3C);
             EXPECT_EQ(rd(sys, 0x2000), 0x3C);
             EXPECT_EQ(rd(sys, 0x21C2), 0x3C);
             sys.cartridgeKind = 2;
             EXPECT_EQ(rd(sys, 0x21C2), 0x20);
             EXPECT_EQ(rd(sys, 0x21C3), 0x00);
         }},
    };
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto sys = console();
        c.run(*sys);
    }
}

TEST(IoPorts, LeavingForcedBlankRebuildsDirtySpriteLines) {
    auto sys = console();
    KPPU& k = sys->ppu;
    // During forced blank, the sprite write at OAM address 0 only marks the line lists dirty.
    wr(*sys, 0x2100, 0x80);
    wr(*sys, 0x2102, 0x00);
    wr(*sys, 0x2104, 0x10);
    wr(*sys, 0x2104, 0x20); // sprite 0 at (16, 32)
    ASSERT_EQ(k.sprites.bSpriteListsDirty, 1);
    wr(*sys, 0x2100, 0x0F);
    EXPECT_EQ(k.sprites.bSpriteListsDirty, 0);
    EXPECT_EQ(k.sprites.aLineSprites[32][0], 0);
    EXPECT_EQ(k.bForcedBlank, 0);
}

// Random reads and writes over the whole page and the coprocessor window: ASan/UBSan report any
// access outside the record, work RAM or the register shadow.
TEST(IoPorts, RandomPageTraffic) {
    auto sys = console();
    std::mt19937 random(17);
    for (int step = 0; step < 200000; ++step) {
        const uint32_t r = random();
        // Bit 0 picks the 0x2100-0x21FF page or the 0x2000-0x3FFF window; bit 16 picks a write of
        // the top byte or a read.
        const uint32_t address = r & 1 ? 0x2100 + ((r >> 1) & 0xFF) : 0x2000 + ((r >> 1) & 0x1FFF);
        if ((r >> 16) & 1) wr(*sys, address, r >> 24);
        else rd(*sys, address);
        if (step % 1000 == 0) { // keep lazy rendering inside the frame
            KPPU::flushLines(sys->ppu);
            KPPU::beginFrame(sys->ppu);
        }
        // The target moves through the frame in proportion to the step (step 500 at 224 lines
        // gives 112), so it stays below nVisibleLines.
        sys->ppu.nTargetLine = static_cast<int16_t>((step % 1000) * sys->ppu.nVisibleLines / 1000);
    }
    // However the address ports were written, the work RAM address stays within 17 bits.
    EXPECT_LE(sys->workRamPortAddress, 0x1FFFFu);
}

TEST(IoPorts, GraphicsCoprocessorWindow) {
    auto sys = console();
    sys->openBus = 0x5E;
    // g_rzp and bGraphicsCoprocessorFitted are global state: both are set here and put back at the
    // end.
    g_rzp = RZP{};
    g_rzp.regs[0x31] = 0x81;
    wr(*sys, 0x3010, 0x44);
    EXPECT_EQ(g_rzp.regs[0x10], 0) << "no coprocessor: the write reaches nothing";
    EXPECT_EQ(rd(*sys, 0x3031), 0x5E) << "no coprocessor: open bus";
    const uint32_t saved = bGraphicsCoprocessorFitted;
    bGraphicsCoprocessorFitted = 1;
    wr(*sys, 0x3010, 0x44);
    wr(*sys, 0x32FF, 0x99);
    EXPECT_EQ(sys->ioShadow[0x3010], 0x44);
    EXPECT_EQ(g_rzp.regs[0x10], 0x44);
    EXPECT_EQ(rd(*sys, 0x32FF), 0x99) << "the cache memory is plain storage";
    EXPECT_EQ(rd(*sys, 0x3031), 0x81);
    // Reading register 0x31 returned 0x81 and cleared bit 7.
    EXPECT_EQ(rd(*sys, 0x3031), 0x01); // the read cleared the interrupt flag
    wr(*sys, 0x3300, 0x12);
    EXPECT_EQ(rd(*sys, 0x3300), 0x5E) << "past the register file";
    bGraphicsCoprocessorFitted = saved;
    g_rzp = RZP{};
}

struct TitleRow {
    std::string what;
    int32_t title;
    std::function<void(System&)> run;
};

TEST(IoPorts, PerTitleRows) {
    const std::vector<TitleRow> rows = {
        {"4102 at $0086A2 blanks and counts", 4102,
         [](System& sys) {
             // The blanking state is global and carries over between writes, so it starts at 0 and
             // is cleared again after all rows.
             g_title4102BlankingState = 0;
             sys.ppu.layers[2].nVofs = 0x1FF;
             wr(sys, 0x212C, 0x13);
             sys.programCounter = 0x0086A2;
             // A $2112 write from 0x0086A2 clears the main-screen layers, colour 0 and the fixed
             // colour, and sets the state to 1. The next $2112 write from another address sets it
             // to 2, and one more returns it to 0.
             wr(sys, 0x2112, 0x90);
             EXPECT_EQ(sys.ppu.mainScreen.nLayersReg, 0);
             EXPECT_EQ(sys.ppu.aCgram[0], 0);
             EXPECT_EQ(sys.ppu.aCgram[256], 0);
             EXPECT_EQ(g_title4102BlankingState, 1);
             sys.programCounter = 0x008000;
             wr(sys, 0x2112, 0x00);
             EXPECT_EQ(g_title4102BlankingState, 2);
             wr(sys, 0x2132, 0x3F); // ignored while the state is 2
             EXPECT_EQ(sys.ppu.aCgram[256], 0);
             wr(sys, 0x2112, 0x00);
             EXPECT_EQ(g_title4102BlankingState, 0);
         }},
        {"4164 signature B at $C01C52", 4164,
         [](System& sys) {
             sys.workRam[0x17DD] = 0x3F, sys.workRam[0x17DE] = 0x5F, sys.workRam[0x17DF] = 0x88;
             sys.programCounter = 0xC01C52;
             wr(sys, 0x2132, 0x3F); // becomes 0x27: red 7
             EXPECT_EQ(sys.ppu.aCgram[256], 7);
         }},
        {"4164 signature A needs the layer pair", 4164,
         [](System& sys) {
             sys.workRam[0x17DD] = 0x3F, sys.workRam[0x17DE] = 0x5F, sys.workRam[0x17DF] = 0x9F;
             sys.programCounter = 0xC01C58;
             wr(sys, 0x2132, 0x5F); // no pair: unchanged, green 31
             EXPECT_EQ(sys.ppu.aCgram[256], 31 << 5);
         }},
        {"4245 percentage scales the intensity", 4245,
         [](System& sys) {
             // The percentage scales the $2132 intensity: 31 x 50 / 100 = 15 for each selected
             // component.
             sys.titleHooks.t4242_brightnessPercent = 50;
             wr(sys, 0x2132, 0xFF); // 31 * 50 / 100 = 15
             EXPECT_EQ(sys.ppu.aCgram[256], 15 | 15 << 5 | 15 << 10);
             // A percentage of 150 is reset to 0 and the intensity is applied unscaled, giving
             // white.
             sys.titleHooks.t4242_brightnessPercent = 150;
             wr(sys, 0x2132, 0xFF);
             EXPECT_EQ(sys.titleHooks.t4242_brightnessPercent, 0);
             EXPECT_EQ(sys.ppu.aCgram[256], 0x7FFF);
         }},
        {"4248 flash and halving", 4248,
         [](System& sys) {
             sys.titleHooks.t4248_halveFixedColour = 1;
             // Halving rounds up: 9 gives 5.
             wr(sys, 0x2132, 0x29); // 9 -> 5, red
             EXPECT_EQ(sys.ppu.aCgram[256], 5);
             // With halving on, a write during the flash countdown leaves the fixed colour at
             // 0x1C12.
             sys.titleHooks.t4248_flashCountdown = 10;
             wr(sys, 0x2132, 0x3F);
             EXPECT_EQ(sys.ppu.aCgram[256], 0x1C12);
         }},
        {"4248 flash with halving off: $3F applies as written over $1C12", 4248,
         [](System& sys) {
             sys.titleHooks.t4248_flashCountdown = 10;
             // With halving off, the write replaces only the red component of 0x1C12.
             wr(sys, 0x2132, 0x3F); // red 31 over $1C12
             EXPECT_EQ(sys.ppu.aCgram[256], 0x1C1F);
             sys.titleHooks.t4248_flashCountdown = 0;
             wr(sys, 0x2132, 0x20); // red 0
             ASSERT_EQ(sys.ppu.aCgram[256], 0x1C00);
             wr(sys, 0x2132, 0x3F); // no countdown: red 31 over the colour as it stands
             EXPECT_EQ(sys.ppu.aCgram[256], 0x1C1F);
             wr(sys, 0x2132, 0xE0); // all three components 0
             wr(sys, 0x2132, 0x3F);
             EXPECT_EQ(sys.ppu.aCgram[256], 0x1F);
         }},
        {"4335 percentage, at least 1", 4335,
         [](System& sys) {
             sys.titleHooks.t4335_colourPercent = 5;
             wr(sys, 0x2132, 0x23); // 3 * 5 / 100 = 0 -> 1
             EXPECT_EQ(sys.ppu.aCgram[256], 1);
         }},
        {"4370 window rule clears bit 5 of $2125", 4370,
         [](System& sys) {
             wr(sys, 0x212C, 0x17);
             wr(sys, 0x212D, 0x13);
             wr(sys, 0x212E, 0x17);
             wr(sys, 0x212F, 0x13);
             wr(sys, 0x2130, 0x02);
             wr(sys, 0x2131, 0x20);
             // The stored window selection gets the $2125 value with bit 5 cleared, turning 0x30
             // into 0x10.
             wr(sys, 0x2125, 0x30);
             EXPECT_EQ((sys.ppu.nWindowSel >> 16) & 0xFF, 0x10u);
             EXPECT_EQ(sys.ioShadow[0x2125], 0x30); // the shadow keeps the written value
         }},
        {"4333 clears $2133 bit 2", 4333,
         [](System& sys) {
             // Bit 2 of $2133 is cleared under this title, so the frame keeps 224 visible lines.
             wr(sys, 0x2133, 0x04);
             EXPECT_EQ(sys.ppu.nVisibleLines, 224);
         }},
    };
    // nTitleNumber is global: each row sets it before console() builds its System, and it is
    // restored afterwards.
    const int32_t saved = nTitleNumber;
    for (const TitleRow& row : rows) {
        SCOPED_TRACE(row.what);
        nTitleNumber = row.title;
        auto sys = console();
        row.run(*sys);
    }
    nTitleNumber = saved;
    g_title4102BlankingState = 0;
}

} // namespace
} // namespace KMRD::test
