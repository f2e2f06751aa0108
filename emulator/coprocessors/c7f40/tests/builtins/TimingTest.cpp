// When the native routines' results appear and how long the coprocessor stays busy, counted in runner
// steps: the deferred sprite table builder, a routine performed at once and timed afterwards, a title
// without routines, the clear of 0x801, a builder that outlasts its wait, and a restart.
#include <gtest/gtest.h>

#include "emulator/coprocessors/c7f40/tests/builtins/BuiltinConsole.h"

namespace KMRD::c7f40test {
namespace {

using C7f40Builtins = BuiltinConsole;

constexpr uint8_t kBusyBit = 0x40;

// One object at (10, 20) with one small part at offset (0, 0), its list at $7E:2000.
void oneObject(BuiltinConsole& t) {
    t.setRam(0x620, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    t.setRam(0x220, {10, 0, 20, 0, 0, 0, 0, 0x00, 0x20, 0x7E});
    t.setWorkRam(0x2000, {1, 0x00, 0, 0, 5});
}

// The first step performs the start of entry 0x000: cost = 0x1DC000 + 2,228 = 1,951,924. Steps 2 to
// 1,907 take 1,024 each and leave 180; step 1,908 ends the wait, and only then is the table built.
TEST_F(C7f40Builtins, Deferred000Timing) {
    oneObject(*this);
    fillRam(0x000, 0x220, 0x55);
    start(0, 0);
    int written = 0;
    for (int step = 1; step <= 4000 && written == 0; ++step) {
        ASSERT_TRUE(status() & kBusyBit) << "status before step " << step;
        cop().runProgram();
        if (ram(0) != 0x55) written = step;
    }
    EXPECT_EQ(written, 1908);
    EXPECT_EQ(status() & kBusyBit, 0) << "the builder's own cost fits in the wait";
    EXPECT_EQ(ram(0), 10);
    EXPECT_EQ(ram(1), 20);
    EXPECT_EQ(ram(2), 5);
    EXPECT_EQ(ram(5), 240) << "the entries after the last one are hidden";
    EXPECT_EQ(position(), 0u);
}

struct TimingCase {
    const char* what;
    uint16_t title;
    uint16_t key;
    void (*setUp)(BuiltinConsole&);
    bool (*resultsIn)(BuiltinConsole&);
    int idleStep; // the step after which the status first reads idle
};

const TimingCase kTimingCases[] = {
    // 78 instructions: six increments of 13 (3,620 each) = 21,720 units, plus 2,228 = 23,948; 23 more
    // steps leave 396, the 24th ends it.
    {"0x210: results at the first step, busy while its cost runs down", kGroupA, 0x210,
     [](BuiltinConsole& t) { t.setReg(1, 1000); }, [](BuiltinConsole& t) { return t.reg(2) == 500; }, 25},
    {"0x800 on a title without routines: interpreted", kNoRoutines, 0x800,
     [](BuiltinConsole& t) {
         t.program(8, 0, {word(0x64, 0x77), word(0xFC)});
     },
     [](BuiltinConsole& t) { return t.cop().acc == 0x77; }, 2},
};

TEST_F(C7f40Builtins, TimingTable) {
    for (const TimingCase& c : kTimingCases) {
        SCOPED_TRACE(c.what);
        load(c.title);
        c.setUp(*this);
        start(uint16_t(c.key >> 8), uint8_t(c.key));
        EXPECT_FALSE(c.resultsIn(*this)) << "before the first step";
        steps(1);
        EXPECT_TRUE(c.resultsIn(*this)) << "after the first step";
        int idle = 1;
        while (idle < 100000 && (status() & kBusyBit)) {
            steps(1);
            ++idle;
        }
        EXPECT_EQ(idle, c.idleStep);
    }
}

// 0x801 zeroes $6300-$6BFF with r13 counting its 576 passes down, then 0x800 appends its line to the
// cleared list: one element from vertex (0, 0, 0) to (100, 50, 0) at depth 1,000 with focal length
// 256, so (0, 0) to (25.6, 12.8) rounded.
TEST_F(C7f40Builtins, ClearThenWireFrame) {
    load(kGroupA);
    fillRam(0x200, 0xD00, 0xEE);
    fillRam(0x280, 0x296, 0);
    setRam(0x295, {1});
    setWorkRam(0x0100, {0, 0, 0, 0, 0, 0, 100, 0, 50, 0, 0, 0}); // $28:0100 is work RAM
    setWorkRam(0x3000, {0x00, 0x01, 0x06, 0x01, 1});
    setReg(0, 0x7E3000);
    setReg(1, 256);
    setReg(5, 1000);
    setReg(13, 0x123);
    perform(0x801);
    EXPECT_EQ(ram16(0x300), 0);
    EXPECT_EQ(ram16(0x302), 0);
    EXPECT_EQ(ram16(0x304), 26);
    EXPECT_EQ(ram16(0x306), 13);
    int notZero = 0;
    for (uint32_t at = 0x308; at < 0xC00; ++at)
        notZero += ram(at) != 0;
    EXPECT_EQ(notZero, 0) << "bytes of $6308-$6BFF the clear left";
    EXPECT_EQ(ram(0x2FF), 0xEE);
    EXPECT_EQ(ram(0xC00), 0xEE);
    EXPECT_EQ(reg(13), 0u);
    EXPECT_EQ(ram(0x295), 0) << "elements left";
    EXPECT_EQ(ram16(0x292), 8) << "output offset";
    EXPECT_EQ(cop().ramAddress, 0x280);
    EXPECT_EQ(cop().pageRegister, 10);
}

// 64 objects of 8 parts each, all dropped (y = 300): 20 + 64 x (14 + 8 x 16) = 9,108 instructions,
// more than the wait's 7,000. The builder runs once at the end of the wait and leaves pc at 255; the
// next expiry only ends the timing.
TEST_F(C7f40Builtins, Deferred000OutlastingItsWait) {
    setRam(0x620, {64, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (uint32_t object = 0; object < 64; ++object)
        setRam(0x220 + 16 * object, {0, 0, 0x2C, 0x01, 0, 0, 0, 0x00, 0x20, 0x7E});
    std::vector<uint8_t> parts = {8};
    for (int part = 0; part < 8; ++part)
        parts.insert(parts.end(), {0x00, uint8_t(part), 0, 1});
    setWorkRam(0x2000, parts);
    fillRam(0x000, 0x220, 0x55);
    start(0, 0);
    steps(1907);
    EXPECT_EQ(ram(1), 0x55);
    steps(1);
    EXPECT_EQ(ram(1), 240) << "built at the end of the wait";
    EXPECT_EQ(ram(0), 7) << "the last dropped part's x";
    EXPECT_EQ(cop().busy, Coprocessor7F40::kRunning);
    EXPECT_EQ(cop().pc, 255);
    EXPECT_GT(cop().cost, 0);
    setRam(0x000, {0x55, 0x55});
    EXPECT_GT(stepsUntilIdle(), 1);
    EXPECT_EQ(ram(0), 0x55) << "the builder ran a second time";
    EXPECT_EQ(ram(1), 0x55);
    EXPECT_EQ(cop().cost, 0);
}

// A stop while a routine is timed, then a start of another program: the leftover cost does not stand
// in for the new program.
TEST_F(C7f40Builtins, AStartEndsALeftoverTiming) {
    program(5, 3, {word(0x64, 0x42), word(0xFC)});
    perform(0x210);
    ASSERT_GT(cop().cost, 0);
    write(0x7F53, 1);
    start(5, 3);
    steps(2);
    EXPECT_EQ(cop().acc, 0x42);
    EXPECT_EQ(cop().busy, 0);
}

} // namespace
} // namespace KMRD::c7f40test
