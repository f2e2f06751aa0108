// Family 4301: one queue entry moved to video RAM by DMA at the LDX, without emulated time.

#include <gtest/gtest.h>

#include "emulator/cpu/RunLoops.h"
#include "emulator/cpu/TitleTable.h"
#include "emulator/titles/PictureUnitAccess.h"
#include "emulator/titles/PrepareTitle.h"
#include "emulator/titles/tests/FamilyCases.h"

namespace KMRD::testing {
namespace family4301_tests {

// An opcode fetch from the slow ROM of bank 0: 8 master cycles.
constexpr int32_t kOpcodeFetch = 2048;

// A size of 0 moves 65,536 bytes: the whole of work RAM bank $7E over all of video RAM.
void portStepsAfterHighByte(System& sys) {
    // Bit 7 ($80) of the video-RAM port mode makes the address step after the high byte, so each
    // two-byte word of the move lands at the next word address.
    titles::setVramPortMode(sys.ppu, 0x80);
}

TEST(Family4301, Cases) {
    // The queue entry at $1702 names source $7E:0000 with size 0, so all of bank $7E is moved.
    // Word $0000 gets bytes $12 $34 as $3412, word $7FFF gets $FFFE-$FFFF as $7856, and word $0B81
    // holds work RAM $1702-$1703, which are the entry's own zeros.
    runTitleCases({
        {.name = "size 0: 65,536 bytes, Y + 8, on at $00:8B8F, only the opcode fetch charged",
         .title = 4301,
         .code = {{0x008B60, {0xA2, 0x00, 0x00}}},
         .before = {.x = 0x4444, .y = 0x0000, .pc = 0x008B60},
         .workRam = {{0x0000, {0x12, 0x34}},
                     {0x1702, {0x00, 0x00, 0x7E, 0x00, 0x00, 0x00, 0x00, 0x00}},
                     {0xFFFE, {0x56, 0x78}}},
         .prepare = portStepsAfterHighByte,
         .expect = {.y = 0x0008, .pc = 0x008B8F},
         .cycles = kOpcodeFetch,
         .expectVram = {{0x0000, {0x3412}}, {0x0B81, {0x0000}}, {0x7FFF, {0x7856}}}},
        {.name = "4302's address on 4301: the LDX runs",
         .title = 4301,
         .code = {{0x008B90, {0xA2, 0x34, 0x12}}},
         .before = {.pc = 0x008B90},
         .expect = {.x = 0x1234, .pc = 0x008B93}},
    });
}

struct CartridgeRun4301 {
    const char* name;
    bool stub; // the title's LDX replaced by the default one
    uint16_t yAfter;
    uint32_t pcAfter;
    uint8_t marker;
    bool moved;
    // The stub's 3 × kOpcodeFetch covers the three bytes of LDX # fetched from slow ROM, while the
    // title's handler charges a single fetch.
    int32_t charged; // the LDX's cycles
};

TEST(Family4301, Cartridge) {
    const CartridgeRun4301 runs[] = {
        {"the title's LDX moves the entry at once and jumps to the loop's exit", false, 0x0018, 0x008B8F,
         0x00, true, kOpcodeFetch},
        {"a stub LDX leaves the game's loop to run: marker set, video RAM empty", true, 0x0010, 0x008B63,
         0xA5, false, 3 * kOpcodeFetch},
    };
    for (const CartridgeRun4301& run : runs) {
        SCOPED_TRACE(run.name);
        // The stub is registered after prepareTitle, replacing the title's $A2 handler with the
        // default one, and before the machine is built.
        titles::prepareTitle(4301);
        if (run.stub) {
            ASSERT_TRUE(registerTitleVariant(4301, 0xA2, defaultHandler(0xA2)));
        }
        TitleImageMachine machine(readTitleImage(FAMILY4301_BIN), {.title = 4301});
        ASSERT_EQ(machine.status(), 0);
        System& sys = machine.system();
        // A negative result means work RAM $0006 never became 1 within 60 frames.
        ASSERT_GE(machine.runFramesUntil([&] { return sys.workRam[6] == 1; }, 60), 0)
            << "the entry never queued";
        sys.workRam[4] = 1;
        int steps = 0;
        // Steps one instruction at a time, keeping sound and events in step, for at most 100000
        // instructions until the LDX at $00:8B60 is next; the mask keeps the 24-bit address.
        for (; steps < 100000 && (sys.programCounter & 0xFFFFFF) != 0x008B60; ++steps) {
            runloop::catchUpSound(sys);
            runloop::stepMain(sys);
            sys.checkEvents();
        }
        ASSERT_EQ(sys.programCounter & 0xFFFFFF, 0x008B60u) << "the LDX was never reached";

        // These values are taken just before the single step, so the checks can show the LDX adds
        // only run.charged and moves neither the scan line nor the sound CPU.
        const int32_t cycles = sys.cycles, soundCycles = sys.audio.cpu.cycles;
        const int16_t line = sys.currentLine;
        runloop::stepMain(sys);
        EXPECT_EQ(sys.y, run.yAfter);
        EXPECT_EQ(sys.programCounter & 0xFFFFFF, run.pcAfter);
        EXPECT_EQ(sys.cycles, cycles + run.charged);
        EXPECT_EQ(sys.currentLine, line);
        EXPECT_EQ(sys.audio.cpu.cycles, soundCycles);
        // With the move, word $2000 + i holds i × 73 + 5; for example, i = 2 gives 151 ($0097).
        // The stub leaves all 1024 words at 0.
        for (uint16_t i = 0; i < 1024; ++i)
            ASSERT_EQ(titles::vramWord(sys.ppu, uint16_t(0x2000 + i)), run.moved ? uint16_t(i * 73 + 5) : 0)
                << "video-RAM word $" << std::hex << 0x2000 + i;

        // Work RAM $0002 becoming 1 marks the loop's exit, after which $0000 holds $A5 only if the
        // game's own loop ran.
        ASSERT_GE(machine.runFramesUntil([&] { return sys.workRam[2] == 1; }, 60), 0)
            << "the exit never came";
        EXPECT_EQ(sys.workRam[0], run.marker);
        // Restores the built-in families so the stub does not carry into the next run.
        titles::useTitleFamilies(titles::builtInTitleFamilies());
    }
}

TEST(Family4301, VariantsActAsTheDefaultAwayFromTheirTriggers) {
    expectVariantsDefaultEquivalent({4301, 4302, 4303});
    titles::useTitleFamilies(titles::builtInTitleFamilies());
}

} // namespace family4301_tests
} // namespace KMRD::testing
