// The coprocessor's speed aids on consoles loaded as the titles that have them: the start and
// cache boosts of the budget, the recognition of polling loops in the status read, and the frame
// runner's pass over a recognised loop, which must leave the console exactly as executing the loop
// does (the cartridge rzpwait.s with each loop shape, fast path on and off).

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/coprocessors/rzp/WaitLoops.h"
#include "emulator/cpu/System.h"
#include "emulator/cpu/testing/TestLoader.h"

namespace KMRD::test {
namespace {

constexpr uint8_t kCacheBaseOpcode = 0x02;
constexpr uint8_t kStopOpcode = 0x00;

std::vector<uint8_t> waitImage(uint8_t shape) {
    std::ifstream file(PROGRAM_RZPWAIT_BIN, std::ios::binary);
    std::vector<uint8_t> image{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!image.empty()) image[0] = shape;  // the loop shape byte at $00:8000
    return image;
}

uint16_t imageWord(const std::vector<uint8_t>& image, uint32_t offset) {
    return uint16_t(image[offset] | image[offset + 1] << 8);
}

uint16_t ramWord(const uint8_t* memory, uint32_t at) { return uint16_t(memory[at] | memory[at + 1] << 8); }

class RzpWaitLoop : public ::testing::Test {
protected:
    void TearDown() override { System::s_waitLoopFastPath = true; }

    void load(uint16_t title, uint8_t shape = 0) {
        console = std::make_unique<testing::TestConsole>();
        ASSERT_TRUE(console->loadImage(waitImage(shape), testing::loadSettingsFor({title, 20, 12})))
            << console->error();
    }
    System& sys() { return console->system(); }

    // A start at bank:address through the register file, as the main CPU writes it.
    static void start(uint8_t bank, uint16_t address) {
        g_rzp.writeRegister(0x3034, bank);
        g_rzp.writeRegister(0x301E, uint8_t(address));
        g_rzp.writeRegister(0x301F, uint8_t(address >> 8));
    }
    // Running at bank:address with its opcode fetched ahead, as in the middle of a program.
    static void enter(uint8_t bank, uint16_t address) {
        g_rzp.regs[0x34] = bank;
        g_rzp.programBank = g_rzp.romBanks[bank];
        g_rzp.pipeline = g_rzp.programBank[address];
        g_rzp.regs[0x1E] = uint8_t(address + 1);
        g_rzp.regs[0x1F] = uint8_t((address + 1) >> 8);
        g_rzp.regs[0x30] |= 0x20;
    }
    static void grant() { g_rzp.writeRegister(0x303A, 0x18); }

    std::unique_ptr<testing::TestConsole> console;
};

// ---------------------------------------------------------------- start boost

struct StartBoostRow {
    uint16_t title;
    uint8_t bank;
    uint16_t address;
    int starts;
    int32_t boosted;  // the budget after the starts
    int32_t afterStop;
};

TEST_F(RzpWaitLoop, StartBoostRaisesUntilTheStop) {
    const StartBoostRow rows[] = {
        {4670, 7, 0xEE88, 1, 369, 289},
        {4670, 7, 0xEE89, 1, 289, 289},  // another address
        {4670, 6, 0xEE88, 1, 289, 289},  // another bank
        {4676, 7, 0xEE88, 2, 472, 369},  // no stop between: multiplied again, the stop gives back one
        {4676, 7, 0xEE88, 200, 16 * 289, 16 * 289},  // a loop of starts stops at the cap
        {4667, 7, 0xEE88, 1, 289, 289},  // a title without the boost
    };
    for (const StartBoostRow& row : rows) {
        SCOPED_TRACE(::testing::Message() << "title " << row.title << " starts " << row.starts);
        ASSERT_NO_FATAL_FAILURE(load(row.title));
        ASSERT_EQ(g_rzp.budget, 289);
        g_rzp.writeRegister(0x303A, 0);  // not granted: a start runs no slice
        g_rzp.romBanks[row.bank][row.address] = kStopOpcode;
        for (int i = 0; i < row.starts; ++i) start(row.bank, row.address);
        EXPECT_EQ(g_rzp.budget, row.boosted);
        grant();
        g_rzp.runSliceNow();
        ASSERT_FALSE(g_rzp.regs[0x30] & 0x20);
        EXPECT_EQ(g_rzp.budget, row.afterStop);
    }
}

// ---------------------------------------------------------------- cache boost

TEST_F(RzpWaitLoop, CacheBoostLastsItsSlicesAndARestartKeepsIt) {
    ASSERT_NO_FATAL_FAILURE(load(4667));
    grant();
    // $D058: cache base; $D059: a branch to itself with a no-operation in its delay slot.
    const uint8_t program[] = {kCacheBaseOpcode, 0x05, 0xFE, 0x01};
    std::memcpy(&g_rzp.romBanks[3][0xD058], program, sizeof program);
    enter(3, 0xD058);
    g_rzp.runSlice();
    EXPECT_EQ(g_rzp.budget, 419);
    EXPECT_EQ(g_rzp.cacheBoostCountdown, 47160);
    for (int i = 0; i < 100; ++i) g_rzp.runSlice();
    EXPECT_EQ(g_rzp.cacheBoostCountdown, 47060);
    enter(3, 0xD058);  // the instruction again: the countdown restarts, the budget stays
    g_rzp.runSlice();
    EXPECT_EQ(g_rzp.budget, 419);
    EXPECT_EQ(g_rzp.cacheBoostCountdown, 47160);
    for (int i = 0; i < 47159; ++i) g_rzp.runSlice();
    EXPECT_EQ(g_rzp.budget, 419);
    g_rzp.runSlice();
    EXPECT_EQ(g_rzp.budget, 289);
    EXPECT_EQ(g_rzp.cacheBoostCountdown, 0);

    // Another address, and a title without the boost, leave the budget.
    std::memcpy(&g_rzp.romBanks[3][0xD068], program, sizeof program);
    enter(3, 0xD068);
    g_rzp.runSlice();
    EXPECT_EQ(g_rzp.budget, 289);
    ASSERT_NO_FATAL_FAILURE(load(4670));
    grant();
    std::memcpy(&g_rzp.romBanks[3][0xD058], program, sizeof program);
    enter(3, 0xD058);
    g_rzp.runSlice();
    EXPECT_EQ(g_rzp.budget, 289);
}

// ---------------------------------------------------------------- recognition

struct RecognitionRow {
    const char* what;
    uint16_t title;
    uint32_t programCounter;
    uint8_t running, granted, pending, flagBefore;
    uint32_t descriptor, base;  // kUntouched: the fields keep their earlier values
    uint8_t flag;
};

constexpr uint32_t kUntouched = 0xA5A5A5A5;

TEST_F(RzpWaitLoop, StatusReadRecognisesKnownLoops) {
    const RecognitionRow rows[] = {
        {"B, all conditions", 4668, 0x7F782E, 1, 1, 0, 0, 2, 0x7F7829, 1},
        {"A of 4667", 4667, 0x7E4F00, 1, 1, 0, 0, 1, 0x7E4EFD, 1},
        {"A of 4674's second site", 4674, 0x7E4F3D, 1, 1, 0, 0, 1, 0x7E4F3A, 1},
        {"C of 4675", 4675, 0x7EDC81, 1, 1, 0, 0, 3, 0x7EDC7B, 1},
        {"D of 4669", 4669, 0x7EDEAF, 1, 1, 0, 0, 4, 0x7EDEA8, 1},
        {"flag already set", 4668, 0x7F782E, 1, 1, 0, 1, kUntouched, kUntouched, 1},
        {"running bit clear", 4668, 0x7F782E, 0, 1, 0, 0, 2, 0x7F7829, 0},
        {"not granted", 4668, 0x7F782E, 1, 0, 0, 0, 2, 0x7F7829, 0},
        {"interrupt pending", 4668, 0x7F782E, 1, 1, 1, 0, 2, 0x7F7829, 0},
        {"another address", 4668, 0x7F782F, 1, 1, 0, 0, kUntouched, kUntouched, 0},
        {"another bank", 4668, 0x7E782E, 1, 1, 0, 0, kUntouched, kUntouched, 0},
        {"another title's site", 4675, 0x7EDE5F, 1, 1, 0, 0, kUntouched, kUntouched, 0},
        {"title without an entry", 4000, 0x7F782E, 1, 1, 0, 0, kUntouched, kUntouched, 0},
    };
    for (const RecognitionRow& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(load(row.title));
        const uint8_t status = uint8_t(row.running ? 0x20 : 0);
        g_rzp.regs[0x30] = status;
        g_rzp.regs[0x3A] = uint8_t(row.granted ? 0x18 : 0x08);
        sys().interruptFlags = uint8_t(row.pending ? 0x80 : 0);
        sys().programCounter = row.programCounter;
        sys().waitLoopFlag = row.flagBefore;
        sys().waitLoopDescriptor = sys().waitLoopBase = kUntouched;
        EXPECT_EQ(g_rzp.readRegister(0x3030), status);
        EXPECT_EQ(g_rzp.regs[0x30], status) << "the status byte unchanged";
        EXPECT_EQ(sys().waitLoopDescriptor, row.descriptor);
        EXPECT_EQ(sys().waitLoopBase, row.base);
        EXPECT_EQ(sys().waitLoopFlag, row.flag);
    }
}

// A restored descriptor or base that no site gives names nothing: the fast path clears the flag and
// the instruction is stepped.
TEST_F(RzpWaitLoop, FastPathRefusesWhatNoSiteGives) {
    struct Row {
        const char* what;
        uint32_t descriptor, base, programCounter;
        uint8_t pending;
        bool taken;
    };
    const Row rows[] = {
        {"B on its LDA", 2, 0x7F7829, 0x7F782B, 0, true},
        {"B on its BRA", 2, 0x7F7829, 0x7F7829, 0, true},
        {"index above 4", 7, 0x7F7829, 0x7F782B, 0, false},
        {"index 0", 0, 0x7F7829, 0x7F782B, 0, false},
        {"a base no site gives", 2, 0x7F7828, 0x7F782A, 0, false},
        {"A's base with B's index", 2, 0x7F7904, 0x7F7904, 0, false},
        {"PC outside the loop", 2, 0x7F7829, 0x7F782C, 0, false},
        {"an interrupt pending", 2, 0x7F7829, 0x7F782B, 1, false},
    };
    ASSERT_NO_FATAL_FAILURE(load(4668));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        sys().waitLoopFlag = 1;
        sys().waitLoopDescriptor = row.descriptor;
        sys().waitLoopBase = row.base;
        sys().programCounter = row.programCounter;
        sys().interruptFlags = uint8_t(row.pending ? 0x40 : 0);
        const int32_t before = sys().cycles;
        EXPECT_EQ(sys().skipWaitLoop(), row.taken);
        EXPECT_EQ(sys().waitLoopFlag, row.taken ? 1 : 0);
        if (row.taken) {
            EXPECT_GE(sys().cycles, sys().eventTarget) << "up to the next event";
        } else {
            EXPECT_EQ(sys().cycles, before);
        }
    }
}

// ---------------------------------------------------------------- the fast path against execution

// What a run records through a step function of the test's own: main-CPU instructions executed
// inside the loop, and the console at the loop's exit and at every NMI entry.
struct Snapshot {
    int32_t cycles;
    int16_t line;
    uint32_t frame;
    uint16_t a, x, y, s, d;
    uint8_t dbr, p;
    bool operator==(const Snapshot&) const = default;
};

struct WaitRecord {
    uint32_t loopFirst = 0, loopEnd = 0, exitAddress = 0, nmiAddress = 0;
    long loopInstructions = 0;
    bool exited = false;
    Snapshot exit{};
    std::vector<Snapshot> nmiEntries;
    int flagAtNmiEntry = 0;
};

WaitRecord* g_waitRecord = nullptr;

Snapshot snapshotOf(CPU& cpu) {
    System& sys = cpu.system();
    return {sys.cycles, sys.currentLine, sys.frameNumber, sys.a, sys.x, sys.y, sys.s, sys.d, sys.dbr, sys.getP()};
}

struct RecordingStep : CPU {
    void step() {
        WaitRecord& record = *g_waitRecord;
        const uint32_t pc = programCounter & 0xFFFFFF;
        if (pc >= record.loopFirst && pc < record.loopEnd) ++record.loopInstructions;
        if (pc == record.exitAddress && !record.exited) {
            record.exited = true;
            record.exit = snapshotOf(*this);
        }
        if (pc == record.nmiAddress) {
            record.nmiEntries.push_back(snapshotOf(*this));
            record.flagAtNmiEntry += system().waitLoopFlag;
        }
        CPU::step();
    }
};

struct WaitRun {
    WaitRecord record;
    std::vector<uint8_t> workRam, cartridgeRam;
    uint16_t result = 0, frames = 0;
};

struct ShapeRow {
    char name;
    uint16_t title;
    uint8_t shape;
    uint32_t loopFirst, loopEnd;  // the copied loop without its exit jump
};

// One run of rzpwait with the loop shape of `row`, the fast path on or off.
WaitRun runWaitCartridge(std::unique_ptr<testing::TestConsole>& console, const ShapeRow& row, bool fastPath) {
    WaitRun out;
    System::s_waitLoopFastPath = fastPath;
    const std::vector<uint8_t> image = waitImage(row.shape);
    console = std::make_unique<testing::TestConsole>();
    if (!console->loadImage(image, testing::loadSettingsFor({row.title, 20, 12}))) {
        ADD_FAILURE() << console->error();
        return out;
    }
    System& sys = console->system();
    out.record.loopFirst = row.loopFirst;
    out.record.loopEnd = row.loopEnd;
    out.record.exitAddress = imageWord(image, 1);
    out.record.nmiAddress = imageWord(image, 3);
    g_waitRecord = &out.record;
    sys.stepFunction = static_cast<CPU::Handler>(&RecordingStep::step);
    // Frames until the program marks its end (a deadline only against hangs).
    for (int frame = 0; frame < 600 && ramWord(sys.workRam, 0x16) != 1; ++frame) sys.runFrame();
    g_waitRecord = nullptr;
    EXPECT_EQ(ramWord(sys.workRam, 0x16), 1) << "the loop ends";
    out.workRam.assign(sys.workRam, sys.workRam + System::kWorkRamSize);
    out.cartridgeRam.assign(sys.cartridgeRam, sys.cartridgeRam + 0x2000);
    out.result = ramWord(sys.cartridgeRam, 0x100);
    out.frames = ramWord(sys.workRam, 0x12);
    return out;
}

TEST_F(RzpWaitLoop, FastPathEqualsExecution) {
    const ShapeRow rows[] = {
        {'A', 4667, 0, 0x7E4EFD, 0x7E4F04},
        {'B', 4668, 1, 0x7F7829, 0x7F7832},
        {'C', 4669, 2, 0x7EDE5C, 0x7EDE61},
        {'D', 4669, 3, 0x7EDEEA, 0x7EDEEF},
    };
    for (const ShapeRow& row : rows) {
        SCOPED_TRACE(::testing::Message() << "descriptor " << row.name);
        const WaitRun executed = runWaitCartridge(console, row, false);
        const WaitRun skipped = runWaitCartridge(console, row, true);
        ASSERT_TRUE(executed.record.exited && skipped.record.exited);
        EXPECT_EQ(executed.result, uint16_t(5 * 30000)) << "the coprocessor's count";
        EXPECT_GE(executed.frames, 2) << "a wait of several frames";
        EXPECT_FALSE(executed.record.nmiEntries.empty());

        EXPECT_TRUE(skipped.record.exit == executed.record.exit) << "registers, line and cycle counter at the exit";
        EXPECT_TRUE(skipped.record.nmiEntries == executed.record.nmiEntries) << "NMIs taken at the same boundaries";
        EXPECT_EQ(skipped.record.flagAtNmiEntry, 0) << "the flag is clear when an NMI is taken";
        EXPECT_TRUE(skipped.workRam == executed.workRam);
        EXPECT_TRUE(skipped.cartridgeRam == executed.cartridgeRam);
        EXPECT_EQ(skipped.frames, executed.frames);
        EXPECT_GE(executed.record.loopInstructions, 10 * skipped.record.loopInstructions)
            << executed.record.loopInstructions << " executed against " << skipped.record.loopInstructions;
    }
}

}  // namespace
}  // namespace KMRD::test
