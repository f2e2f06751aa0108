// The round trip of the fixture programs: run 300 frames, save, run 300 more hashing the memories
// each frame; a fresh console loads the save and runs 300 frames to the same hashes. The $7F40
// coprocessor cartridge is saved while its program runs.
#include <openssl/evp.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <tuple>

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

const Fixture kFixtures[] = {{"loadcheck", LOADCHECK_IMAGE}, {"sramwriter", SRAMWRITER_IMAGE}, {"sramspam", SRAMSPAM_IMAGE},
                             {"tally", TALLY_IMAGE},         {"ppuports", PPUPORTS_IMAGE},     {"cmdcalc", CMDCALC_IMAGE},
                             {"c7f40calc", C7F40CALC_IMAGE}, {"rzpcompute", RZPCOMPUTE_IMAGE}, {"kx1_tally", KX1_TALLY_IMAGE}};

std::string fixtureName(const ::testing::TestParamInfo<Fixture>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Fixtures, QuickSaveFixture, ::testing::ValuesIn(kFixtures), fixtureName);

// The states a run of each fixture gives, at frame ends and inside frames, load again in both formats:
// the readers' checks refuse no state this program writes.
class FixtureStates : public LoadTest, public ::testing::WithParamInterface<Fixture> {};

TEST_P(FixtureStates, EveryStateOfARunLoads) {
    ASSERT_EQ(load(readBinary(GetParam().path)), 0) << output;
    EXPECT_TRUE(everyStateLoads([this] { emu.RunFrame(); }, 30));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureStates, ::testing::ValuesIn(kFixtures), fixtureName);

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
// loaded into a machine whose carry byte is 1: the bank and PC are the saved ones and the carry byte
// is 0, so a restored branch-skip flag is not taken for a fetch past bank $FF.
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
            s.programCounter = 1u << 24 | 0x123456;
            ASSERT_TRUE(read(stateSaver, stream));
            EXPECT_EQ(s.programCounter, saved);
        }
    }
}

// Every state of a run loads again (as for each fixture above) with the H-timer IRQ on, alone (linked
// into every line) and with the V-timer IRQ (linked into one line a frame): states with the H-timer
// slot linked and pending are among them.
TEST_F(CpuStateLoad, StatesWithTheTimerIrqsLoad) {
    KMRD::System& s = sys();
    for (const uint8_t enables : {uint8_t(0x91), uint8_t(0xB1)}) {
        SCOPED_TRACE(::testing::Message() << "$4200 = 0x" << std::hex << int(enables));
        s.write8(0, 0x4207, 100);
        s.write8(0, 0x4209, 50);
        s.write8(0, 0x4200, enables);
        EXPECT_TRUE(everyStateLoads([this] { emu.RunFrame(); }, 30));
    }
}

// Runs `body` in a child process: its exit status, or -1 when it has not ended by a deadline only a
// hang reaches (the child is then killed).
int exitStatusOfChild(const std::function<int()>& body) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const int status = body();
        std::fflush(stdout);
        _exit(status);
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() >= giveUp) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Each field of the line event machine at 0x7FFFFFFF, 0x80000000 and -1 (a narrower field takes their
// low bytes), in both formats. A value no running machine holds is refused with the machine unchanged;
// 0, which the narrower fields then hold, loads, and so does any value of a field the load rebuilds;
// five frames follow either way. Each row runs in a
// child process whose exit status says how it went, so a frame that never ends is caught by a deadline.
TEST_F(CpuStateLoad, SchedulerFieldsNeverKeepAFrameFromEnding) {
    KMRD::System& s = sys();
    struct Field {
        std::string name;
        uint8_t* at;
        size_t size;
        bool minusOneLoads;  // -1 is a value a running machine holds
        bool rebuilt = false;  // the load puts the title's value there: any value loads
    };
    const auto field = [](std::string name, auto& member, bool minusOneLoads = false, bool rebuilt = false) {
        return Field{std::move(name), reinterpret_cast<uint8_t*>(&member), sizeof member, minusOneLoads, rebuilt};
    };
    // The target of a pending base event is rebuilt with the base events' positions.
    const bool basePending = s.eventKind <= KMRD::EndOfLine;
    std::vector<Field> fields = {field("eventTarget", s.eventTarget, false, basePending),
                                 field("hTimerPredecessor", s.hTimerPredecessor),
                                 field("eventKind", s.eventKind), field("hIrqPosition", s.hIrqPosition),
                                 // A V timer write re-bases it: one line before line 0 is -1.
                                 field("irqLine", s.irqLine, true),
                                 field("currentLine", s.currentLine), field("timerOffset", s.audio.cpu.timerOffset)};
    for (int kind = 0; kind < KMRD::kEventKindCount; ++kind) {
        fields.push_back(field("eventPosition[" + std::to_string(kind) + "]", s.eventPosition[kind], false,
                               kind <= KMRD::EndOfLine));
        fields.push_back(field("eventNext[" + std::to_string(kind) + "]", s.eventNext[kind]));
    }
    enum Outcome { kRefused = 10, kLoaded, kRefusedButChanged };
    for (const bool stateSaver : {false, true}) {
        for (const Field& f : fields) {
            for (const uint32_t value : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
                SCOPED_TRACE(::testing::Message() << (stateSaver ? "StateSaver, " : "QuickSave, ") << f.name << " 0x"
                                                  << std::hex << value);
                std::vector<uint8_t> kept(f.at, f.at + f.size);
                std::memcpy(f.at, &value, f.size);  // the low bytes (little-endian host)
                const bool zero = std::all_of(f.at, f.at + f.size, [](uint8_t b) { return b == 0; });
                const std::vector<uint8_t> stream = write(stateSaver);
                std::copy(kept.begin(), kept.end(), f.at);
                ASSERT_FALSE(stream.empty());
                const int status = exitStatusOfChild([&] {
                    const std::vector<uint8_t> before = write(stateSaver);
                    const bool loaded = read(stateSaver, stream);
                    if (!loaded && write(stateSaver) != before) return int(kRefusedButChanged);
                    for (int frame = 0; frame < 5; ++frame) emu.RunFrame();
                    return int(loaded ? kLoaded : kRefused);
                });
                const bool loads = zero || f.rebuilt || (value == 0xFFFFFFFFu && f.minusOneLoads);
                EXPECT_EQ(status, loads ? kLoaded : kRefused) << "-1: hung, 12: the refused load changed the machine";
            }
        }
    }
}

// The sound timers' fields in both formats, judged before anything is applied: a period that is
// neither 0 nor the target, a target no $FA-$FC write gives (the reset's 1 is one a machine holds), a
// next timer past the three, a negative line count are refused with the machine unchanged; the rows a
// machine holds load. The refused two timers of period 0x80000000 (each re-plan at the clock it steps
// at, on the landed code) are saved with the CPU halted and with a general DMA pending; five frames
// follow every row and end at their vertical blanks.
TEST_F(CpuStateLoad, SoundTimerFieldsAreJudgedBeforeAnythingIsApplied) {
    KMRD::System& s = sys();
    struct Row {
        const char* what;
        void (*set)(KMRD::System&);
        bool loads;
        const char* quickSaveTag;  // the row the QuickSave reader names (one of the three timer rows, which interleave)
    };
    const auto twoLongTimers = [](KMRD::System& m) {
        for (const unsigned timer : {0u, 1u}) {
            m.audio.cpu.timers[timer].period = m.audio.cpu.timers[timer].target = 0x80000000u;
            m.audio.cpu.timers[timer].base = m.audio.cpu.timerClock;
        }
        m.audio.cpu.nextTimer = 0;
    };
    const Row rows[] = {
        {"two timers of period 0x80000000", twoLongTimers, false, "Tag=0f5"},
        {"the same, the CPU halted",
         [](KMRD::System& m) {
             m.halted = 1;
             for (const unsigned timer : {0u, 1u}) m.audio.cpu.timers[timer] = {m.audio.cpu.timerClock, 0x80000000u, 0x80000000u};
         },
         false, "Tag=0f5"},
        {"the same, a general DMA's charge pending",
         [](KMRD::System& m) {
             m.cycles = m.eventTarget + 8 * 65536 * 2048;
             for (const unsigned timer : {0u, 1u}) m.audio.cpu.timers[timer] = {m.audio.cpu.timerClock, 0x80000000u, 0x80000000u};
         },
         false, "Tag=0f5"},
        {"period neither 0 nor the target", [](KMRD::System& m) { m.audio.cpu.timers[1] = {0, 16, 24}; }, false, "Tag=0f5"},
        {"target 0 of timer 2", [](KMRD::System& m) { m.audio.cpu.timers[2] = {0, 0, 0}; }, false, "Tag=0f5"},
        {"target 257 of timer 2", [](KMRD::System& m) { m.audio.cpu.timers[2] = {0, 257, 257}; }, false, "Tag=0f5"},
        {"target 12 of timer 0 (not a multiple of 8)", [](KMRD::System& m) { m.audio.cpu.timers[0] = {0, 12, 12}; }, false, "Tag=0f5"},
        {"target 2056 of timer 1", [](KMRD::System& m) { m.audio.cpu.timers[1] = {0, 0, 2056}; }, false, "Tag=0f5"},
        {"next timer 4", [](KMRD::System& m) { m.audio.cpu.nextTimer = 4; }, false, "Tag=0f25"},
        {"line count -1", [](KMRD::System& m) { m.audio.cpu.timerLines = -1; }, false, "Tag=0f23"},
        {"the reset's target 1, running", [](KMRD::System& m) { m.audio.cpu.timers[0] = {5, 1, 1}; }, true, ""},
        {"timer 2 at 256, timer 1 at 2048", [](KMRD::System& m) { m.audio.cpu.timers[2] = {7, 256, 256}; m.audio.cpu.timers[1] = {0, 2048, 2048}; }, true, ""},
        {"no next timer", [](KMRD::System& m) { m.audio.cpu.nextTimer = KMRD::SoundCPU::kNoTimer; }, true, ""},
    };
    for (const bool stateSaver : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::Message() << (stateSaver ? "StateSaver, " : "QuickSave, ") << row.what);
            const std::vector<uint8_t> plain = write(stateSaver);
            const uint8_t halted = s.halted;
            row.set(s);
            const std::vector<uint8_t> stream = write(stateSaver);
            ASSERT_TRUE(read(stateSaver, plain));
            EXPECT_EQ(s.halted, halted);
            const std::vector<uint8_t> before = write(stateSaver);
            ::testing::internal::CaptureStdout();
            const bool loaded = read(stateSaver, stream);
            const std::string message = ::testing::internal::GetCapturedStdout();
            EXPECT_EQ(loaded, row.loads) << message;
            if (!loaded) {
                EXPECT_EQ(write(stateSaver), before) << "the refused load changed the machine";
                EXPECT_NE(message.find(stateSaver ? "the sound timers'" : row.quickSaveTag), std::string::npos) << message;
            }
            const uint32_t frame = s.frameNumber;
            ::testing::internal::CaptureStdout();
            for (int n = 0; n < 5; ++n) emu.RunFrame();
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
            EXPECT_EQ(s.frameNumber, frame + 5);
            ASSERT_TRUE(read(stateSaver, plain));
        }
    }
}

// The line events taken one after the other, the main CPU's instructions between them left out, up
// to the start of `line`.
void stepToLine(KMRD::System& s, int line) {
    while (s.currentLine != line) {
        if (s.cycles < s.eventTarget) s.cycles = s.eventTarget;
        KMRD::runloop::catchUpSound(s);
        s.checkEvents();
    }
}

// HDMA channel 0 writes $2133 each frame: 0 at line 0, before the frame latches its count (224), and
// overscan on at line 1, so every frame ends with the register's count (239) not the frame's.
void switchOverscanByHdma(KMRD::System& s) {
    constexpr uint16_t kTable = 0x1000;
    const uint8_t table[] = {0x01, 0x00, 0x01, 0x04, 0x00};
    std::copy(std::begin(table), std::end(table), s.workRam + kTable);
    s.write8(0, 0x4300, 0x00);
    s.write8(0, 0x4301, 0x33);
    s.write8(0, 0x4302, uint8_t(kTable));
    s.write8(0, 0x4303, uint8_t(kTable >> 8));
    s.write8(0, 0x4304, 0x7E);
    s.write8(0, 0x420C, 0x01);
}

// States whose frame latched another visible-line count than the register holds, loaded into a
// machine whose frame latched the other one, in both formats: saved after a $2133 write inside the
// frame's lines (both directions) or after its vertical blank, and in a run whose HDMA switches
// overscan every frame (at a frame's end and inside its lines). The frames after the load end where
// the saved run's did (the line, one more frame number each (neither format holds the number), one
// NMI each: the fixture counts them in cartridge RAM), and the finished buffer on display keeps its
// pixels, also when a register write follows the first frame.
TEST_F(CpuStateLoad, LoadAcrossAnOverscanChangeKeepsTheSavedFrames) {
    KMRD::System& s = sys();
    const auto setBackdrop = [&s](uint16_t colour) {
        s.write8(0, 0x2121, 0);
        s.write8(0, 0x2122, uint8_t(colour));
        s.write8(0, 0x2122, uint8_t(colour >> 8));
    };
    struct Stop {
        int line;
        uint32_t frames;  // since the save or the load
        uint32_t nmis;
        bool operator==(const Stop&) const = default;
    };
    uint32_t firstFrame = 0;
    const auto stop = [&] { return Stop{s.currentLine, s.frameNumber - firstFrame, le32({s.cartridgeRam, s.cartridgeRam + 4}, 0)}; };
    struct Case {
        const char* what;
        bool hdma;
        uint8_t before;  // $2133 through the frames before the save (without HDMA)
        int line;        // where the save is taken (0: at a frame's end) ...
        int8_t write;    // ... after this $2133 write there (-1: none)
    };
    const Case cases[] = {
        {"overscan on inside the lines", false, 0x00, 100, 0x04},
        {"overscan off inside the lines", false, 0x04, 100, 0x00},
        {"overscan on after vertical blank", false, 0x00, 230, 0x04},
        {"HDMA, at a frame's end", true, 0x00, 0, -1},
        {"HDMA, inside the lines", true, 0x00, 100, -1},
    };
    s.write8(0, 0x2100, 0x0F);
    for (const bool stateSaver : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << (stateSaver ? "StateSaver, " : "QuickSave, ") << c.what);
            s.write8(0, 0x420C, 0x00);
            s.write8(0, 0x2133, c.before);
            if (c.hdma) switchOverscanByHdma(s);
            setBackdrop(0x001F);
            for (int frame = 0; frame < 2; ++frame) emu.RunFrame();
            if (c.line != 0) stepToLine(s, c.line);
            if (c.write >= 0) s.write8(0, 0x2133, uint8_t(c.write));
            const int savedLines = KMRD::KPPU::frameVisibleLines(s.ppu);
            ASSERT_NE(savedLines, s.ppu.nVisibleLines) << "the frame's latch and the register differ";
            const std::vector<uint8_t> stream = write(stateSaver);
            ASSERT_FALSE(stream.empty());
            firstFrame = s.frameNumber;
            std::vector<Stop> expected;
            for (int frame = 0; frame < 3; ++frame) {
                emu.RunFrame();
                expected.push_back(stop());
            }
            // Another run: the other count latched by its frame, which is finished and on display.
            s.write8(0, 0x420C, 0x00);
            s.write8(0, 0x2133, savedLines == 239 ? 0x00 : 0x04);
            setBackdrop(0x7C00);
            emu.RunFrame();
            KMRD::KPPU::FrameBuffer& display = *s.ppu.pCurFrame;
            ASSERT_EQ(display.bComplete, 1);
            ASSERT_NE(display.nVisibleLines, savedLines);
            const std::vector<uint8_t> pixels(display.aPixelArea, display.aPixelArea + sizeof display.aPixelArea);

            ASSERT_TRUE(read(stateSaver, stream));
            EXPECT_EQ(KMRD::KPPU::frameVisibleLines(s.ppu), savedLines);
            firstFrame = s.frameNumber;
            for (int frame = 0; frame < 3; ++frame) {
                emu.RunFrame();
                const Stop now = stop(), then = expected[size_t(frame)];
                EXPECT_TRUE(now == then) << "frame " << frame << ": line " << now.line << ", frames " << now.frames
                                         << ", NMIs " << now.nmis << " where the saved run had " << then.line << ", "
                                         << then.frames << ", " << then.nmis;
                if (frame == 0) {
                    s.write8(0, 0x2100, 0x0E);
                    s.write8(0, 0x2100, 0x0F);
                    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), display.aPixelArea)) << "the buffer on display changed";
                }
            }
        }
    }
    s.write8(0, 0x420C, 0x00);
}

// The frame's latched count in both formats: a stream that holds it restores it, whatever the
// register says; a stream without it (a QuickSave without its chunk, a StateSaver stream of version 4)
// latches the register's count, as before it was stored; a count no frame latches is refused with the
// machine unchanged.
TEST_F(CpuStateLoad, FrameVisibleLinesFromTheStreamOrTheRegister) {
    KMRD::System& s = sys();
    s.write8(0, 0x2133, 0x00);
    emu.RunFrame();
    emu.RunFrame();
    stepToLine(s, 100);
    s.write8(0, 0x2133, 0x04);  // the frame latched 224; the register says 239
    enum Form { kWhole, kWithoutCount, kCount225 };
    const std::vector<uint8_t> streams[2] = {write(false), write(true)};
    for (const bool stateSaver : {false, true}) {
        const std::vector<uint8_t>& whole = streams[stateSaver];
        ASSERT_FALSE(whole.empty());
        const auto form = [&](Form f) {
            if (f == kWhole) return whole;
            if (!stateSaver) {
                if (f == kWithoutCount) return withoutChunks(whole, {0xFE5});
                std::vector<uint8_t> b = whole;
                for (const QuickSaveChunk& chunk : quickSaveChunks(b))
                    if (chunk.tag == 0xFE5) b[chunk.payload + 1] = 225;
                const uint32_t sum = quicksave::Checksum(b.data(), uint32_t(b.size()));
                std::memcpy(b.data() + 8, &sum, 4);
                return b;
            }
            // The count is the last field of the picture unit: behind it only the four coprocessors'
            // fitted flags (three words and a byte, all zero for this cartridge).
            const size_t count = whole.size() - 13 - 2;
            EXPECT_EQ(std::vector<uint8_t>(whole.end() - 13, whole.end()), std::vector<uint8_t>(13, 0));
            EXPECT_EQ(whole[count] | whole[count + 1] << 8, 224);
            std::vector<uint8_t> b = whole;
            if (f == kWithoutCount) {
                b.erase(b.begin() + long(count), b.begin() + long(count) + 2);
                b[4] = 4;
            } else {
                b[count] = 225;
            }
            redigest(b);
            return b;
        };
        struct Row {
            Form form;
            bool loads;
            int latched;
        } rows[] = {{kWhole, true, 224}, {kWithoutCount, true, 239}, {kCount225, false, 0}};
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::Message() << (stateSaver ? "StateSaver, " : "QuickSave, ") << "form " << int(row.form));
            // Loaded into a machine whose frame latched the register's count, after a save of a frame
            // that latched the other.
            ASSERT_TRUE(read(stateSaver, whole));
            ASSERT_FALSE(write(stateSaver).empty());
            emu.RunFrame();
            emu.RunFrame();
            const std::vector<uint8_t> before = row.loads ? std::vector<uint8_t>() : write(stateSaver);
            const bool loaded = read(stateSaver, form(row.form));
            EXPECT_EQ(loaded, row.loads);
            if (loaded != row.loads) continue;
            if (row.loads)
                EXPECT_EQ(KMRD::KPPU::frameVisibleLines(s.ppu), row.latched);
            else
                EXPECT_EQ(write(stateSaver), before) << "the refused load changed the machine";
        }
    }
}

// Refresh, HDMA and the line end (and a pending base event's target) where a stream written under
// another timing table put them: the load puts them where the title's table does, and the frames after
// it run as the saved run's did (where they end, both processors' counters, the memories).
TEST_F(CpuStateLoad, LineEventPositionsOfAnotherTableAreRebuilt) {
    KMRD::System& s = sys();
    const auto frameEnd = [&s] {
        return std::tuple{int(s.currentLine), s.cycles, s.audio.cpu.cycles, frameHash(s)};
    };
    const int32_t table[3] = {KMRD::System::s_refreshPosition, KMRD::System::s_hblankPosition, KMRD::System::s_lineLength};
    struct Field {
        const char* name;
        int32_t* at;
    };
    const Field fields[] = {{"refresh", &s.eventPosition[KMRD::Refresh]}, {"HDMA", &s.eventPosition[KMRD::Hdma]},
                            {"line end", &s.eventPosition[KMRD::EndOfLine]}, {"pending target", &s.eventTarget}};
    for (const bool stateSaver : {false, true}) {
        for (const Field& f : fields) {
            for (const int32_t value : {*f.at - 4096, *f.at + 4096, INT32_MAX}) {
                SCOPED_TRACE(::testing::Message() << (stateSaver ? "StateSaver, " : "QuickSave, ") << f.name << " " << value);
                ASSERT_LE(s.eventKind, uint16_t(KMRD::EndOfLine)) << "a base event is pending at the frame's end";
                const std::vector<uint8_t> plain = write(stateSaver);
                const int32_t kept = *f.at;
                *f.at = value;
                const std::vector<uint8_t> other = write(stateSaver);
                *f.at = kept;
                std::vector<decltype(frameEnd())> saved;
                for (int frame = 0; frame < 3; ++frame) {
                    emu.RunFrame();
                    saved.push_back(frameEnd());
                }
                for (const auto* stream : {&plain, &other}) {
                    ASSERT_TRUE(read(stateSaver, *stream));
                    EXPECT_EQ(s.eventPosition[KMRD::Refresh], table[0]);
                    EXPECT_EQ(s.eventPosition[KMRD::Hdma], table[1]);
                    EXPECT_EQ(s.eventPosition[KMRD::EndOfLine], table[2]);
                    EXPECT_EQ(s.eventTarget, s.eventPosition[s.eventKind]);
                    for (int frame = 0; frame < 3; ++frame) {
                        emu.RunFrame();
                        EXPECT_TRUE(frameEnd() == saved[size_t(frame)]) << (stream == &plain ? "as saved" : "rebuilt")
                                                                         << ", frame " << frame;
                    }
                }
            }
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
