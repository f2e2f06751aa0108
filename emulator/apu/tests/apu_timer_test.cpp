// Timer accuracy through the line driver, and the timer edge cases.
#include <gtest/gtest.h>

#include <cmath>

#include "emulator/apu/tests/apu_line_driver.h"

namespace KMRD {
namespace {

constexpr int kLinesPerFrame = 262;

struct Counts {
    int64_t timer[3] = {0, 0, 0};
    int64_t ticks = 0;  // elapsed timer-clock ticks, computed from the rate and the line length
};

// Runs `frames` frames with the given targets and enable bits, reading $FD-$FF at every line so
// that the 4-bit counters never wrap unseen.
Counts runTimers(int frames, const uint8_t targets[3], uint8_t enable) {
    auto unit = test::makeResetUnit();
    SoundCPU& cpu = unit->cpu;
    for (unsigned i = 0; i < 3; ++i) cpu.writeIO(static_cast<uint16_t>(0xFA + i), targets[i]);
    cpu.writeIO(0xF1, enable);
    for (unsigned i = 0; i < 3; ++i) cpu.read8(static_cast<uint16_t>(0xFD + i));  // reset leaves $FF there
    test::LineDriver driver(*unit);
    Counts counts;
    const int lines = frames * kLinesPerFrame;
    for (int line = 0; line < lines; ++line) {
        driver.finishLine();
        for (unsigned i = 0; i < 3; ++i) counts.timer[i] += cpu.read8(static_cast<uint16_t>(0xFD + i));
    }
    counts.ticks = static_cast<int64_t>(lines) * g_lineLength * 256 / SoundCPU::s_timerRate;
    return counts;
}

TEST(timers, AccuracyOverSixtyFrames) {
    const uint8_t targets[3] = {16, 0, 1};
    const Counts c = runTimers(60, targets, 0x05);
    EXPECT_NEAR(c.timer[0], c.ticks / 128, 1) << "ticks " << c.ticks;
    EXPECT_NEAR(c.timer[2], c.ticks, 1) << "ticks " << c.ticks;
    EXPECT_EQ(c.timer[1], 0);
}

TEST(timers, TitleRateChangesCountsByRatio) {
    const uint8_t targets[3] = {16, 4, 1};
    const Counts normal = runTimers(60, targets, 0x07);
    const uint32_t saved = SoundCPU::s_timerRate;
    SoundCPU::s_timerRate = 21477273;  // title 4499
    const Counts slow = runTimers(60, targets, 0x07);
    SoundCPU::s_timerRate = saved;
    const double ratio = 21992727.0 / 21477273.0;
    EXPECT_NEAR(static_cast<double>(slow.timer[2]) / normal.timer[2], ratio, 0.0005);
    EXPECT_NEAR(slow.timer[2], slow.ticks, 1);
    EXPECT_NEAR(slow.timer[0], slow.ticks / 128, 1);
    EXPECT_NEAR(slow.timer[1], slow.ticks / 32, 1);
    EXPECT_GT(slow.timer[0], normal.timer[0]);
}

TEST(timers, TwoTimersDueTogetherStepInOneCall) {
    auto unit = test::makeResetUnit();
    SoundCPU& cpu = unit->cpu;
    cpu.writeIO(0xFA, 2);  // 16 ticks
    cpu.writeIO(0xFB, 2);  // 16 ticks
    cpu.writeIO(0xFC, 16); // 16 ticks
    cpu.writeIO(0xF1, 0x07);
    ASSERT_LE(cpu.nextTimer, 2);
    cpu.advanceTimers();
    EXPECT_EQ(cpu.ram[0xFD], 1);
    EXPECT_EQ(cpu.ram[0xFE], 1);
    EXPECT_EQ(cpu.ram[0xFF], 1);
    EXPECT_EQ(cpu.timerClock, 32u);  // next step of all three, 16 ticks on
}

TEST(timers, TargetZeroGives256StepsOfTimer2) {
    auto unit = test::makeResetUnit();
    SoundCPU& cpu = unit->cpu;
    cpu.writeIO(0xFC, 0);
    cpu.writeIO(0xF1, 0x04);
    test::LineDriver driver(*unit);
    // 255 ticks: no step yet; 257 ticks: one step.
    const int64_t tick = SoundCPU::s_timerRate / 256;
    int64_t elapsed = 0;
    while (elapsed + g_lineLength < 255 * tick) {
        driver.finishLine();
        elapsed += g_lineLength;
    }
    driver.runTo(static_cast<int32_t>(255 * tick - elapsed));
    EXPECT_EQ(cpu.ram[0xFF], 0);
    driver.runTo(static_cast<int32_t>(257 * tick - elapsed));
    EXPECT_EQ(cpu.read8(0xFF), 1);
}

TEST(timers, DisablingStopsAndReenablingRestartsTheCount) {
    auto unit = test::makeResetUnit();
    SoundCPU& cpu = unit->cpu;
    cpu.writeIO(0xFC, 1);
    cpu.writeIO(0xF1, 0x04);
    test::LineDriver driver(*unit);
    driver.runLines(2);
    EXPECT_GT(cpu.ram[0xFF], 0);
    cpu.writeIO(0xF1, 0x00);
    EXPECT_EQ(cpu.nextTimer, SoundCPU::kNoTimer);
    const uint8_t held = cpu.ram[0xFF];
    driver.runLines(3);
    EXPECT_EQ(cpu.ram[0xFF], held);
    cpu.writeIO(0xF1, 0x04);
    EXPECT_EQ(cpu.ram[0xFF], 0);  // enabling clears the counter
    driver.runLines(1);
    EXPECT_NEAR(cpu.read8(0xFF), g_lineLength * 256.0 / SoundCPU::s_timerRate, 1.0);
}

TEST(timers, RestoredStoppedTimerNamedNextDoesNotHang) {
    auto unit = test::makeResetUnit();
    SoundCPU& cpu = unit->cpu;
    for (SoundTimer& t : cpu.timers) t.period = 0;
    cpu.ram[0xFD] = 0;
    cpu.nextTimer = 0;
    cpu.advanceTimers();  // must return
    EXPECT_EQ(cpu.nextTimer, SoundCPU::kNoTimer);
    EXPECT_EQ(cpu.ram[0xFD], 0);

    // A stopped timer 0 named next while timer 2 runs: timer 2 takes over.
    cpu.timers[2] = {0, 10, 10};
    cpu.timerClock = 4;
    cpu.nextTimer = 0;
    cpu.advanceTimers();
    EXPECT_EQ(cpu.nextTimer, 2);
    EXPECT_EQ(cpu.timerClock, 10u);

    // Corrupt times cannot hang the re-plan either.
    cpu.cycles = INT32_MIN;
    cpu.syncTimers(0);
    EXPECT_LE(cpu.nextTimer, 2);
}

// Timer 0 runs with a period no $FA-$FC write gives (set in memory), just stepped. The re-plan at timer
// 2's start (syncTimers) and the one at its step (advanceTimers) read it as the same 64-bit distance,
// far ahead, never as a step already overdue.
TEST(timers, AnyPeriodIsAsFarAheadInEveryRePlan) {
    for (const uint32_t period : {0x00800000u, 0x80000000u, 0xC0000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(period);
        auto unit = test::makeResetUnit();
        SoundCPU& cpu = unit->cpu;
        cpu.timers[0] = {cpu.timerClock, period, period};
        cpu.ram[0xF1] = 0x01;
        cpu.ram[0xFD] = 0;
        cpu.writeIO(0xFC, 2);
        cpu.writeIO(0xF1, 0x05);
        EXPECT_EQ(cpu.ram[0xFD], 0);
        EXPECT_EQ(cpu.nextTimer, 2);
        cpu.advanceTimers();
        EXPECT_EQ(cpu.ram[0xFD], 0);
        EXPECT_EQ(cpu.ram[0xFF], 1);
        EXPECT_EQ(cpu.nextTimer, 2);
    }
}

}  // namespace
}  // namespace KMRD
