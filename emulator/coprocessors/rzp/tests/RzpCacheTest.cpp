// Code run from the cache memory: the main CPU writes a program into $3100-$32FF and starts it with
// neither grant, a program run from ROM fills the cache and runs again from it, the valid marks and
// what clears or keeps them, and the steps that wait for a missing grant.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "emulator/coprocessors/rzp/RZP.h"
#include "emulator/coprocessors/rzp/tests/RzpHost.h"
#include "emulator/coprocessors/rzp/tests/RzpMachine.h"

namespace KMRD::test {
namespace {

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
        {"a stop of the running program through $3030",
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

// iwt r1,#$7FFF; stop; nop
const std::vector<uint8_t> kSetR1 = {0xF1, 0xFF, 0x7F, 0x00, 0x01};

// iwt r1,#$7FFF; nop x 12; stop as the line's last byte
const std::vector<uint8_t> kSetR1EndingTheLine = {0xF1, 0xFF, 0x7F, 0x01, 0x01, 0x01, 0x01, 0x01,
                                                  0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00};

// iwt r1,#$1111; stop; nop and the same with $2222
const std::vector<uint8_t> kSetR1To1111 = {0xF1, 0x11, 0x11, 0x00, 0x01};
const std::vector<uint8_t> kSetR1To2222 = {0xF1, 0x22, 0x22, 0x00, 0x01};

// The one rule of the window and the marks, each row ending in a start with neither grant unless it
// says otherwise: a kept line runs, a cleared one waits for the ROM with R1 untouched, a line of
// other bytes never runs.
TEST(RzpCache, WindowAndMarksFollowOneRule) {
    struct Case {
        const char* what;
        std::function<void(RzpMachine&)> act;  // ends in a start
        bool stops;
        uint16_t r1;
    };
    const Case cases[] = {
        {"(a) another bank's routine inside the window",
         [](RzpMachine& m) {
             // cache; iwt r1,#$1111; stop; nop; iwt r1,#$3333; stop
             m.put(0x01, 0x8000, {0x02, 0xF1, 0x11, 0x11, 0x00, 0x01, 0xF1, 0x33, 0x33, 0x00, 0x01});
             startAt(0x01, 0x8000);
             ASSERT_FALSE(coprocessorRunning());
             ASSERT_EQ(fileRegister(1), 0x1111);
             ASSERT_EQ(g_rzp.cacheValid, 1u);
             m.put(0x02, 0x8006, kSetR1To2222);
             startAt(0x02, 0x8006);
         },
         true, 0x2222},
        {"(b) a placed program that sets the cache base it runs from",
         [](RzpMachine&) {
             hostWrite(0x303A, 0x00);
             placeInCache({0x02, 0xF1, 0xFF, 0x7F, 0x00, 0x01});  // cache; iwt r1,#$7FFF; stop; nop
             startAtZero();
         },
         true, 0x7FFF},
        {"(c) $3030 = 0 after a program that stopped by itself puts the window at 0",
         [](RzpMachine& m) {
             m.put(0x00, 0x8000, {0x02, 0x00, 0x01});  // cache; stop
             startAt(0x00, 0x8000);
             ASSERT_FALSE(coprocessorRunning());
             ASSERT_EQ(windowBase(), 0x8000);
             hostWrite(0x3030, 0x00);
             hostWrite(0x303A, 0x00);
             placeInCache(kSetR1);
             startAtZero();
         },
         true, 0x7FFF},
        {"a line placed after a program that stopped at $8000 runs there after $3030 = 0",
         [](RzpMachine& m) {
             m.put(0x00, 0x8000, {0x02, 0x00, 0x01});  // cache; stop
             startAt(0x00, 0x8000);
             ASSERT_FALSE(coprocessorRunning());
             hostWrite(0x303A, 0x00);
             placeInCache(kSetR1);
             hostWrite(0x3030, 0x00);
             EXPECT_EQ(windowBase(), 0x8000) << "the placed line keeps its window";
             startAt(0x00, 0x8000);
         },
         true, 0x7FFF},
        // The byte after the stop lies in line 1, which nothing marked.
        {"a stop at a placed line's 16th byte",
         [](RzpMachine&) {
             hostWrite(0x303A, 0x00);
             placeInCache(kSetR1EndingTheLine);
             startAtZero();
         },
         true, 0x7FFF},
        {"a stop at a placed line's 16th byte for a RAM bank",
         [](RzpMachine&) {
             hostWrite(0x303A, 0x00);
             hostWrite(0x3034, 0x70);
             placeInCache(kSetR1EndingTheLine);
             startAtZero();
         },
         true, 0x7FFF},
        {"(d) $3030 = 0 to the idle coprocessor with the window at 0 keeps the lines",
         [](RzpMachine&) {
             hostWrite(0x303A, 0x00);
             placeInCache(kSetR1);
             hostWrite(0x3030, 0x00);
             startAtZero();
         },
         true, 0x7FFF},
        {"(e) $3034 with the bank it holds keeps the lines",
         [](RzpMachine&) {
             hostWrite(0x303A, 0x00);
             placeInCache(kSetR1);
             hostWrite(0x3034, 0x00);
             startAtZero();
         },
         true, 0x7FFF},
        {"(e) $3034 with the bank it holds above bit 7 keeps the lines",
         [](RzpMachine&) {
             hostWrite(0x303A, 0x00);
             placeInCache(kSetR1);
             hostWrite(0x3034, 0x80);
             startAtZero();
         },
         true, 0x7FFF},
        {"$3034 with another bank clears them",
         [](RzpMachine&) {
             hostWrite(0x303A, 0x00);
             placeInCache(kSetR1);
             startAt(0x01, 0x0000);
         },
         false, 0},
        {"(f) RAM code the main CPU rewrote runs as written",
         [](RzpMachine& m) {
             m.put(0x70, 0x0000, kSetR1To1111);
             startAt(0x70, 0x0000);
             ASSERT_FALSE(coprocessorRunning());
             ASSERT_EQ(fileRegister(1), 0x1111);
             m.put(0x70, 0x0000, kSetR1To2222);
             hostWrite(0x3030, 0x00);
             startAtZero();
         },
         true, 0x2222},
        {"(f) a line placed for a RAM bank runs instead of the RAM",
         [](RzpMachine& m) {
             hostWrite(0x303A, 0x00);
             m.put(0x70, 0x0000, kSetR1To1111);
             hostWrite(0x3034, 0x70);
             placeInCache(kSetR1);
             startAtZero();
         },
         true, 0x7FFF},
        {"(g) $303E and $303F with the base they hold keep the lines",
         [](RzpMachine&) {
             hostWrite(0x303A, 0x00);
             placeInCache(kSetR1);
             hostWrite(0x303E, 0x00);
             hostWrite(0x303F, 0x00);
             startAtZero();
         },
         true, 0x7FFF},
        {"(g) $303E within the line of the base keeps the lines",
         [](RzpMachine&) {
             hostWrite(0x303A, 0x00);
             placeInCache(kSetR1);
             hostWrite(0x303E, 0x05);
             startAtZero();
         },
         true, 0x7FFF},
        // Kept, the placed line would run at the new base.
        {"(g) $303E and $303F with another base clear them",
         [](RzpMachine&) {
             hostWrite(0x303A, 0x00);
             placeInCache(kSetR1);
             hostWrite(0x303E, 0x00);
             hostWrite(0x303F, 0x80);
             EXPECT_EQ(g_rzp.cacheValid, 0u);
             startAt(0x00, 0x8000);
         },
         false, 0},
        // Stopped after its first two steps (cache, nop) with the window at $8000.
        {"$3030 = 0 to a running program puts the window at 0",
         [](RzpMachine& m) {
             m.put(0x00, 0x8000, {0x02, 0x01, 0x00});  // cache; nop; stop
             g_rzp.budget = 2;
             startAt(0x00, 0x8000);
             ASSERT_TRUE(coprocessorRunning());
             ASSERT_EQ(windowBase(), 0x8000);
             hostWrite(0x3030, 0x00);
             hostWrite(0x303A, 0x00);
             g_rzp.budget = 289;
             placeInCache(kSetR1);
             startAtZero();
         },
         true, 0x7FFF},
        // iwt r2,#0; iwt r4,#$000B; from r4; ljmp r2; nop (delay slot); stop (passed over); at $000B
        // iwt r1,#$7FFF; stop; nop.
        {"a placed program's long jump to its own bank and base runs on",
         [](RzpMachine&) {
             hostWrite(0x303A, 0x00);
             placeInCache({0xF2, 0x00, 0x00, 0xF4, 0x0B, 0x00, 0xB4, 0x3D, 0x9A, 0x01, 0x00, 0xF1, 0xFF, 0x7F,
                           0x00, 0x01});
             startAtZero();
         },
         true, 0x7FFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RzpMachine m;
        c.act(m);
        EXPECT_EQ(coprocessorRunning(), !c.stops);
        EXPECT_EQ(fileRegister(1), c.r1);
    }
}

// A stop at a placed line's 16th byte: the byte after it, in line 1, is dropped either way, but read
// first where it may be read (the program bank with its grant), so that a granted ROM bank fills
// line 1 and a RAM bank or a missing grant leaves it unmarked.
TEST(RzpCache, AStopReadsTheByteAfterItOnlyWhereItMayBeRead) {
    struct Case {
        const char* what;
        uint8_t bank;
        uint8_t grants;
        bool fills;
    };
    const Case cases[] = {
        {"ROM bank, both grants", 0x00, RZP::kGrantBoth, true}, {"ROM bank, the ROM grant", 0x00, RZP::kGrantRom, true},
        {"ROM bank, the RAM grant", 0x00, RZP::kGrantRam, false}, {"ROM bank, neither grant", 0x00, 0x00, false},
        {"RAM bank, both grants", 0x70, RZP::kGrantBoth, false},  {"RAM bank, neither grant", 0x70, 0x00, false},
    };
    std::vector<uint8_t> line1(RZP::kCacheLineBytes);
    for (size_t i = 0; i < line1.size(); ++i) line1[i] = uint8_t(0xA0 + i);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RzpMachine m;
        m.put(c.bank, 0x0010, line1);
        hostWrite(0x3034, c.bank);
        hostWrite(0x303A, c.grants);
        placeInCache(kSetR1EndingTheLine);
        startAtZero();
        EXPECT_FALSE(coprocessorRunning());
        EXPECT_EQ(fileRegister(1), 0x7FFF);
        EXPECT_EQ(g_rzp.pipeline, 1u) << "the byte after the stop is dropped";
        EXPECT_EQ(g_rzp.cacheValid, c.fills ? 3u : 1u);
        if (c.fills) {
            EXPECT_EQ(std::memcmp(g_rzp.regs + 0x110, line1.data(), line1.size()), 0);
        }
    }
}

// ---------------------------------------------------------------- steps that wait for a grant

// A cached program given only the other grant runs up to the step that needs the missing one and
// waits there, slice after slice, with its registers as they were; given both grants it finishes.
TEST(RzpCache, EachMemoryStepWaitsForItsGrant) {
    constexpr uint8_t kRamOnly = 0x08, kRomOnly = 0x10;
    const std::vector<uint8_t> address = {0xF3, 0x00, 0x01, 0xF0, 0x78, 0x56};  // iwt r3,#$100; iwt r0,#$5678
    const std::vector<uint8_t> span = {0xF0, 0x01, 0x00, 0x4E, 0x4C};  // iwt r0,#1; colour; plot at (0, 0)
    const std::vector<uint8_t> romAddress = {0xFE, 0x00, 0x02};        // iwt r14,#$0200: latches $3036
    struct Case {
        const char* what;
        const std::vector<uint8_t>& before;
        std::vector<uint8_t> step;  // the instruction that waits (with its mode prefix), then any more
        uint8_t grant;              // the one grant the program has
        std::function<void(RzpMachine&)> prepare;
        std::function<bool(RzpMachine&)> stepRan;
    };
    const auto ramWord = [](RzpMachine& m) { m.ram()[0x100] = 0x34, m.ram()[0x101] = 0x12; };
    const auto loaded = [](RzpMachine& m) { return m.reg(0) == 0x1234; };
    const auto stored = [](RzpMachine& m) { return m.ram()[0x100] == 0x78 && m.ram()[0x101] == 0x56; };
    const auto drawn = [](RzpMachine& m) { return m.ram()[0] == 0x80; };  // colour 1 at (0, 0), two planes
    const auto romByte = [](RzpMachine& m) { m.put(0x00, 0x0200, {0xA5}); };
    const auto r0Is = [](uint16_t value) { return [value](RzpMachine& m) { return m.reg(0) == value; }; };
    const Case cases[] = {
        {"load word", address, {0x43}, kRomOnly, ramWord, loaded},
        {"load byte", address, {0x3D, 0x43}, kRomOnly, ramWord, r0Is(0x34)},
        {"load from a short address", address, {0x3D, 0xA0, 0x80}, kRomOnly, ramWord, loaded},
        {"load from an address", address, {0x3D, 0xF0, 0x00, 0x01}, kRomOnly, ramWord, loaded},
        {"store word", address, {0x33}, kRomOnly, nullptr, stored},
        {"store byte", address, {0x3D, 0x33}, kRomOnly, nullptr,
         [](RzpMachine& m) { return m.ram()[0x100] == 0x78; }},
        {"store back", address, {0x90}, kRomOnly, [](RzpMachine&) { g_rzp.ramAddress = 0x100; }, stored},
        {"store to a short address", address, {0x3E, 0xA0, 0x80}, kRomOnly, nullptr, stored},
        {"store to an address", address, {0x3E, 0xF0, 0x00, 0x01}, kRomOnly, nullptr, stored},
        {"read pixel", address, {0x3D, 0x4C}, kRomOnly, nullptr, r0Is(0)},
        {"plot with a span pending", span, {0x4C}, kRomOnly, nullptr,
         [](RzpMachine& m) { return m.reg(1) == 2; }},
        {"colour with a span pending", span, {0x4E}, kRomOnly, nullptr, drawn},
        {"plot option with a span pending", span, {0x3D, 0x4E}, kRomOnly, nullptr, drawn},
        {"stop with a span pending", span, {0x00}, kRomOnly, nullptr, drawn},
        {"ROM byte", romAddress, {0xEF}, kRamOnly, romByte, r0Is(0xA5)},
        {"ROM byte to the high half", romAddress, {0x3D, 0xEF}, kRamOnly, romByte, r0Is(0xA500)},
        {"ROM byte to the low half", romAddress, {0x3E, 0xEF}, kRamOnly, romByte, r0Is(0x00A5)},
        {"ROM byte sign-extended", romAddress, {0x3F, 0xEF}, kRamOnly, romByte, r0Is(0xFFA5)},
        // getc; plot: the stop draws colour $A5 (1 on two planes) at (0, 0).
        {"colour from ROM", romAddress, {0xDF, 0x4C}, kRamOnly, romByte, drawn},
        // Banks $70-$73 are the RAM: a ROM byte read from them needs the RAM grant.
        {"ROM byte from a RAM bank", romAddress, {0xEF}, kRomOnly,
         [](RzpMachine& m) {
             hostWrite(0x3036, 0x70);
             m.ram()[0x200] = 0x5A;
         },
         r0Is(0x5A)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RzpMachine m;
        if (c.prepare) c.prepare(m);
        std::vector<uint8_t> program = c.before;
        program.insert(program.end(), c.step.begin(), c.step.end());
        program.push_back(0x00);  // stop
        const bool prefixed = c.step[0] >= 0x3D && c.step[0] <= 0x3F;
        const uint16_t waitsAt = uint16_t(c.before.size() + (prefixed ? 1 : 0));
        hostWrite(0x303A, c.grant);
        placeInCache(program);
        startAtZero();

        EXPECT_TRUE(coprocessorRunning());
        if (!coprocessorRunning()) continue;
        EXPECT_EQ(fileRegister(15), waitsAt + 1) << "waits at the step";
        EXPECT_EQ(g_rzp.pipeline, program[waitsAt]);
        EXPECT_FALSE(c.stepRan(m));
        const std::vector<uint8_t> waiting(g_rzp.regs, g_rzp.regs + 0x20);
        g_rzp.ranThisSlice = 0;
        g_rzp.runSlice();
        EXPECT_EQ(std::vector<uint8_t>(g_rzp.regs, g_rzp.regs + 0x20), waiting) << "a later slice waits too";
        EXPECT_FALSE(c.stepRan(m));

        hostWrite(0x303A, RZP::kGrantBoth);
        g_rzp.ranThisSlice = 0;
        EXPECT_TRUE(m.slicesToStop(289, 1));
        EXPECT_TRUE(c.stepRan(m));
    }
}

// A program fetched from the ROM or the RAM waits at its first step while that memory is not granted.
TEST(RzpCache, ProgramOutsideTheCacheWaitsForItsMemory) {
    struct Case {
        const char* what;
        uint8_t bank;
        uint8_t grant;
    };
    const Case cases[] = {{"ROM with only the RAM granted", 0x00, RZP::kGrantRam},
                          {"RAM with only the ROM granted", 0x70, RZP::kGrantRom}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RzpMachine m;
        m.put(c.bank, 0x0000, kSetR1);
        hostWrite(0x303A, c.grant);
        startAt(c.bank, 0x0000);
        EXPECT_TRUE(coprocessorRunning());
        if (!coprocessorRunning()) continue;
        EXPECT_EQ(fileRegister(15), 0x0000);
        EXPECT_EQ(g_rzp.pipeline, 1u);
        g_rzp.ranThisSlice = 0;
        g_rzp.runSlice();
        EXPECT_EQ(fileRegister(15), 0x0000);
        EXPECT_EQ(fileRegister(1), 0x0000);

        hostWrite(0x303A, RZP::kGrantBoth);
        g_rzp.ranThisSlice = 0;
        EXPECT_TRUE(m.slicesToStop(289, 1));
        EXPECT_EQ(fileRegister(1), 0x7FFF);
    }
}

}  // namespace
}  // namespace KMRD::test
