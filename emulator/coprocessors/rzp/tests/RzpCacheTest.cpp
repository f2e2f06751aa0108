// Code run from the cache memory: the main CPU writes a program into $3100-$32FF and starts it with
// neither grant, a program run from ROM fills the cache and runs again from it, the valid marks and
// what clears them, and a save of either format taken in the middle of a cached program.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>


#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/coprocessors/rzp/tests/RzpEmulatorTest.h"
#include "emulator/coprocessors/rzp/tests/RzpMachine.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/Sha1Kernel.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/StateSaver.h"

namespace KMRD::test {
namespace {

constexpr uint8_t kCacheFlagBits = 0x1E;  // zero, carry, sign, overflow

// iwt r1,#$7FFF; iwt r0,#$8001; with r1; adc r0; stop; nop, padded with no-operations to the whole
// 16-byte line (a line is valid once its last byte is written). R1 = $7FFF + $8001 = $0000, carry
// and zero set: the flag byte $06.
const std::vector<uint8_t> kCacheProgram = {0xF1, 0xFF, 0x7F, 0xF0, 0x01, 0x80, 0x21, 0x3D,
                                       0x50, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};

void hostWrite(uint16_t address, uint8_t value) { g_rzp.writeRegister(address, value); }

void writeProgramToCache() {
    for (size_t i = 0; i < kCacheProgram.size(); ++i) hostWrite(uint16_t(0x3100 + i), kCacheProgram[i]);
}

// R15 = 0 through $301E/$301F: the start runs a slice at once.
void startAtZero() {
    g_rzp.ranThisSlice = 0;
    hostWrite(0x301E, 0x00);
    hostWrite(0x301F, 0x00);
}

bool coprocessorRunning() { return g_rzp.regs[0x30] & 0x20; }
uint16_t fileRegister(int n) { return uint16_t(g_rzp.regs[2 * n] | g_rzp.regs[2 * n + 1] << 8); }

void expectCacheProgramResults() {
    EXPECT_FALSE(coprocessorRunning());
    EXPECT_EQ(fileRegister(1), 0x0000);
    EXPECT_EQ(fileRegister(0), 0x8001);
    EXPECT_EQ(g_rzp.regs[0x30] & kCacheFlagBits, 0x06);
}

TEST(RzpCache, ProgramWrittenByTheMainCpuRunsWithoutGrants) {
    RzpMachine m;
    hostWrite(0x303A, 0x00);
    writeProgramToCache();
    EXPECT_EQ(g_rzp.cacheValid, 1u) << "the line's last byte marks it";
    startAtZero();
    expectCacheProgramResults();
}

TEST(RzpCache, ProgramFromRomThenFromTheCacheItFilled) {
    RzpMachine m;
    m.put(0x00, 0x0000, kCacheProgram);
    startAtZero();
    expectCacheProgramResults();
    EXPECT_EQ(g_rzp.cacheValid, 1u) << "the fetches filled line 0";
    EXPECT_EQ(std::memcmp(g_rzp.regs + 0x100, kCacheProgram.data(), kCacheProgram.size()), 0);

    // The ROM now holds stops: only the cache can give the same results, and it runs without grants.
    m.put(0x00, 0x0000, std::vector<uint8_t>(16, 0x00));
    hostWrite(0x303A, 0x00);
    m.setReg(0, 0);
    m.setReg(1, 0x1234);
    m.setStatus(0);
    startAtZero();
    expectCacheProgramResults();
}

TEST(RzpCache, WithoutGrantsAStepOutsideTheCacheWaits) {
    RzpMachine m;
    m.put(0x00, 0x0000, kCacheProgram);
    hostWrite(0x303A, 0x00);
    startAtZero();
    EXPECT_TRUE(coprocessorRunning()) << "the first fetch needs the ROM";
    EXPECT_EQ(fileRegister(15), 0x0000);
    EXPECT_EQ(g_rzp.pipeline, 1u);
    EXPECT_EQ(g_rzp.cacheValid, 0u);

    // Granting the ROM lets it run on to the stop.
    g_rzp.ranThisSlice = 0;
    hostWrite(0x303A, 0x10);
    g_rzp.runSlice();
    expectCacheProgramResults();
}

TEST(RzpCache, ValidMarksAreClearedByCacheBaseLongJumpAndAStopThroughTheStatus) {
    struct Case {
        const char* what;
        std::function<void(RzpMachine&)> act;
        uint32_t marksAfter;
    };
    const Case cases[] = {
        {"a stop through $3030",
         [](RzpMachine& m) {
             m.put(0x00, 0x0400, {0x01, 0x00, 0x01});  // nop; stop
             m.enter(0x00, 0x0400);
             g_rzp.regs[0x3F] = 0x04;
             hostWrite(0x3030, 0x00);
             EXPECT_EQ(g_rzp.regs[0x3E] | g_rzp.regs[0x3F] << 8, 0) << "the window back at 0";
         },
         0},
        {"a write of $3030 that keeps running leaves them",
         [](RzpMachine& m) {
             m.put(0x00, 0x0400, {0x01, 0x00, 0x01});  // nop; stop
             m.enter(0x00, 0x0400);
             g_rzp.ranThisSlice = 0;
             hostWrite(0x3030, 0x20);
         },
         0xFFFFFFFFu},
        // cache at $0300; its next fetch ($0302) lies in the new window and fills line 0 again.
        {"the cache base instruction",
         [](RzpMachine& m) {
             m.put(0x00, 0x0300, {0x02, 0x00, 0x01});
             m.enter(0x00, 0x0300);
             ASSERT_TRUE(m.runToStop(10));
             EXPECT_EQ(g_rzp.regs[0x3E] | g_rzp.regs[0x3F] << 8, 0x0300);
         },
         1},
        // from r1; ljmp r2 (bank 5, $0500); its delay slot; then stop at $05:0500.
        {"the long jump",
         [](RzpMachine& m) {
             m.put(0x00, 0x0300, {0xB1, 0x3D, 0x9A, 0x01, 0x01});
             m.put(0x05, 0x0500, {0x00, 0x01});
             m.setReg(1, 0x0500);
             m.setReg(2, 0x0005);
             m.enter(0x00, 0x0300);
             ASSERT_TRUE(m.runToStop(10));
             EXPECT_EQ(g_rzp.regs[0x3E] | g_rzp.regs[0x3F] << 8, 0x0500);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RzpMachine m;
        g_rzp.cacheValid = 0xFFFFFFFFu;
        c.act(m);
        EXPECT_EQ(g_rzp.cacheValid, c.marksAfter);
    }
}

// A cache window anywhere in the 64 KiB (as a state file may set it) reads only the cache memory and
// the program bank.
TEST(RzpCache, WindowAtTheBankEndStaysInsideTheCache) {
    RzpMachine m;
    g_rzp.regs[0x3E] = 0xF8;  // not on a line boundary: the run aligns it
    g_rzp.regs[0x3F] = 0xFF;
    m.put(0x00, 0xFFF0, std::vector<uint8_t>(16, 0xD1));  // inc r1 up to the bank end
    m.put(0x00, 0x0000, {0x00, 0x01});
    m.enter(0x00, 0xFFF0);
    ASSERT_TRUE(m.runToStop(64));
    EXPECT_EQ(m.reg(1), 16);
    EXPECT_EQ(g_rzp.cacheValid & 3u, 3u) << "lines 0 ($FFF0) and 1 ($0000, past the wrap) filled";
}

// ---------------------------------------------------------------- the valid marks

// Bytes at $3100 on, as the main CPU writes them, padded with no-operations to whole lines.
void placeInCache(std::vector<uint8_t> bytes) {
    bytes.resize((bytes.size() + RZP::kCacheLineBytes - 1) / RZP::kCacheLineBytes * RZP::kCacheLineBytes, 0x01);
    for (size_t i = 0; i < bytes.size(); ++i) hostWrite(uint16_t(0x3100 + i), bytes[i]);
}

// $3034 and R15 through $301E/$301F: the start runs a slice at once.
void startAt(uint8_t bank, uint16_t address) {
    hostWrite(0x3034, bank);
    g_rzp.ranThisSlice = 0;
    hostWrite(0x301E, uint8_t(address));
    hostWrite(0x301F, uint8_t(address >> 8));
}

// iwt r1,#$7FFF; stop; nop
const std::vector<uint8_t> kSetR1 = {0xF1, 0xFF, 0x7F, 0x00, 0x01};

// What the marks keep and what clears them, each row ending in a start: a kept line runs without
// grants, a cleared one waits for the ROM with R1 untouched; a line of another bank never runs.
TEST(RzpCache, MarksFollowTheProgramBankTheCacheBaseAndARealStop) {
    struct Case {
        const char* what;
        std::function<void(RzpMachine&)> act;  // ends in a start
        bool stops;
        uint16_t r1;
    };
    const Case cases[] = {
        {"another bank's routine inside the window",
         [](RzpMachine& m) {
             // cache; iwt r1,#$1111; stop; nop; iwt r1,#$3333; stop
             m.put(0x01, 0x8000, {0x02, 0xF1, 0x11, 0x11, 0x00, 0x01, 0xF1, 0x33, 0x33, 0x00, 0x01});
             startAt(0x01, 0x8000);
             ASSERT_FALSE(coprocessorRunning());
             ASSERT_EQ(fileRegister(1), 0x1111);
             ASSERT_EQ(g_rzp.cacheValid, 1u);
             m.put(0x02, 0x8006, {0xF1, 0x22, 0x22, 0x00, 0x01});  // iwt r1,#$2222; stop
             startAt(0x02, 0x8006);
         },
         true, 0x2222},
        {"a cached program that sets the cache base it runs from",
         [](RzpMachine&) {
             hostWrite(0x303A, 0x00);
             placeInCache({0x02, 0xF1, 0xFF, 0x7F, 0x00, 0x01});  // cache; iwt r1,#$7FFF; stop; nop
             startAt(0x00, 0x0000);
         },
         true, 0x7FFF},
        // Stopped after its first two steps (nop, cache) with the window at $8000.
        {"a stop through $3030 puts the window at 0",
         [](RzpMachine& m) {
             m.put(0x00, 0x8000, {0x02, 0x01, 0x00});  // cache; nop; stop
             g_rzp.budget = 2;
             startAt(0x00, 0x8000);
             ASSERT_TRUE(coprocessorRunning());
             ASSERT_EQ(g_rzp.regs[0x3E] | g_rzp.regs[0x3F] << 8, 0x8000);
             hostWrite(0x3030, 0x00);
             hostWrite(0x303A, 0x00);
             g_rzp.budget = 289;
             placeInCache(kSetR1);
             startAt(0x00, 0x0000);
         },
         true, 0x7FFF},
        {"$3030 = 0 to an idle coprocessor keeps the lines",
         [](RzpMachine&) {
             hostWrite(0x303A, 0x00);
             placeInCache(kSetR1);
             hostWrite(0x3030, 0x00);
             startAt(0x00, 0x0000);
         },
         true, 0x7FFF},
        {"$3034 with the same bank keeps the lines",
         [](RzpMachine&) {
             hostWrite(0x303A, 0x00);
             placeInCache(kSetR1);
             hostWrite(0x3034, 0x80);
             startAt(0x00, 0x0000);
         },
         true, 0x7FFF},
        {"$3034 with another bank clears them",
         [](RzpMachine&) {
             hostWrite(0x303A, 0x00);
             placeInCache(kSetR1);
             hostWrite(0x3034, 0x01);
             startAt(0x01, 0x0000);
         },
         false, 0},
        {"a write of $303E clears them",
         [](RzpMachine&) {
             hostWrite(0x303A, 0x00);
             placeInCache(kSetR1);
             hostWrite(0x303E, 0x00);
             startAt(0x00, 0x0000);
         },
         false, 0},
        {"a write of $303F clears them",
         [](RzpMachine&) {
             hostWrite(0x303A, 0x00);
             placeInCache(kSetR1);
             hostWrite(0x303F, 0x00);
             startAt(0x00, 0x0000);
         },
         false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RzpMachine m;
        c.act(m);
        EXPECT_EQ(coprocessorRunning(), !c.stops);
        EXPECT_EQ(fileRegister(1), c.r1);
    }
}

// The whole console's saves, taken after three steps of the cached program, with neither grant (the
// rzpcompute cartridge only gives the console a fitted coprocessor).
class RzpCacheSaves : public RzpEmulatorTest {
protected:
    void SetUp() override {
        RzpEmulatorTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(load());
        g_rzp.reset();  // whatever the load ran of the cartridge's own program; no frame runs from here
        g_rzp.budget = 3;
        hostWrite(0x303A, 0x00);
        writeProgramToCache();
        startAtZero();
        ASSERT_TRUE(coprocessorRunning());
        ASSERT_EQ(fileRegister(0), 0x8001) << "nop, iwt r1, iwt r0 ran";
        quickSave.resize(quicksave::boundFor(sys()));
        quickSave.resize(emu.SaveData(1, quickSave.data(), uint32_t(quickSave.size()), 0));
        ASSERT_FALSE(quickSave.empty());
        stateSaver.resize(statesaver::capacityFor(sys()));
        stateSaver.resize(statesaver::WriteState(sys(), stateSaver.data(), uint32_t(stateSaver.size())));
        ASSERT_FALSE(stateSaver.empty());
    }

    // Slices to the stop; the register file afterwards.
    std::vector<uint8_t> finish() {
        for (int i = 0; i < 100 && coprocessorRunning(); ++i) g_rzp.runSlice();
        return {g_rzp.regs, g_rzp.regs + RZP::kRegisterFileBytes};
    }

    std::vector<uint8_t> quickSave, stateSaver;
};

TEST_F(RzpCacheSaves, BothFormatsResumeTheCachedProgram) {
    const std::vector<uint8_t> expected = finish();
    expectCacheProgramResults();
    for (const SaveFormat& format : formats(quickSave, stateSaver)) {
        SCOPED_TRACE(format.what);
        g_rzp.reset();
        ASSERT_TRUE(format.load());
        EXPECT_EQ(g_rzp.cacheValid, 1u);
        EXPECT_TRUE(coprocessorRunning());
        EXPECT_EQ(finish(), expected);
    }
}

// A QuickSave without the marks' row and a StateSaver stream of version 3 load with every line
// invalid: with neither grant the program then waits for the ROM.
TEST_F(RzpCacheSaves, OlderStatesLoadWithEveryLineInvalid) {
    std::vector<uint8_t> oldQuick = quickSave;
    // The marks' row is the last chunk: two header bytes and four payload bytes before the end mark.
    const size_t row = oldQuick.size() - 5 - 6;
    ASSERT_EQ(oldQuick[row], 0x4F);
    ASSERT_EQ(oldQuick[row + 1], 0xE4);
    oldQuick[row + 1] = 0xE5;  // past every row: read as the end
    for (int i = 0; i < 4; ++i) oldQuick[size_t(i)] = uint8_t(quicksave::kMagicOldA >> (8 * i));  // no checksum

    std::vector<uint8_t> oldState = stateSaver;
    oldState.resize(oldState.size() - 4);  // the marks end the stream
    oldState[4] = 3;
    uint8_t digest[20];
    sha1Kernel(digest, oldState.data() + statesaver::kDigestedFrom, oldState.size() - statesaver::kDigestedFrom);
    std::memcpy(oldState.data() + statesaver::kDigestOffset, digest, sizeof digest);

    for (const SaveFormat& format : formats(oldQuick, oldState)) {
        SCOPED_TRACE(format.what);
        g_rzp.cacheValid = 0xFFFFFFFFu;
        ASSERT_TRUE(format.load());
        EXPECT_EQ(g_rzp.cacheValid, 0u);
        EXPECT_EQ(fileRegister(0), 0x8001);
        finish();
        EXPECT_TRUE(coprocessorRunning()) << "the next fetch needs the ROM";
        EXPECT_EQ(fileRegister(1), 0x7FFF);
    }
}

}  // namespace
}  // namespace KMRD::test
