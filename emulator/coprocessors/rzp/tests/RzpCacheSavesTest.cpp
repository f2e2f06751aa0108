// Saves of either format with a program in the cache: taken in the middle of a cached program, of
// older streams without the marks, of lines the main CPU placed in the two formats of this program
// and of the older rule's, and the saves an earlier program wrote (fixtures).

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/coprocessors/rzp/tests/RzpEmulatorTest.h"
#include "emulator/coprocessors/rzp/tests/RzpHost.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/StateSaver.h"
#include "emulator/shell/state/tests/StateTestSupport.h"

namespace KMRD::test {
namespace {

constexpr uint16_t kOlderMarksTag = 0xFE4, kMarksTag = 0xFE6;

// A QuickSave without the chunks of `tags`, under the magic that needs no checksum.
std::vector<uint8_t> withoutRows(const std::vector<uint8_t>& save, std::initializer_list<uint16_t> tags) {
    std::vector<uint8_t> out(save.begin(), save.begin() + quicksave::kHeaderBytes);
    uint32_t end = quicksave::kHeaderBytes;
    for (const shell_test::QuickSaveChunk& chunk : shell_test::quickSaveChunks(save)) {
        end = chunk.payload + chunk.length;
        bool dropped = false;
        for (const uint16_t tag : tags) dropped = dropped || chunk.tag == tag;
        if (!dropped) out.insert(out.end(), save.begin() + chunk.start, save.begin() + end);
    }
    out.insert(out.end(), save.begin() + end, save.end());  // the end mark
    for (int i = 0; i < 4; ++i) out[size_t(i)] = uint8_t(quicksave::kMagicOldA >> (8 * i));
    return out;
}

// A StateSaver stream of `version` without the last `bytes` (the graphics coprocessor's newest fields
// end the stream).
std::vector<uint8_t> olderStream(const std::vector<uint8_t>& stream, uint32_t version, size_t bytes) {
    std::vector<uint8_t> out(stream.begin(), stream.end() - std::ptrdiff_t(bytes));
    for (int i = 0; i < 4; ++i) out[size_t(4 + i)] = uint8_t(version >> (8 * i));
    shell_test::redigest(out);
    return out;
}

std::vector<uint8_t> quickSaveOf(System& system) {
    std::vector<uint8_t> save(quicksave::boundFor(system));
    save.resize(quicksave::Write(system, save.data(), uint32_t(save.size())));
    return save;
}

std::vector<uint8_t> stateSaverOf(System& system) {
    std::vector<uint8_t> stream(statesaver::capacityFor(system));
    stream.resize(statesaver::WriteState(system, stream.data(), uint32_t(stream.size())));
    return stream;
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


// A QuickSave without the marks' rows and a StateSaver stream of version 3 load with every line
// invalid: with neither grant the program then waits for the ROM.
TEST_F(RzpCacheSaves, OlderStatesLoadWithEveryLineInvalid) {
    const std::vector<uint8_t> oldQuick = withoutRows(quickSave, {kOlderMarksTag, kMarksTag});
    // A version-3 stream ends before the marks and the placed lines, and lacks the frame's visible-line
    // count, the picture unit's last field: behind it three fitted words and this block (its fitted byte
    // and 793 bytes).
    std::vector<uint8_t> withoutCount(stateSaver.begin(), stateSaver.end() - 8);
    const size_t count = withoutCount.size() - 794 - 12 - 2;
    ASSERT_EQ(withoutCount[count] | withoutCount[count + 1] << 8, 224);
    withoutCount.erase(withoutCount.begin() + std::ptrdiff_t(count), withoutCount.begin() + std::ptrdiff_t(count) + 2);
    const std::vector<uint8_t> oldState = olderStream(withoutCount, 3, 0);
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

// A line placed for the window at $8000 with a ROM or a RAM program bank, saved in this program's
// formats and in the older rule's (no placed lines: a QuickSave without their row, a StateSaver stream
// before their version), then started at $8000 without grants, after a $3030 = 0 or not. The older
// rule's marks are kept for a ROM bank and dropped for a RAM bank; only this program's formats keep
// the placed lines, which keep the window at a $3030 = 0. A start that waits with a RAM bank runs the
// RAM's own bytes at $8000 once the RAM is granted, not the placed line.
class RzpPlacedLineSaves : public RzpEmulatorTest {};

TEST_F(RzpPlacedLineSaves, EachFormatKeepsWhatItsRuleKeeps) {
    ASSERT_NO_FATAL_FAILURE(load());
    int cases = 0;
    for (const uint8_t bank : {uint8_t(0x00), uint8_t(0x70)}) {
        g_rzp.reset();
        g_rzp.budget = 289;
        hostWrite(0x303A, 0x00);
        hostWrite(0x3034, bank);
        hostWrite(0x303E, 0x00);
        hostWrite(0x303F, 0x80);
        const std::vector<uint8_t> ramProgram = setR1Program(0x2222);
        for (size_t i = 0; i < ramProgram.size(); ++i) g_rzp.romBanks[0x70][0x8000 + i] = ramProgram[i];
        placeInCache(setR1Program(0x7FFF));
        const std::vector<uint8_t> quickSave = quickSaveOf(sys()), stateSaver = stateSaverOf(sys());
        ASSERT_FALSE(quickSave.empty());
        ASSERT_FALSE(stateSaver.empty());
        const std::vector<uint8_t> olderQuickSave = withoutRows(quickSave, {kMarksTag});
        const std::vector<uint8_t> olderStateSaver = olderStream(stateSaver, statesaver::kPlacedLinesVersion - 1, 4);
        for (const bool current : {true, false})
            for (const SaveFormat& format : current ? formats(quickSave, stateSaver)
                                                    : formats(olderQuickSave, olderStateSaver))
                for (const bool statusZero : {false, true}) {
                    SCOPED_TRACE(std::string(format.what) + (current ? " of this program" : " of the older rule") +
                                 (bank == 0 ? ", ROM bank" : ", RAM bank") + (statusZero ? ", $3030 = 0" : ""));
                    ++cases;
                    g_rzp.reset();
                    ASSERT_TRUE(format.load());
                    hostWrite(0x3002, 0x00);
                    hostWrite(0x3003, 0x00);
                    if (statusZero) hostWrite(0x3030, 0x00);
                    startHere(0x8000);
                    const bool marksKept = current || bank == 0x00;
                    const bool runs = marksKept && (current || !statusZero);
                    EXPECT_EQ(coprocessorRunning(), !runs);
                    EXPECT_EQ(fileRegister(1), runs ? 0x7FFF : 0x0000);
                    if (runs || bank != 0x70) continue;
                    hostWrite(0x303A, RZP::kGrantRam);
                    for (int i = 0; i < 8 && coprocessorRunning(); ++i) g_rzp.runSlice();
                    EXPECT_FALSE(coprocessorRunning());
                    EXPECT_EQ(fileRegister(1), 0x2222);
                }
    }
    EXPECT_EQ(cases, 16);
}

// Saves an earlier program (commit 5af32fc) wrote, whose rule filled cache lines from RAM banks too:
// the rzpcompute cartridge loaded, `iwt r1,#$1111; stop` at $70:0000 run with both grants, so line 0
// holds it. After a load of either format, RAM code the main CPU rewrites runs as written.
std::vector<uint8_t> olderFixture(const char* name) {
    const std::string path = std::string(TEST_SOURCE_ROOT "/emulator/coprocessors/rzp/tests/fixtures/") + name;
    std::vector<uint8_t> bytes;
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    uint8_t buffer[65536];
    for (int n; (n = gzread(file, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    gzclose(file);
    return bytes;
}

class RzpOlderSaves : public RzpEmulatorTest {};

TEST_F(RzpOlderSaves, RewrittenRamCodeRunsAsWritten) {
    ASSERT_NO_FATAL_FAILURE(load());
    const std::vector<uint8_t> quickSave = olderFixture("ram-line.quicksave.gz");
    const std::vector<uint8_t> stateSaver = olderFixture("ram-line.statesaver.gz");
    ASSERT_FALSE(quickSave.empty());
    ASSERT_GE(stateSaver.size(), 8u);
    ASSERT_EQ(shell_test::le32(stateSaver, 4), 4u) << "a stream of version 4";
    for (const SaveFormat& format : formats(quickSave, stateSaver)) {
        SCOPED_TRACE(format.what);
        g_rzp.reset();
        ASSERT_TRUE(format.load());
        ASSERT_EQ(g_rzp.regs[0x34], 0x70);
        ASSERT_EQ(fileRegister(1), 0x1111);
        const std::vector<uint8_t> rewritten = setR1Program(0x2222);
        for (size_t i = 0; i < rewritten.size(); ++i) g_rzp.romBanks[0x70][i] = rewritten[i];
        startAtZero();
        for (int i = 0; i < 8 && coprocessorRunning(); ++i) g_rzp.runSlice();
        EXPECT_FALSE(coprocessorRunning());
        EXPECT_EQ(fileRegister(1), 0x2222);
    }
}

}  // namespace
}  // namespace KMRD::test
