// The accelerator's state in both save formats: the rows it binds, streams that aim its pointers
// outside the machine or name a width mode past the opcode table, its StateSaver round trip and the
// size of its battery save.
#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <set>

#include "emulator/accelerator/AcceleratorSaveFields.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/BatteryRamImage.h"
#include "emulator/shell/LoadHooks.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/QuickSaveFields.h"
#include "emulator/shell/state/QuickSaveRows.h"
#include "emulator/shell/state/StateSaver.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/shell/state/tests/StateTestSupport.h"

namespace shell_test {
namespace {

constexpr int kKx1Frames = 300;

KMRD::System& kx1Machine() {
    return *KMRDEmuCore::s_system;
}

TEST(AcceleratorRows, OnlyTheUnnamedRowsStayUnbound) {
    EXPECT_EQ(quicksave::checkFieldTables(), std::vector<std::string>{});
    std::vector<uint16_t> unbound;
    for (const uint16_t tag : quicksave::unboundRows())
        if (tag >= 0x130 && tag <= 0x3EF) unbound.push_back(tag);
    EXPECT_EQ(unbound, (std::vector<uint16_t>{0x138, 0x139, 0x13A, 0x158, 0x212, 0x363}));
}

// A whole QuickSave with the payload bytes of row `tag` from `at` on replaced, its checksum made right.
std::vector<uint8_t> kx1Patched(std::vector<uint8_t> save, uint16_t tag, uint32_t at, const std::vector<uint8_t>& bytes) {
    for (const QuickSaveChunk& chunk : quickSaveChunks(save))
        if (chunk.tag == tag) {
            EXPECT_LE(at + bytes.size(), chunk.length);
            std::copy(bytes.begin(), bytes.end(), save.begin() + chunk.payload + at);
        }
    const uint32_t sum = quicksave::Checksum(save.data(), uint32_t(save.size()));
    std::memcpy(save.data() + 8, &sum, 4);
    return save;
}

std::vector<uint8_t> kx1BigEndian(uint32_t value) {
    return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
}

class AcceleratorState : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        ASSERT_EQ(load(readBinary(KX1_TALLY_IMAGE)), 0) << output;
        ASSERT_TRUE(KMRD::System::s_load.acceleratorFitted);
        for (int frame = 0; frame < 30; ++frame) emu.RunFrame();
    }
    std::vector<uint8_t> quickSave() {
        std::vector<uint8_t> save(quicksave::boundFor(kx1Machine()));
        save.resize(quicksave::Write(kx1Machine(), save.data(), uint32_t(save.size())));
        return save;
    }
};

// Each stream is either refused with the running machine unchanged (its next QuickSave is the same
// bytes) or loaded with the width mode worked out again from E, M and X.
TEST_F(AcceleratorState, HostileStreams) {
    KMRD::System& s = kx1Machine();
    const std::vector<uint8_t> save = quickSave();
    ASSERT_FALSE(save.empty());
    // Access times of the pages the two processors run from: 0 and -1 would stop their counters.
    const uint32_t mainPage = KMRD::pageIndex(s.programCounter);
    const uint32_t kx1Page = KMRD::pageIndex(uint32_t(s.kx1.pbr & 0xFF) << 16 | s.kx1.pc);
    // Loaded: the width mode worked out again from E, M and X.
    const auto widthModeRecomputed = [](KMRD::System& s) {
        EXPECT_EQ(s.kx1.widthMode, 2);
        EXPECT_EQ(s.kx1.wideA, 0);
        EXPECT_EQ(s.kx1.narrowIndex, 2);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        bool loads;
        std::function<void(KMRD::System&)> loaded = nullptr;
    } cases[] = {
        // Cycle counters a frame cannot leave: the catch-up loops would overflow or never end.
        {"main CPU counter 0x7FFFFFF0", kx1Patched(save, 0x4B0, 0, kx1BigEndian(0x7FFFFFF0)), false},
        {"main CPU counter 0x80000000", kx1Patched(save, 0x4B0, 0, kx1BigEndian(0x80000000)), false},
        {"main CPU counter -1", kx1Patched(save, 0x4B0, 0, kx1BigEndian(0xFFFFFFFF)), true,
         [](KMRD::System& s) { EXPECT_EQ(s.cycles, -1); }},
        // A frame that ends while a 64 KiB transfer's charge is still being worked off.
        {"main CPU counter 0x8000000", kx1Patched(save, 0x4B0, 0, kx1BigEndian(0x8000000)), true,
         [](KMRD::System& s) { EXPECT_EQ(s.cycles, 0x8000000); }},
        {"sound CPU counter 0x7FFFFFF0", kx1Patched(save, 0xF01, 0, kx1BigEndian(0x7FFFFFF0)), false},
        {"sound CPU counter 0x80000000", kx1Patched(save, 0xF01, 0, kx1BigEndian(0x80000000)), false},
        {"sound CPU counter -1", kx1Patched(save, 0xF01, 0, kx1BigEndian(0xFFFFFFFF)), true,
         [](KMRD::System& s) { EXPECT_EQ(s.audio.cpu.cycles, -1); }},
        {"accelerator counter 0x7FFFFFF0", kx1Patched(save, 0x151, 0, kx1BigEndian(0x7FFFFFF0)), false},
        {"main CPU carry 2", kx1Patched(save, 0x424, 0, {2}), false},
        {"main CPU emulation flag 2", kx1Patched(save, 0x429, 0, {2}), false},
        {"accelerator carry 2", kx1Patched(save, 0x143, 0, {2}), false},
        {"accelerator program page's time 0", kx1Patched(save, 0x162, 2 * kx1Page, {0x00, 0x00}), false},
        {"accelerator program page's time -1", kx1Patched(save, 0x162, 2 * kx1Page, {0xFF, 0xFF}), false},
        {"accelerator page time 1536 + 1", kx1Patched(save, 0x162, 2 * kx1Page, {0x06, 0x01}), false},
        {"main program page's time 0", kx1Patched(save, 0x903, 2 * mainPage, {0x00, 0x00}), false},
        {"main program page's time -1", kx1Patched(save, 0x903, 2 * mainPage, {0xFF, 0xFF}), false},
        {"main page time 1024, the accelerator map's own", kx1Patched(save, 0x903, 2 * mainPage, {0x04, 0x00}), false},
        {"accelerator window within 8 KiB of the buffer's end",
         kx1Patched(save, 0x221, 0, kx1BigEndian(KMRD::System::kCartridgeRamCapacity - 4096)), false},
        {"main-CPU window at the buffer's end",
         kx1Patched(save, 0x220, 0, kx1BigEndian(KMRD::System::kCartridgeRamCapacity)), false},
        {"accelerator page slot past the ROM", kx1Patched(save, 0x160, 0, kx1BigEndian(quicksave::kSlotRom + s.romSize)),
         false},
        {"accelerator page slot past its page area", kx1Patched(save, 0x161, 4, kx1BigEndian(quicksave::kSlotPageArea + 8192 - 4095)),
         false},
        {"another BW-RAM size", kx1Patched(save, 0x211, 0, kx1BigEndian(256 * 1024)), false},
        {"width mode 7 with E = 0 and M = X = 1",
         kx1Patched(kx1Patched(kx1Patched(kx1Patched(save, 0x148, 0, {0}), 0x144, 0, {1}), 0x145, 0, {1}), 0x14D, 0, {7}),
         true, widthModeRecomputed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> before = quickSave();
        const uint32_t status = quicksave::Load(s, c.stream.data(), uint32_t(c.stream.size()));
        if (!c.loads) {
            EXPECT_EQ(status, 1u);
            EXPECT_EQ(quickSave(), before);
            for (int frame = 0; frame < 5; ++frame) emu.RunFrame();  // a hang here outlasts the test's time limit
            continue;
        }
        EXPECT_EQ(status, 0u);
        c.loaded(s);
        for (int frame = 0; frame < 5; ++frame) emu.RunFrame();  // runs on in the recomputed row
    }
}

// The same streams as StateSaver block 14: the five vector addresses are set to a pattern found
// again in the stream; the two windows follow them, E, M, X and the width mode 28-44 bytes on.
TEST_F(AcceleratorState, HostileStateSaverStreams) {
    KMRD::System& s = kx1Machine();
    uint16_t* vectors[] = {&s.kx1.resetVectorAddress, &s.kx1.nmiVectorAddress, &s.kx1.irqVectorAddress,
                           &s.kx1.nmiVectorAddressEmulation, &s.kx1.irqVectorAddressEmulation};
    uint16_t kept[5];
    const std::vector<uint8_t> pattern = {0x51, 0xA7, 0x52, 0xA7, 0x53, 0xA7, 0x54, 0xA7, 0x55, 0xA7};
    for (int i = 0; i < 5; ++i) {
        kept[i] = *vectors[i];
        *vectors[i] = uint16_t(0xA751 + i);
    }
    std::vector<uint8_t> stream(statesaver::capacityFor(s));
    stream.resize(statesaver::WriteState(s, stream.data(), uint32_t(stream.size())));
    for (int i = 0; i < 5; ++i) *vectors[i] = kept[i];
    const auto found = std::search(stream.begin(), stream.end(), pattern.begin(), pattern.end());
    ASSERT_NE(found, stream.end());
    const size_t windows = size_t(found - stream.begin()) + pattern.size();
    const size_t flags = windows + 8 + 8 + 2;  // the windows, BW-RAM mask and size, the CPU state bytes
    const auto patched = [&](std::initializer_list<std::pair<size_t, std::vector<uint8_t>>> changes) {
        std::vector<uint8_t> out = stream;
        for (const auto& [at, bytes] : changes) std::copy(bytes.begin(), bytes.end(), out.begin() + at);
        redigest(out);
        return out;
    };
    const auto le = [](uint32_t value) {
        return std::vector<uint8_t>{uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    };
    // A stream written with one access time changed, the machine's own put back.
    const auto withTime = [&](int16_t* time, int16_t value) {
        const int16_t kept = *time;
        *time = value;
        std::vector<uint8_t> out(statesaver::capacityFor(s));
        out.resize(statesaver::WriteState(s, out.data(), uint32_t(out.size())));
        *time = kept;
        return out;
    };
    // The same for any field of the record.
    const auto withValue = [&](auto* field, auto value) {
        const auto kept = *field;
        *field = value;
        std::vector<uint8_t> out(statesaver::capacityFor(s));
        out.resize(statesaver::WriteState(s, out.data(), uint32_t(out.size())));
        *field = kept;
        return out;
    };
    int16_t* kx1Time = &s.kx1.pages.accessTime[KMRD::pageIndex(uint32_t(s.kx1.pbr & 0xFF) << 16 | s.kx1.pc)];
    int16_t* mainTime = &s.pages.accessTime[KMRD::pageIndex(s.programCounter)];
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        bool loads;
        std::function<void(KMRD::System&)> loaded = nullptr;
    } cases[] = {
        {"main CPU counter 0x7FFFFFF0", withValue(&s.cycles, int32_t(0x7FFFFFF0)), false},
        {"main CPU counter 0x80000000", withValue(&s.cycles, INT32_MIN), false},
        {"main CPU counter -1", withValue(&s.cycles, int32_t(-1)), true, [](KMRD::System& s) { EXPECT_EQ(s.cycles, -1); }},
        {"main CPU counter 0x8000000 (a transfer's charge still pending)", withValue(&s.cycles, int32_t(0x8000000)), true,
         [](KMRD::System& s) { EXPECT_EQ(s.cycles, 0x8000000); }},
        {"sound CPU counter 0x7FFFFFF0", withValue(&s.audio.cpu.cycles, int32_t(0x7FFFFFF0)), false},
        {"sound CPU counter 0x80000000", withValue(&s.audio.cpu.cycles, INT32_MIN), false},
        {"sound CPU counter -1", withValue(&s.audio.cpu.cycles, int32_t(-1)), true,
         [](KMRD::System& s) { EXPECT_EQ(s.audio.cpu.cycles, -1); }},
        {"accelerator counter 0x7FFFFFF0", withValue(&s.kx1.cycles, int32_t(0x7FFFFFF0)), false},
        {"main CPU carry 2", withValue(&s.flagC, uint8_t(2)), false},
        {"main CPU emulation flag 2", withValue(&s.flagE, uint8_t(2)), false},
        {"accelerator carry 2", withValue(&s.kx1.flagC, uint8_t(2)), false},
        {"accelerator program page's time 0", withTime(kx1Time, 0), false},
        {"accelerator program page's time -1", withTime(kx1Time, -1), false},
        {"main program page's time 0", withTime(mainTime, 0), false},
        {"main program page's time -1", withTime(mainTime, -1), false},
        {"main page time 1024, the accelerator map's own", withTime(mainTime, KMRD::kAccessAcceleratorRam), false},
        {"main-CPU window within 8 KiB of the buffer's end",
         patched({{windows, le(KMRD::System::kCartridgeRamCapacity - 4096)}}), false},
        {"accelerator window at the buffer's end", patched({{windows + 4, le(KMRD::System::kCartridgeRamCapacity)}}), false},
        {"another BW-RAM mask", patched({{windows + 8, le(0xFFFFFFFF)}}), false},
        {"width mode 7 with E = 0 and M = X = 1",
         patched({{flags + 4, {1, 1}}, {flags + 8, {0}}, {flags + 13, {7}}}), true,
         [](KMRD::System& s) {
             EXPECT_EQ(s.kx1.flagE, 0);
             EXPECT_EQ(s.kx1.widthMode, 2);
             EXPECT_EQ(s.kx1.wideA, 0);
             EXPECT_EQ(s.kx1.narrowIndex, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> before(statesaver::capacityFor(s));
        before.resize(statesaver::WriteState(s, before.data(), uint32_t(before.size())));
        const bool loaded = statesaver::Load(s, c.stream.data(), uint32_t(c.stream.size()), 0);
        EXPECT_EQ(loaded, c.loads);
        if (!c.loads) {
            std::vector<uint8_t> after(statesaver::capacityFor(s));
            after.resize(statesaver::WriteState(s, after.data(), uint32_t(after.size())));
            EXPECT_EQ(after, before);
            for (int frame = 0; frame < 5; ++frame) emu.RunFrame();  // a hang here outlasts the test's time limit
            continue;
        }
        c.loaded(s);
        for (int frame = 0; frame < 5; ++frame) emu.RunFrame();
    }
}

// The page slots of the accelerator's map name its own page area, not the main map's: rows $160 and
// $161 store a slot into it as a page-area offset and load it back into the same area, and a slot
// into the main map's page area lies outside the accelerator's map, so the QuickSave is refused.
TEST_F(AcceleratorState, PageSlotsOfTheAcceleratorMap) {
    KMRD::System& s = kx1Machine();
    constexpr size_t kPage = 0x7E3;
    const uintptr_t ownArea = KMRD::hostEntry(s.kx1.pages.scratchRam + 4096);
    for (const auto& [tag, table] : {std::pair<uint16_t, uintptr_t*>{0x160, s.kx1.pages.read}, {0x161, s.kx1.pages.write}}) {
        SCOPED_TRACE(::testing::Message() << "row " << std::hex << tag);
        const uintptr_t kept = table[kPage];
        table[kPage] = ownArea;
        const std::vector<uint8_t> save = quickSave();
        ASSERT_FALSE(save.empty());
        uint32_t stored = 0;
        for (const QuickSaveChunk& chunk : quickSaveChunks(save)) {
            if (chunk.tag != tag) continue;
            const uint8_t* cursor = save.data() + chunk.payload + kPage * 4;
            quicksave::ReadBE32(stored, cursor);
        }
        EXPECT_EQ(stored, quicksave::kSlotPageArea + 4096);

        table[kPage] = kept;
        ASSERT_EQ(quicksave::Load(s, save.data(), uint32_t(save.size())), 0u);
        EXPECT_EQ(table[kPage], ownArea);

        table[kPage] = KMRD::hostEntry(s.pages.scratchRam + 4096);
        EXPECT_TRUE(quickSave().empty()) << "a slot into the main map's page area was saved";
        table[kPage] = kept;
    }
}

// The accelerator of this cartridge lags behind the main CPU (one instruction per main-CPU
// instruction): counted a line back at every line, its counter leaves the range of int32_t within 30
// frames. It stays at the bottom instead of wrapping to the top, where the accelerator would seem far
// ahead.
TEST_F(AcceleratorState, LaggingAcceleratorCounterStaysBehind) {
    KMRD::System& s = kx1Machine();
    for (int frame = 0; frame < 60; ++frame) {
        emu.RunFrame();
        ASSERT_LE(s.kx1.cycles, s.cycles) << "frame " << frame;
    }
}

// A battery save covers the whole BW-RAM the header names (32 KiB), with or without its header.
TEST_F(AcceleratorState, BatterySaveIsTheWholeBwram) {
    KMRD::System& s = kx1Machine();
    EXPECT_EQ(s.kx1.bwramSize, 32u * 1024);
    std::vector<uint8_t> image(KMRD::System::kCartridgeRamCapacity + kBatterySaveHeaderBytes);
    EXPECT_EQ(saveBatteryRamImage(s, image.data(), uint32_t(image.size()), false), 32u * 1024);
    EXPECT_EQ(saveBatteryRamImage(s, image.data(), uint32_t(image.size()), true), 32u * 1024 + kBatterySaveHeaderBytes);
    EXPECT_EQ(std::memcmp(image.data() + kBatterySaveHeaderBytes, s.kx1.bwram, 32 * 1024), 0);
}

// The load fixture run by hand inside a test that walks several loads.
struct LoadRun : LoadTest {
    using LoadTest::emu;
    using LoadTest::load;
    using LoadTest::output;
    using LoadTest::SetUp;
    using LoadTest::TearDown;
    void TestBody() override {}
};

} // namespace

// The accelerator cartridge through the StateSaver: 300 frames, a stream, 300 frames hashed; a fresh
// load of the stream gives the same 300 hashes, and one whose accelerator block lost its I-RAM does not.
TEST(StateSaverFile, AcceleratorRoundTrip) {
    LoadRun run;
    run.SetUp();
    const std::vector<uint8_t> file = readBinary(KX1_TALLY_IMAGE);
    ASSERT_EQ(run.load(file), 0) << run.output;
    for (int frame = 0; frame < kKx1Frames; ++frame) run.emu.RunFrame();
    std::vector<uint8_t> stream(statesaver::capacityFor(kx1Machine()));
    stream.resize(statesaver::WriteState(kx1Machine(), stream.data(), uint32_t(stream.size())));
    ASSERT_FALSE(stream.empty());
    const std::vector<uint8_t> iram(kx1Machine().kx1.iram, kx1Machine().kx1.iram + 2048);
    ASSERT_NE(std::count(iram.begin(), iram.end(), uint8_t(0)), 2048) << "an I-RAM of zeros";
    const auto iramInStream = std::search(stream.begin(), stream.end(), iram.begin(), iram.end());
    ASSERT_NE(iramInStream, stream.end());
    ASSERT_EQ(std::search(iramInStream + 1, stream.end(), iram.begin(), iram.end()), stream.end());
    std::vector<std::vector<uint8_t>> expected;
    for (int frame = 0; frame < kKx1Frames; ++frame) {
        run.emu.RunFrame();
        expected.push_back(frameHash(kx1Machine()));
    }
    for (int frame = 1; frame < kKx1Frames; ++frame) ASSERT_NE(expected[size_t(frame)], expected[size_t(frame - 1)]);
    // The same stream with the accelerator block's I-RAM cleared (found as the bytes it held), its digest
    // made right, so that it loads.
    std::vector<uint8_t> lostIram = stream;
    std::fill_n(lostIram.begin() + (iramInStream - stream.begin()), iram.size(), uint8_t(0));
    redigest(lostIram);
    // Frames after a fresh load of a stream that differ from the ones after the save.
    const auto differingFrames = [&](const std::vector<uint8_t>& loaded) {
        run.emu.Unload();
        EXPECT_EQ(run.load(file), 0) << run.output;
        EXPECT_TRUE(run.emu.LoadStateSaverData(loaded.data(), uint32_t(loaded.size()), 0));
        int differing = 0;
        for (int frame = 0; frame < kKx1Frames; ++frame) {
            run.emu.RunFrame();
            if (frameHash(kx1Machine()) != expected[size_t(frame)]) ++differing;
        }
        return differing;
    };
    EXPECT_EQ(differingFrames(stream), 0);
    EXPECT_GT(differingFrames(lostIram), 0) << "a stream without the accelerator's I-RAM ran on the same";
    run.TearDown();
}

} // namespace shell_test

namespace shell_test {
namespace {
// The fixture does what the round trips rely on: the accelerator runs its passes, the main CPU takes
// one IRQ per pass and the accelerator one NMI per 16 of them.
TEST_F(AcceleratorState, FixtureProcessorsInterruptEachOther) {
    KMRD::System& s = kx1Machine();
    const uint32_t irqs = uint32_t(s.workRam[0x100] | s.workRam[0x101] << 8);
    const uint32_t frames = uint32_t(s.workRam[0x104] | s.workRam[0x105] << 8);
    const uint32_t nmis = uint32_t(s.kx1.iram[0x102] | s.kx1.iram[0x103] << 8);
    EXPECT_GT(frames, 25u);
    EXPECT_FALSE(s.kx1.held);
    EXPECT_GT(irqs, 16u * 30);
    EXPECT_GE(nmis, irqs / 16 - 1);
    EXPECT_LE(nmis, irqs / 16);
}
} // namespace
} // namespace shell_test

namespace shell_test {
namespace {

// The accelerator fixture under the number of a title whose accelerator catches up without a step
// limit (4382: every pass; 4255: after each general DMA), so a counter that runs backwards or
// overflows would hang it.
std::vector<uint8_t> kx1FixtureAsTitle(uint16_t title) {
    std::vector<uint8_t> file = readBinary(KX1_TALLY_IMAGE);
    const uint32_t header = le32(file, 20);
    file[header + 13] = uint8_t(title);
    file[header + 14] = uint8_t(title >> 8);
    return file;
}

// Streams of both formats with the accelerator's direct-page penalties or its counter replaced, saved
// with D = $0001 and with D = $0100: each is refused with the machine unchanged, or loaded with the
// penalties D gives (one internal operation for a low byte not 0); five frames follow.
TEST(AcceleratorTitleStates, PenaltiesFollowDAndCountersAreBounded) {
    for (const uint16_t title : {4382, 4255}) {
        SCOPED_TRACE(::testing::Message() << "title " << title);
        LoadRun run;
        run.SetUp();
        loadhooks::setRomPatchApplication(loadhooks::RomPatchApplication::CreateOnly);  // not this title's ROM
        const int32_t status = run.load(kx1FixtureAsTitle(title));
        loadhooks::setRomPatchApplication(loadhooks::RomPatchApplication::Apply);
        ASSERT_EQ(status, 0) << run.output;
        ASSERT_TRUE(KMRD::System::s_load.acceleratorFitted);
        for (int frame = 0; frame < 10; ++frame) run.emu.RunFrame();
        KMRD::System& s = kx1Machine();
        const auto quickSave = [&] {
            std::vector<uint8_t> out(quicksave::boundFor(s));
            out.resize(quicksave::Write(s, out.data(), uint32_t(out.size())));
            return out;
        };
        const auto stateSaver = [&] {
            std::vector<uint8_t> out(statesaver::capacityFor(s));
            out.resize(statesaver::WriteState(s, out.data(), uint32_t(out.size())));
            return out;
        };
        struct Case {
            const char* what;
            uint32_t* penalty;  // or null
            int32_t* counter;   // or null
            uint32_t value;
            bool loads;
            bool quickSaveOnly = false;  // a long catch-up: once is enough
        } cases[] = {
            {"penalty 0x7FFFFFFF", &s.kx1.dpPenalty, nullptr, 0x7FFFFFFF, true},
            {"penalty 0x80000000", &s.kx1.dpPenalty, nullptr, 0x80000000, true},
            {"indexed penalty 0x7FFFFFFF", &s.kx1.dpIndexPenalty, nullptr, 0x7FFFFFFF, true},
            {"indexed penalty 0x80000000", &s.kx1.dpIndexPenalty, nullptr, 0x80000000, true},
            {"counter 0x7FFFFFF0", nullptr, &s.kx1.cycles, 0x7FFFFFF0, false},
            {"counter 0x80000000, the bottom a lagging accelerator stops at", nullptr, &s.kx1.cycles, 0x80000000, true,
             true},
        };
        for (const bool stateSaverFormat : {false, true}) {
            for (const uint16_t d : {0x0001, 0x0100}) {
                for (const Case& c : cases) {
                    if (stateSaverFormat && c.quickSaveOnly) continue;
                    SCOPED_TRACE(::testing::Message() << c.what << (stateSaverFormat ? ", StateSaver" : ", QuickSave")
                                                      << ", D $" << std::hex << d);
                    const uint32_t keptPenalty = c.penalty ? *c.penalty : 0;
                    const int32_t keptCounter = c.counter ? *c.counter : 0;
                    const uint16_t keptD = s.kx1.d;
                    if (c.penalty) *c.penalty = c.value;
                    if (c.counter) *c.counter = int32_t(c.value);
                    s.kx1.d = d;
                    const std::vector<uint8_t> stream = stateSaverFormat ? stateSaver() : quickSave();
                    if (c.penalty) *c.penalty = keptPenalty;
                    if (c.counter) *c.counter = keptCounter;
                    s.kx1.d = keptD;
                    ASSERT_FALSE(stream.empty());
                    const std::vector<uint8_t> before = stateSaverFormat ? stateSaver() : quickSave();
                    const bool loaded = stateSaverFormat ? statesaver::Load(s, stream.data(), uint32_t(stream.size()), 0)
                                                         : quicksave::Load(s, stream.data(), uint32_t(stream.size())) == 0;
                    EXPECT_EQ(loaded, c.loads);
                    if (!loaded) EXPECT_EQ(stateSaverFormat ? stateSaver() : quickSave(), before) << "the machine changed";
                    if (loaded) EXPECT_EQ(s.kx1.d, d);
                    const uint32_t penalty = (s.kx1.d & 0xFF) ? uint32_t(KMRD::CPU::internalCycle) : 0;
                    EXPECT_EQ(s.kx1.dpPenalty, penalty);
                    EXPECT_EQ(s.kx1.dpIndexPenalty, penalty + uint32_t(KMRD::CPU::internalCycle));
                    for (int frame = 0; frame < 5; ++frame) run.emu.RunFrame();  // a hang outlasts the test's time limit
                }
            }
        }
        run.TearDown();
    }
}

} // namespace
} // namespace shell_test
