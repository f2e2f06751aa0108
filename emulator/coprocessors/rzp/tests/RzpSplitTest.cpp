// A program split into runs of any size behaves as one run: the registers, the pending prefix and
// the fetched-ahead opcode carry over between runs. The two sequences whose decoding depends on
// the mode bits saved at a break decode differently after one.

#include <gtest/gtest.h>

#include <string>

#include "emulator/coprocessors/rzp/tests/RzpEmitter.h"
#include "emulator/coprocessors/rzp/tests/RzpMachine.h"

namespace KMRD::test {
namespace {

constexpr uint16_t kProgramAt = 0x8000, kDataAt = 0x9000, kTableAt = 0x0400;

// The fixture: ROM bytes through a latched ROM bank, multiplies, a branch whose delay slot is a
// prefix for the instruction at either target, register moves, merge, a loop, stores, then a long
// jump into a routine in RAM bank $70 with short-address and store-back accesses and a cache base.
void placeFixture(RzpMachine& m) {
    RzpEmitter rom(kProgramAt);
    RzpEmitter::Label negative, join;
    rom.loadWordImmediate(0, 1).from(0).romBank();
    rom.loadWordImmediate(14, kDataAt);
    rom.loadWordImmediate(1, kTableAt);
    rom.loadWordImmediate(12, 24);
    rom.loadWordImmediate(6, 0x3456);
    rom.loadWordImmediate(8, 0x0F0F);
    rom.loadWordImmediate(13, uint16_t(rom.here() + 3));
    rom.to(2).romByteSigned();
    rom.increment(14);
    rom.from(2).to(3).fractionalMultiply();
    rom.from(2).to(4).multiplySigned(2);
    rom.from(3).to(5).add(4);
    rom.branch(RzpCondition::Minus, negative);
    rom.from(5);  // the delay slot: a prefix that both targets use
    rom.to(7).shiftRight();
    rom.branch(RzpCondition::Always, join);
    rom.nop();
    rom.bind(negative);
    rom.to(7).invert();
    rom.bind(join);
    rom.from(7).storeWord(1);
    rom.increment(1).increment(1);
    rom.move(10, 5);
    rom.to(11).merge();
    rom.from(11).to(9).subtractWithBorrow(10);
    rom.from(9).storeWord(1);
    rom.increment(1).increment(1);
    rom.loop();
    rom.nop();
    rom.loadWordImmediate(8, 0x0070).loadWordImmediate(9, 0x0000);
    rom.from(9).longJump(8);
    rom.nop();
    m.put(0x00, kProgramAt, rom.bytes());

    RzpEmitter routine(0x0000);
    routine.loadShort(10, 0x80);  // the word at $0100
    routine.from(10).to(10).lowByte();
    routine.storeShort(10, 0x81);
    routine.loadWordImmediate(3, 0x0101);
    routine.to(5).loadByte(3);
    routine.from(4).storeBack();
    routine.cacheBase();
    routine.from(4).to(4).longMultiply();
    routine.storeAddress(4, 0x0300);
    routine.moveWithFlags(12, 5);
    routine.stop();
    routine.nop();
    m.put(0x70, 0x0000, routine.bytes());

    std::vector<uint8_t> data(64);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 0x9D + 0x3B);
    m.put(0x01, kDataAt, data);
    m.ram()[0x0100] = 0xA5;
    m.ram()[0x0101] = 0x5A;
}

struct State {
    std::vector<uint8_t> regs, ram;
    uint32_t pipeline, savedSelect;
    bool operator==(const State&) const = default;
};

State stateOf(RzpMachine& m) {
    return {std::vector<uint8_t>(g_rzp.regs, g_rzp.regs + RZP::kRegisterFileBytes),
            std::vector<uint8_t>(m.ram(), m.ram() + RZP::kRamBytes), g_rzp.pipeline, g_rzp.savedSelect};
}

// The state after `steps` from the start in one run.
State afterOneRun(int32_t steps) {
    RzpMachine m;
    placeFixture(m);
    m.enter(0x00, kProgramAt);
    g_rzp.run(steps);
    return stateOf(m);
}

TEST(Rzp, SplitInvariance) {
    const State whole = afterOneRun(1 << 30);
    ASSERT_EQ(whole.regs[0x30] & 0x20, 0) << "the fixture stops";
    int32_t total = 0;  // its steps
    {
        RzpMachine m;
        placeFixture(m);
        m.enter(0x00, kProgramAt);
        for (; m.running() && total < 100000; ++total) g_rzp.run(1);
    }
    ASSERT_GT(total, 600);
    for (const int32_t budget : {1, 2, 7, 289}) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        // Every 13th run, the state must equal that of one run over as many steps.
        std::vector<std::pair<int32_t, State>> checkpoints;
        for (int32_t runs = 1; runs * budget < total; runs += 13)
            checkpoints.emplace_back(runs * budget, afterOneRun(runs * budget));
        RzpMachine m;
        placeFixture(m);
        m.enter(0x00, kProgramAt);
        int prefixBreaks = 0;
        size_t next = 0;
        for (int32_t done = budget; m.running(); done += budget) {
            g_rzp.run(budget);
            if (g_rzp.savedSelect != 0 || (m.status() & 0x1300) != 0) ++prefixBreaks;
            if (next < checkpoints.size() && checkpoints[next].first == done) {
                ASSERT_TRUE(stateOf(m) == checkpoints[next].second) << "after " << done << " steps";
                ++next;
            }
        }
        EXPECT_EQ(next, checkpoints.size());
        EXPECT_TRUE(stateOf(m) == whole) << "at the stop";
        if (budget < 289) {
            EXPECT_GT(prefixBreaks, 0) << "runs ended with a prefix pending";
        }
    }
}

// Within a run a destination select decodes the next byte in mode 0 and a mode prefix in its own
// mode; after a break both decode in the mode the status word kept.
TEST(Rzp, DecodingAfterABreak) {
    struct Case {
        const char* what;
        std::vector<uint8_t> program;
        int32_t firstRun;
        uint16_t together, split;  // R2 or R0 for one run and for a break after `firstRun` steps
        int reg;
    } cases[] = {
        // R0 = 10, R1 = 20, R3 = 5, carry set. Mode 1, to R2, $51: add R1 (mode 0) or add R1 with carry.
        {"mode prefix then destination select", {0x3D, 0x12, 0x51}, 2, 10 + 20, 10 + 20 + 1, 2},
        // Mode 2, mode 1, $53: add R3 with carry (mode 1) or add 3 with carry (mode 3).
        {"two mode prefixes", {0x3E, 0x3D, 0x53}, 2, 10 + 5 + 1, 10 + 3 + 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool split : {false, true}) {
            RzpMachine m;
            m.put(0x70, 0x0000, c.program);
            m.enter(0x70, 0x0000);
            m.setReg(0, 10);
            m.setReg(1, 20);
            m.setReg(3, 5);
            m.setStatus(uint16_t(m.status() | 1 << 2));
            if (split) {
                g_rzp.run(c.firstRun);
                g_rzp.run(int32_t(c.program.size()) - c.firstRun);
            } else {
                g_rzp.run(int32_t(c.program.size()));
            }
            EXPECT_EQ(m.reg(c.reg), split ? c.split : c.together);
        }
    }
}

}  // namespace
}  // namespace KMRD::test
