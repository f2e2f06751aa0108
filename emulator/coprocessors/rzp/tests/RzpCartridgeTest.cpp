// The graphics coprocessor in a console: the cartridge rzpcompute.s (chip kind 12, title 4000) on
// the real main CPU, picture unit and frame runner. Its table against values computed here, one
// interrupt per stop, the lines from a start to the interrupt against the hand-counted steps, and
// saves taken between slices with a prefix pending.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "emulator/apu/AudioOutput.h"
#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/coprocessors/rzp/tests/RzpEmulatorTest.h"
#include "emulator/cpu/System.h"
#include "emulator/cpu/testing/TestLoader.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/StateSaver.h"

namespace KMRD::test {
namespace {

constexpr int kEntries = 32;

// Steps of one coprocessor run, counted by hand from rzpcompute.s: 9 before the loop (the
// no-operation a start runs first, four loads, the ROM bank with its source and mode prefixes),
// 18 per table entry and 3 more when its ROM byte is odd, 6 to the routine in RAM; there 5 loads,
// 9 per entry, 3 to store the sum, 3 + 4 for its quarter, 6 to count the run, 8 to add the sum to
// the total and the stop.
constexpr int kBeforeLoop = 9, kPerEntry = 18, kOddExtra = 3, kToRoutine = 6;
constexpr int kRoutine = 5 + 9 * kEntries + 3 + 3 + 4 + 6 + 8 + 1;

uint8_t romData(int i) { return uint8_t(i * 37 + 11); }

int stepsOfOneRun() {
    int steps = kBeforeLoop + kToRoutine + kRoutine;
    for (int i = 0; i < kEntries; ++i) steps += kPerEntry + (romData(i) & 1 ? kOddExtra : 0);
    return steps;
}

// Table entry i: 3 x byte + the loop count left, complemented for an odd byte.
uint16_t tableEntry(int i) {
    const uint16_t value = uint16_t(3 * romData(i) + (kEntries - i));
    return romData(i) & 1 ? uint16_t(~value) : value;
}

uint16_t word(const uint8_t* memory, uint32_t at) { return uint16_t(memory[at] | memory[at + 1] << 8); }

class RzpCartridge : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(load()) << console->error(); }

    bool load() {
        console = std::make_unique<testing::TestConsole>();
        const LoadSettings settings = testing::loadSettingsFor({4000, 20, 12});
        return console->loadFile(PROGRAM_RZPCOMPUTE_BIN, settings);
    }
    System& sys() { return console->system(); }

    // Frames until the program has finished its two measured runs (a deadline only against hangs).
    void runMeasuredPhase() {
        for (int frame = 0; frame < 600 && word(sys().workRam, 0x34) != 1; ++frame) sys().runFrame();
        ASSERT_EQ(word(sys().workRam, 0x34), 1) << "the two measured runs end";
    }

    std::unique_ptr<testing::TestConsole> console;
};

TEST_F(RzpCartridge, ComputesAndInterruptsOncePerStop) {
    ASSERT_NO_FATAL_FAILURE(runMeasuredPhase());
    const uint8_t* ram = sys().cartridgeRam;
    uint16_t sum = 0;
    for (int i = 0; i < kEntries; ++i) {
        EXPECT_EQ(word(ram, 0x0200 + 2 * i), tableEntry(i)) << "entry " << i;
        sum = uint16_t(sum + tableEntry(i));
    }
    EXPECT_EQ(word(ram, 0x0280), sum);
    EXPECT_EQ(word(ram, 0x0282), uint16_t(int16_t(sum) * 0x4000 >> 16)) << "the fractional multiply";
    // A run may be between counting itself and adding its sum.
    const int runCount = word(ram, 0x0284);
    const uint16_t total = word(ram, 0x0286);
    EXPECT_TRUE(total == uint16_t(runCount * sum) || total == uint16_t((runCount - 1) * sum)) << "the sums of all runs";
    EXPECT_EQ(word(sys().workRam, 0x30), 2) << "handler entries after two stops";
    EXPECT_EQ(word(sys().workRam, 0x32), 2) << "runs the coprocessor counted";

    const int steps = stepsOfOneRun();
    ASSERT_EQ(steps, 957);
    const int lines = System::s_linesPerFrame;
    struct Run {
        const char* what;
        uint32_t records;
        int perSlice;
    } runs[] = {{"plain clock", 0x20, 289}, {"doubled clock", 0x26, 578}};
    for (const Run& run : runs) {
        SCOPED_TRACE(run.what);
        const int start = word(sys().workRam, run.records);
        EXPECT_EQ(word(sys().workRam, run.records + 2), start) << "the start write kept to its line";
        const int interrupt = word(sys().workRam, run.records + 4);
        EXPECT_EQ((interrupt - start + lines) % lines, (steps + run.perSlice - 1) / run.perSlice);
    }

    // The program goes on restarting the coprocessor; every stop is handled once.
    for (int frame = 0; frame < 3; ++frame) sys().runFrame();
    const int handled = word(sys().workRam, 0x10), stops = word(ram, 0x0284);
    EXPECT_GT(stops, 100);
    EXPECT_LE(stops - handled, 1) << "at most one stop waits for its handler";
    EXPECT_GE(stops - handled, 0);
}

// Saves of both formats taken between slices while a prefix is pending, loaded into a fresh
// console of the emulator object, run on as the original does.
class RzpCartridgeSaves : public RzpEmulatorTest {};

bool prefixPending() {
    return (g_rzp.regs[0x30] & 0x20) && (g_rzp.savedSelect != 0 || (g_rzp.regs[0x31] & 0x13) != 0);
}

TEST_F(RzpCartridgeSaves, BetweenSlicesRunOnAlike) {
    ASSERT_NO_FATAL_FAILURE(load());
    for (int frame = 0; frame < 600 && !(word(sys().workRam, 0x34) == 1 && prefixPending()); ++frame) emu.RunFrame();
    ASSERT_TRUE(prefixPending()) << "a frame ended between slices with a prefix pending";

    std::vector<uint8_t> quickSave(quicksave::boundFor(sys()));
    quickSave.resize(emu.SaveData(1, quickSave.data(), uint32_t(quickSave.size()), 0));
    ASSERT_FALSE(quickSave.empty());
    std::vector<uint8_t> stateSaver(statesaver::capacityFor(sys()));
    stateSaver.resize(statesaver::WriteState(sys(), stateSaver.data(), uint32_t(stateSaver.size())));
    ASSERT_FALSE(stateSaver.empty());

    constexpr int kFrames = 20;
    const auto memories = [this] {
        std::vector<uint8_t> all(sys().cartridgeRam, sys().cartridgeRam + sys().cartridgeRamSize);
        all.insert(all.end(), sys().workRam, sys().workRam + System::kWorkRamSize);
        all.insert(all.end(), g_rzp.regs, g_rzp.regs + RZP::kRegisterFileBytes);
        return all;
    };
    std::vector<std::vector<uint8_t>> expected;
    for (int i = 0; i < kFrames; ++i) {
        emu.RunFrame();
        expected.push_back(memories());
    }

    for (const SaveFormat& format : formats(quickSave, stateSaver)) {
        SCOPED_TRACE(format.what);
        ASSERT_NO_FATAL_FAILURE(load());
        ASSERT_TRUE(format.load());
        EXPECT_TRUE(prefixPending()) << "the restore keeps the pending prefix";
        int differing = 0;
        for (int i = 0; i < kFrames; ++i) {
            emu.RunFrame();
            if (memories() != expected[size_t(i)]) ++differing;
        }
        EXPECT_EQ(differing, 0) << "frames whose memories differ";
    }
}

}  // namespace
}  // namespace KMRD::test
