// Titles 4363-4365: the stall while the sound program polls, and the guards that $00:FF10 and
// $00:FF14 open.

#include <cstring>
#include <vector>

#include "emulator/titles/steps/tests/StepRig.h"

namespace KMRD {
namespace {

using steptest::kNop;

constexpr uint32_t kWaiting = 38;  // the sound unit's count after a poll

TEST(StepFunctions, Title4363GuardsAndStall) {
    struct Row {
        const char* name;
        uint32_t address;
        uint32_t guardFF10, guardFF14, wait;
        int32_t holdOff;
        uint32_t guardFF10After, guardFF14After;
        bool stalls;
        int32_t holdOffAfter;
    };
    const Row rows[] = {
        {"no wait: an ordinary step", 0xC30000, 0, 0, 0, 3, 0, 0, false, 2},
        {"the wait stalls", 0xC30000, 0, 0, kWaiting, 3, 0, 0, true, 3},
        {"a restored wait above 38 stalls too", 0xC30000, 0, 0, 0xFFFFFFFF, 3, 0, 0, true, 3},
        {"$00:FF10 opens its guard", 0x00FF10, 0, 0, kWaiting, 3, 209, 0, false, 2},
        {"$00:FF14 opens its guard", 0x00FF14, 0, 0, kWaiting, 3, 0, 209, false, 2},
        {"$00:FF10 again while open", 0x00FF10, 17, 50, kWaiting, 0, 209, 49, false, 0},
        {"$80:FF10 is another address", 0x80FF10, 0, 0, kWaiting, 3, 0, 0, true, 3},
        {"a guard's last open step", 0xC30000, 2, 0, kWaiting, 3, 1, 0, false, 2},
        {"a guard counted to 0 stalls at once", 0xC30000, 1, 0, kWaiting, 3, 0, 0, true, 3},
        {"the other guard holds it open", 0xC30000, 1, 9, kWaiting, 3, 0, 8, false, 2},
        {"restored guards above 210", 0xC30000, 5000, 211, 0, 3, 210, 210, false, 2},
        {"a stall reads a special page", 0x004214, 0, 0, kWaiting, 0, 0, 0, true, 17},
    };
    auto rig = steptest::loadWatchedMap(4363);
    ASSERT_TRUE(rig->loaded()) << rig->error();
    System& sys = rig->system();
    for (const uint32_t address : {0xC30000u, 0x00FF10u, 0x00FF14u}) steptest::placeAt(sys, address, {kNop});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        steptest::readyAt(sys, row.address);
        sys.quotient = kNop;
        sys.audio.t4363_guardFF10 = row.guardFF10;
        sys.audio.t4363_guardFF14 = row.guardFF14;
        sys.audio.portClearCountdown = row.wait;
        sys.interruptHoldOff = row.holdOff;
        const int32_t cycles = sys.cycles;
        rig->runSteps(1);
        EXPECT_EQ(sys.audio.t4363_guardFF10, row.guardFF10After);
        EXPECT_EQ(sys.audio.t4363_guardFF14, row.guardFF14After);
        EXPECT_EQ(sys.programCounter, row.stalls ? row.address : row.address + 1);
        EXPECT_EQ(sys.interruptHoldOff, row.holdOffAfter);
        const int32_t fetchAndNop = sys.accessTime(row.address) + CPU::internalCycle;  // a NOP is one operation
        EXPECT_EQ(sys.cycles - cycles, fetchAndNop);
        EXPECT_EQ(sys.audio.portClearCountdown, row.wait) << "the main CPU's step never counts the wait";
    }
}

struct Registers {
    uint32_t programCounter;
    uint16_t a, x, y, s, d;
    uint8_t dbr, p, openBus;
    bool operator==(const Registers&) const = default;
};

Registers registersOf(System& sys) {
    return {sys.programCounter, sys.a, sys.x, sys.y, sys.s, sys.d, sys.dbr, sys.getP(), sys.openBus};
}

// A stalled store changes nothing but the cycle counter: the opcode's access and one internal
// operation.
TEST(StepFunctions, Title4363StallLeavesTheMachineAsItWas) {
    auto rig = steptest::loadWatchedMap(4363);
    ASSERT_TRUE(rig->loaded()) << rig->error();
    System& sys = rig->system();
    steptest::placeAt(sys, 0xC30000, {0x8D, 0x00, 0x01});  // STA $0100
    steptest::readyAt(sys, 0xC30000);
    sys.a = 0x5A;
    sys.dbr = 0x7E;
    sys.audio.portClearCountdown = kWaiting;
    sys.interruptHoldOff = 5;
    const Registers registers = registersOf(sys);
    const std::vector<uint8_t> workRam(sys.workRam, sys.workRam + System::kWorkRamSize);
    const int32_t cycles = sys.cycles;

    rig->runSteps(1);

    EXPECT_TRUE(registersOf(sys) == registers);
    EXPECT_EQ(std::memcmp(sys.workRam, workRam.data(), workRam.size()), 0);
    EXPECT_EQ(sys.cycles - cycles, sys.accessTime(0xC30000) + CPU::internalCycle);
    EXPECT_EQ(sys.interruptHoldOff, 5);

    sys.audio.portClearCountdown = 0;  // the sound program moves on: the store runs
    rig->runSteps(1);
    EXPECT_EQ(rig->workRam(0x0100), 0x5A);
    EXPECT_EQ(sys.interruptHoldOff, 4);
}

// The cartridge's NMI handler lies at $00:FF10, counts frames and restarts a main loop that counts its
// passes; its sound program polls for about 20 frames. Under title 4363 each frame of the poll runs the
// 209 steps from $00:FF10 only: 9 for the handler, then 100 passes (210 steps would give 101).
// Otherwise the loop runs freely, thousands of passes a frame.
TEST(StepFunctions, Title4363StallHoldsPc) {
    constexpr int kFrames = 60;
    constexpr uint16_t kPassesIn209Steps = 100;
    constexpr int kFreePasses = 1000;  // far below a free frame's count
    struct Row {
        const char* name;
        uint16_t title;
        bool defaultStep;
        bool stalls;
    };
    const Row rows[] = {
        {"title 4363", 4363, false, true},
        {"title 4000", 4000, false, false},
        {"title 4363 on the default step", 4363, true, false},
    };
    for (const Row& row : rows) {
        testing::TitleRig rig(zund::besideProgram(SOUND_WAIT_BIN), {.titleNumber = row.title});
        ASSERT_TRUE(rig.loaded()) << rig.error();
        if (row.defaultStep) rig.system().stepFunction = static_cast<CPU::Handler>(&CPU::step);

        std::vector<int> passes;
        uint16_t count = rig.workRamWord(0x10);
        uint16_t frames = rig.workRamWord(0x12);
        for (int frame = 0; frame < kFrames; ++frame) {
            rig.runFrames(1);
            const uint16_t now = rig.workRamWord(0x10);
            passes.push_back(uint16_t(now - count));
            count = now;
            ASSERT_EQ(rig.workRamWord(0x12), frames + 1) << "one NMI a frame, frame " << frame;
            frames = rig.workRamWord(0x12);
        }
        ::testing::Message trace;
        trace << row.name << ", passes per frame:";
        for (const int n : passes) trace << ' ' << n;
        SCOPED_TRACE(trace);

        // The longest run of frames with exactly the passes of 209 steps.
        int runStart = 0, runLength = 0;
        for (int i = 0, length = 0; i < kFrames; ++i) {
            length = passes[i] == kPassesIn209Steps ? length + 1 : 0;
            if (length > runLength) runLength = length, runStart = i - length + 1;
        }
        if (row.stalls) {
            EXPECT_GE(runLength, 19);
            EXPECT_LE(runLength, 21);
            // One frame in which the poll ends, then free running.
            for (int i = runStart + runLength + 1; i < kFrames; ++i) EXPECT_GT(passes[i], kFreePasses) << "frame " << i;
            EXPECT_LT(runStart + runLength + 10, kFrames);
        } else {
            EXPECT_EQ(runLength, 0);
            for (int i = kFrames - 40; i < kFrames; ++i) EXPECT_GT(passes[i], kFreePasses) << "frame " << i;
        }
    }
}

}  // namespace
}  // namespace KMRD
