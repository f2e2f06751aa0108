// The round trip of the fixture programs: run 300 frames, save, run 300 more hashing the memories
// each frame; a fresh console loads the save and runs 300 frames to the same hashes. The $7F40
// coprocessor cartridge is saved while its program runs.
#include <openssl/evp.h>

#include <cstring>
#include <set>

#include "emulator/cpu/System.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/shell/state/tests/StateTestSupport.h"

namespace shell_test {
namespace {

constexpr int kFrames = 300;

// The save without the chunks of `dropped`, its length and checksum made right again: what a
// writer that leaves those rows out would give.
std::vector<uint8_t> withoutChunks(const std::vector<uint8_t>& save, const std::set<uint16_t>& dropped) {
    std::vector<uint8_t> out(save.begin(), save.begin() + quicksave::kHeaderBytes);
    for (const QuickSaveChunk& chunk : quickSaveChunks(save))
        if (dropped.count(chunk.tag) == 0)
            out.insert(out.end(), save.begin() + chunk.start, save.begin() + chunk.payload + chunk.length);
    out.push_back(0x0F);
    out.push_back(0xFF);
    while (out.size() % 4 != 0) out.push_back(0);
    const uint32_t total = uint32_t(out.size());
    std::memcpy(out.data() + 4, &total, 4);  // little-endian, as the header is
    const uint32_t sum = quicksave::Checksum(out.data(), total);
    std::memcpy(out.data() + 8, &sum, 4);
    return out;
}

struct RoundTrip {
    std::vector<uint8_t> save;
    std::vector<std::vector<uint8_t>> expected;  // the hashes of the frames after the save
};

class QuickSaveRoundTrip : public LoadTest {
protected:
    void runAndSave(const std::vector<uint8_t>& file, RoundTrip& trip);
    // Frames after loading `save` into a fresh console whose hash differs from the expected one; with
    // `firstOnly` the count stops at the first such frame (enough to show a dropped row).
    int differingFrames(const std::vector<uint8_t>& file, const std::vector<uint8_t>& save, const RoundTrip& trip,
                        bool firstOnly = false);
    bool anyFrameDiffers(const std::vector<uint8_t>& file, const std::vector<uint8_t>& save, const RoundTrip& trip) {
        return differingFrames(file, save, trip, true) > 0;
    }
};

void QuickSaveRoundTrip::runAndSave(const std::vector<uint8_t>& file, RoundTrip& trip) {
    ASSERT_EQ(load(file), 0) << output;
    for (int frame = 0; frame < kFrames; ++frame) emu.RunFrame();
    if (KMRD::System::s_load.coprocessor7F40Fitted) {
        ASSERT_EQ(KMRDEmuCore::s_system->coprocessor7F40.busy, KMRD::Coprocessor7F40::kRunning)
            << "the save is taken while the program runs";
    }
    trip.save.resize(quicksave::boundFor(*KMRDEmuCore::s_system));
    trip.save.resize(emu.SaveData(1, trip.save.data(), uint32_t(trip.save.size()), 0));
    ASSERT_FALSE(trip.save.empty());
    for (int frame = 0; frame < kFrames; ++frame) {
        emu.RunFrame();
        trip.expected.push_back(frameHash(*KMRDEmuCore::s_system));
    }
    emu.Unload();
}

int QuickSaveRoundTrip::differingFrames(const std::vector<uint8_t>& file, const std::vector<uint8_t>& save,
                                        const RoundTrip& trip, bool firstOnly) {
    EXPECT_EQ(load(file), 0) << output;
    EXPECT_EQ(emu.LoadData(1, save.data(), uint32_t(save.size()), 0, nullptr), save.size());
    int differing = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        emu.RunFrame();
        if (frameHash(*KMRDEmuCore::s_system) != trip.expected[size_t(frame)]) {
            ++differing;
            if (firstOnly) break;
        }
    }
    emu.Unload();
    return differing;
}

// One test per fixture, so that each stays short in the checked build.
struct Fixture {
    const char* name;
    const char* path;
};

class QuickSaveFixture : public QuickSaveRoundTrip, public ::testing::WithParamInterface<Fixture> {};

TEST_P(QuickSaveFixture, RunsOnAlike) {
    const std::vector<uint8_t> file = readBinary(GetParam().path);
    RoundTrip trip;
    ASSERT_NO_FATAL_FAILURE(runAndSave(file, trip));
    EXPECT_EQ(differingFrames(file, trip.save, trip), 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, QuickSaveFixture,
                         ::testing::Values(Fixture{"loadcheck", LOADCHECK_IMAGE}, Fixture{"sramwriter", SRAMWRITER_IMAGE},
                                           Fixture{"sramspam", SRAMSPAM_IMAGE}, Fixture{"tally", TALLY_IMAGE},
                                           Fixture{"ppuports", PPUPORTS_IMAGE}, Fixture{"cmdcalc", CMDCALC_IMAGE},
                                           Fixture{"c7f40calc", C7F40CALC_IMAGE},
                                           Fixture{"rzpcompute", RZPCOMPUTE_IMAGE},
                                           Fixture{"kx1_tally", KX1_TALLY_IMAGE}),
                         [](const ::testing::TestParamInfo<Fixture>& info) { return std::string(info.param.name); });

// The picture-unit fixture writes through the data ports every frame: the hashes move each frame,
// and a stream without the ports' state (or without the work RAM) runs on differently.
TEST_F(QuickSaveRoundTrip, DroppedRowsShow) {
    const std::vector<uint8_t> file = readBinary(PPUPORTS_IMAGE);
    RoundTrip trip;
    ASSERT_NO_FATAL_FAILURE(runAndSave(file, trip));
    for (int frame = 1; frame < kFrames; ++frame) ASSERT_NE(trip.expected[size_t(frame)], trip.expected[size_t(frame - 1)]);
    struct Case {
        const char* what;
        std::set<uint16_t> tags;
    } cases[] = {
        {"work RAM", {0x801}},
        {"VRAM address", {0xD12}},
        {"colour-memory address", {0xA80}},
        {"colour memory", {0xA81}},
        {"sprite memory", {0xE00}},
        {"sprite-memory address and latch", {0xE01, 0xE02, 0xE03, 0xE05}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(anyFrameDiffers(file, withoutChunks(trip.save, c.tags), trip));
    }
}

// The accelerator cartridge: both processors run and interrupt each other, so a stream without any
// of the accelerator's running state below runs on differently from the one that has them. (The rows
// the program sets once, the hold and the vectors, a fresh console has set alike in its first frame;
// the flags and the maths registers it happens to hold alike at that point of the loop.)
TEST_F(QuickSaveRoundTrip, DroppedAcceleratorRowsShow) {
    const std::vector<uint8_t> file = readBinary(KX1_TALLY_IMAGE);
    RoundTrip trip;
    ASSERT_NO_FATAL_FAILURE(runAndSave(file, trip));
    EXPECT_EQ(differingFrames(file, trip.save, trip), 0);
    struct Case {
        const char* what;
        std::set<uint16_t> tags;
    } cases[] = {
        {"program position", {0x130, 0x131}},
        {"index registers", {0x132, 0x133}},
        {"stack and accumulator", {0x136, 0x137}},
        {"cycle counter", {0x151}},
        {"I-RAM", {0x200}},
        {"interrupt enables and status", {0x310, 0x311, 0x312, 0x313}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(anyFrameDiffers(file, withoutChunks(trip.save, c.tags), trip));
    }
}

// The command coprocessor fixture multiplies by a matrix it set the frame before: a stream without
// the coprocessor's block runs on with the fresh console's matrix.
TEST_F(QuickSaveRoundTrip, CommandCoprocessorBlockCarriesTheMatrices) {
    const std::vector<uint8_t> file = readBinary(CMDCALC_IMAGE);
    RoundTrip trip;
    ASSERT_NO_FATAL_FAILURE(runAndSave(file, trip));
    EXPECT_EQ(differingFrames(file, trip.save, trip), 0);
    EXPECT_TRUE(anyFrameDiffers(file, withoutChunks(trip.save, {0xFE0}), trip));
}

// The $7F40 coprocessor cartridge saved mid-program: without its window, its program position or its
// return stack the runs after the load go astray.
TEST_F(QuickSaveRoundTrip, DroppedCoprocessorRowsShow) {
    const std::vector<uint8_t> file = readBinary(C7F40CALC_IMAGE);
    RoundTrip trip;
    ASSERT_NO_FATAL_FAILURE(runAndSave(file, trip));
    struct Case {
        const char* what;
        std::set<uint16_t> tags;
    } cases[] = {
        {"window", {0x100}},
        {"program position", {0x10E, 0x10F, 0x110}},
        {"return stack", {0x113, 0x114, 0x115}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(anyFrameDiffers(file, withoutChunks(trip.save, c.tags), trip));
    }
}

} // namespace
} // namespace shell_test

// What a state load derives for the main CPU rather than taking it from the stream, in both formats:
// the program word's carry byte (neither format holds it) and the direct-page penalties (they follow
// the restored D).
namespace shell_test {
namespace {

class CpuStateLoad : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        ASSERT_EQ(load(readBinary(TALLY_IMAGE)), 0) << output;
        for (int frame = 0; frame < 5; ++frame) emu.RunFrame();
    }
    KMRD::System& sys() { return *KMRDEmuCore::s_system; }
    std::vector<uint8_t> write(bool stateSaver) {
        KMRD::System& s = sys();
        std::vector<uint8_t> out(stateSaver ? statesaver::capacityFor(s) : quicksave::boundFor(s));
        out.resize(stateSaver ? statesaver::WriteState(s, out.data(), uint32_t(out.size()))
                              : quicksave::Write(s, out.data(), uint32_t(out.size())));
        return out;
    }
    bool read(bool stateSaver, const std::vector<uint8_t>& stream) {
        KMRD::System& s = sys();
        return stateSaver ? statesaver::Load(s, stream.data(), uint32_t(stream.size()), 0)
                          : quicksave::Load(s, stream.data(), uint32_t(stream.size())) == 0;
    }
};

// Saved after a plain run (carry byte 0) and after running off $FF:FFFF (carry byte 1, bank $00),
// loaded into a machine whose carry byte is the other one: the bank and PC are the saved ones and
// the carry byte is 0, so a restored branch-skip flag is not taken for a fetch past bank $FF.
TEST_F(CpuStateLoad, ProgramWordCarryByte) {
    KMRD::System& s = sys();
    const uint32_t pc = s.programCounter & 0x00FFFFFF;
    for (const bool stateSaver : {false, true}) {
        for (const uint32_t savedCarry : {0u, 1u}) {
            SCOPED_TRACE(::testing::Message() << (stateSaver ? "StateSaver" : "QuickSave") << ", saved carry byte "
                                              << savedCarry);
            s.programCounter = savedCarry << 24 | (savedCarry ? pc & 0xFFFF : pc);
            const uint32_t saved = s.programCounter & 0x00FFFFFF;
            const std::vector<uint8_t> stream = write(stateSaver);
            ASSERT_FALSE(stream.empty());
            s.programCounter = (1 - savedCarry) << 24 | 0x123456;
            ASSERT_TRUE(read(stateSaver, stream));
            EXPECT_EQ(s.programCounter, saved);
        }
    }
}

// Saved with D = $0001, loaded into a machine with D = $0000 (and the other way): the penalties are
// the ones the restored D gives.
TEST_F(CpuStateLoad, DirectPagePenaltiesFollowTheRestoredD) {
    KMRD::System& s = sys();
    const int32_t cycle = KMRD::CPU::internalCycle;
    for (const bool stateSaver : {false, true}) {
        for (const uint16_t savedD : {0x0001, 0x0100}) {
            SCOPED_TRACE(::testing::Message() << (stateSaver ? "StateSaver" : "QuickSave") << ", D " << savedD);
            s.d = savedD;
            s.recomputeDirectPenalties();
            const std::vector<uint8_t> stream = write(stateSaver);
            ASSERT_FALSE(stream.empty());
            s.d = savedD == 1 ? 0x0000 : 0x0001;
            s.recomputeDirectPenalties();
            ASSERT_TRUE(read(stateSaver, stream));
            EXPECT_EQ(s.d, savedD);
            EXPECT_EQ(s.directPenalty, savedD == 1 ? cycle : 0);
            EXPECT_EQ(s.directIndexedPenalty, (savedD == 1 ? cycle : 0) + cycle);
        }
    }
}

} // namespace
} // namespace shell_test
