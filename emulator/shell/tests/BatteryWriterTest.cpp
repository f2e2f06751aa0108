// The battery-save writer with the fixture programs: when it writes, what it writes, quits, replays,
// failed writes, the restore at load, and the battery-RAM image of the emulator object.
#include <algorithm>
#include <filesystem>

#include "emulator/cpu/System.h"
#include "emulator/shell/BatteryRamImage.h"
#include "emulator/shell/BatteryRamWriter.h"
#include "emulator/shell/BatterySaveFile.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/RollbackOptions.h"
#include "emulator/shell/rollback/RollbackSession.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace shell_test {
namespace {

constexpr uint32_t kPatternBytes = 0x800;

std::vector<uint8_t> readFile(const std::string& path) {
    return readBinary(path.c_str());
}

// The fixture's RAM after its write: the pattern, then the load's initial RAM.
bool holdsPattern(const uint8_t* ram) {
    for (uint32_t i = 0; i < kPatternBytes; ++i)
        if (ram[i] != uint8_t(i * 5 + 0x11)) return false;
    return true;
}

std::vector<uint8_t> fileOf(const std::vector<uint8_t>& ram) {
    std::vector<uint8_t> file = ram;
    uint8_t digest[20];
    hashTitleSram(digest, ram.data(), uint32_t(ram.size()), kTitle);
    file.insert(file.end(), digest, digest + 20);
    return file;
}

SramWriteStep s_failingWriteStep;
bool s_failing = false;
bool failStep(SramWriteStep step) {
    return s_failing && step == s_failingWriteStep;
}

class BatteryWriter : public LoadTest {
protected:
    void SetUp() override {
        LoadTest::SetUp();
        g_settings.sramFile = path;
        g_settings.enableSramFileHash = false;
        g_settings.exitOnSramFileLoadError = false;
        testing::internal::CaptureStdout();
        capturing = true;
    }
    void TearDown() override {
        LoadTest::TearDown();
        setSramWriteFaultHook(nullptr);
        s_failing = false;
        RollbackOptions::s_published.store(nullptr);
        g_rollbackRecorder.reset();
        g_settings.sramFile.reset();
        g_settings.enableSramFileHash = false;
        g_settings.exitOnSramFileLoadError = false;
        if (capturing) testing::internal::GetCapturedStdout();
    }
    std::string log() {
        capturing = false;
        return testing::internal::GetCapturedStdout();
    }

    int32_t loadImage(const char* path) {
        const std::vector<uint8_t> file = readBinary(path);
        image = file;
        image.resize(std::max<size_t>(file.size(), 8 * 1024 * 1024), 0);
        return emu.Load(image.data(), uint32_t(file.size()), nullptr);
    }
    KMRD::System& sys() { return *KMRDEmuCore::s_system; }

    // Runs frames with the writer settled after each; returns the frame (1-based) in which the
    // console wrote cartridge RAM last, 0 for none.
    int runFrames(int frames) {
        int lastWrite = 0;
        for (int frame = 1; frame <= frames; ++frame) {
            emu.RunFrame();
            if (sys().sramWritten) lastWrite = frame;
            EXPECT_TRUE(waitForSramWriterIdle(5000));
        }
        return lastWrite;
    }
    bool fileExists() const { return std::filesystem::exists(path); }

    TemporaryDirectory directory;
    std::string path = directory / "s.sav";
    bool capturing = false;
};

// The single write of sramwriter reaches the file once the fifth idle frame has run, and only then.
TEST_F(BatteryWriter, WritesAfterFiveIdleFrames) {
    g_settings.enableSramFileHash = true;
    ASSERT_EQ(loadImage(SRAMWRITER_IMAGE), 0);
    int writeFrame = 0;
    for (int frame = 1; frame <= 60 && writeFrame == 0; ++frame) {
        emu.RunFrame();
        if (sys().sramWritten) writeFrame = frame;
    }
    ASSERT_NE(writeFrame, 0);
    EXPECT_EQ(emu.IsSramModified(), 1);
    EXPECT_EQ(runFrames(4), 0);
    EXPECT_FALSE(fileExists());
    runFrames(1);
    ASSERT_TRUE(fileExists());
    const std::vector<uint8_t> file = readFile(path);
    ASSERT_EQ(file.size(), kRamSize + 20);
    EXPECT_TRUE(holdsPattern(file.data()));
    EXPECT_EQ(file, fileOf(std::vector<uint8_t>(sys().cartridgeRam, sys().cartridgeRam + kRamSize)));
    EXPECT_EQ(readFile(path + ".hash"), std::vector<uint8_t>(file.end() - 20, file.end()));
    EXPECT_FALSE(std::filesystem::exists(path + ".old"));
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    runFrames(30);
    EXPECT_EQ(sramWriteAttempts(), 1u);  // idle frames after the write do not write again
}

// A game writing every frame is never written until it stops; then its final RAM is.
TEST_F(BatteryWriter, NothingWrittenWhileTheGameKeepsWriting) {
    ASSERT_EQ(loadImage(SRAMSPAM_IMAGE), 0);
    const int lastWrite = runFrames(95);
    EXPECT_EQ(lastWrite, 95);
    EXPECT_FALSE(fileExists());
    EXPECT_EQ(sramWriteAttempts(), 0u);
    EXPECT_LT(runFrames(20), 110);
    ASSERT_TRUE(fileExists());
    EXPECT_EQ(readFile(path), fileOf(std::vector<uint8_t>(sys().cartridgeRam, sys().cartridgeRam + kRamSize)));
    EXPECT_EQ(sys().cartridgeRam[0] | sys().cartridgeRam[1] << 8, 100);
    EXPECT_EQ(sramWriteAttempts(), 1u);
}

// Unload within the idle frames still stores the final RAM.
TEST_F(BatteryWriter, QuitWithinTheIdleFramesStoresTheRam) {
    ASSERT_EQ(loadImage(SRAMWRITER_IMAGE), 0);
    while (runFrames(1) == 0) {}
    runFrames(2);
    EXPECT_FALSE(fileExists());
    emu.Unload();
    const std::vector<uint8_t> file = readFile(path);
    ASSERT_EQ(file.size(), kRamSize + 20);
    EXPECT_TRUE(holdsPattern(file.data()));
}

// Replay (the recorder in mode 2) changes nothing on disk, also at the quit.
TEST_F(BatteryWriter, ReplayWritesNothing) {
    g_rollbackRecorder = std::make_unique<RollbackRecorder>();
    g_rollbackRecorder->mode = 2;
    ASSERT_EQ(loadImage(SRAMWRITER_IMAGE), 0);
    runFrames(60);
    EXPECT_TRUE(holdsPattern(sys().cartridgeRam));
    EXPECT_EQ(emu.IsSramModified(), 0);
    emu.Unload();
    EXPECT_FALSE(fileExists());
}

// Each step of the write failing in turn: the set on disk still restores, the log has one line
// for the failure however often the retry fails, and the change is written once the fault is gone.
TEST_F(BatteryWriter, FailedWriteStaysPendingAndIsRetried) {
    for (SramWriteStep step : {SramWriteStep::Open, SramWriteStep::Write, SramWriteStep::Fsync, SramWriteStep::Close,
                               SramWriteStep::RenameNew}) {
        SCOPED_TRACE(int(step));
        std::filesystem::remove_all(directory.Path());
        std::filesystem::create_directories(directory.Path());
        const std::vector<uint8_t> before(kRamSize, 0x33);
        writeBytes(path, fileOf(before));
        s_failingWriteStep = step;
        s_failing = true;
        setSramWriteFaultHook(failStep);
        ASSERT_EQ(loadImage(SRAMWRITER_IMAGE), 0);
        EXPECT_EQ(sys().cartridgeRam[0x1000], 0x33);  // restored
        while (runFrames(1) == 0) {}
        runFrames(5 + 3 * kSramRetryInterval);
        EXPECT_GE(sramWriteAttempts(), 3u);

        std::vector<uint8_t> ram(kRamSize), scratch(kRamSize);
        EXPECT_EQ(restoreSramFiles(path, ram.data(), scratch.data(), kRamSize, kTitle, true), 0);
        EXPECT_TRUE(ram == before || holdsPattern(ram.data()));

        s_failing = false;
        runFrames(kSramRetryInterval + 1);
        const std::vector<uint8_t> file = readFile(path);
        ASSERT_EQ(file.size(), kRamSize + 20);
        EXPECT_TRUE(holdsPattern(file.data()));
        EXPECT_EQ(file, fileOf(std::vector<uint8_t>(sys().cartridgeRam, sys().cartridgeRam + kRamSize)));
        emu.Unload();
    }
    const std::string text = log();
    size_t failures = 0;
    for (size_t at = text.find("failed at"); at != std::string::npos; at = text.find("failed at", at + 1)) ++failures;
    EXPECT_EQ(failures, 5u) << text;  // one per fault, not one per retry
}

// An unwritable directory: the game goes on, one line in the log.
TEST_F(BatteryWriter, UnwritableDirectoryIsLoggedOnce) {
    path = directory / "missing/s.sav";
    g_settings.sramFile = path;
    ASSERT_EQ(loadImage(SRAMWRITER_IMAGE), 0);
    runFrames(40 + 3 * kSramRetryInterval);
    EXPECT_GE(sramWriteAttempts(), 2u);
    emu.Unload();
    const std::string text = log();
    size_t lines = 0;
    for (size_t at = text.find("Battery-save"); at != std::string::npos; at = text.find("Battery-save", at + 1)) ++lines;
    EXPECT_EQ(lines, 2u) << text;  // the failed step and that the change is kept
}

struct LoadCase {
    const char* name;
    bool goodP, badP, exitOption;
    int32_t status;
    bool restored;
};

// The restore at load: a good P is loaded; a bad P starts fresh and is kept as P.damaged; a bad P
// with -exit-on-sram-file-load-error refuses the load and stays where it is.
TEST_F(BatteryWriter, RestoreAtLoad) {
    const std::vector<uint8_t> saved(kRamSize, 0x5A);
    const LoadCase cases[] = {
        {"good", true, false, false, 0, true},
        {"bad", false, true, false, 0, false},
        {"bad, exit", false, true, true, -3, false},
        {"none", false, false, true, 0, false},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(directory.Path());
        std::filesystem::create_directories(directory.Path());
        std::vector<uint8_t> file = fileOf(saved);
        if (c.badP) file[kRamSize] ^= 1;
        if (c.goodP || c.badP) writeBytes(path, file);
        g_settings.exitOnSramFileLoadError = c.exitOption;
        EXPECT_EQ(loadImage(SRAMWRITER_IMAGE), c.status);
        if (c.status == 0) {
            EXPECT_EQ(sys().cartridgeRam[0x1000] == 0x5A, c.restored);
            if (!c.restored) {
                EXPECT_EQ(std::string(reinterpret_cast<char*>(sys().cartridgeRam), 8), "KMRDSRAM");
            }
        }
        if (c.badP) {
            EXPECT_EQ(readFile(c.exitOption ? path : path + ".damaged"), file);
        }
        if (!c.goodP && !c.badP) {
            EXPECT_FALSE(fileExists());
        }
        emu.Unload();
    }
}

// KMRDEmu::SaveData and LoadData, kind 0: raw and headered images, and refused inputs.
TEST_F(BatteryWriter, BatteryRamImage) {
    g_settings.sramFile.reset();
    ASSERT_EQ(loadImage(SRAMWRITER_IMAGE), 0);
    runFrames(40);
    EXPECT_EQ(emu.IsSramModified(), 1);
    std::vector<uint8_t> raw(kRamSize), headered(kRamSize + 32, 0xEE);
    EXPECT_EQ(emu.SaveData(0, raw.data(), kRamSize - 1, 0), 0u);
    EXPECT_EQ(emu.SaveData(0, headered.data(), kRamSize + 31, 1), 0u);
    EXPECT_EQ(headered[0], 0xEE);  // nothing written
    EXPECT_EQ(emu.IsSramModified(), 1);
    EXPECT_EQ(emu.SaveData(0, raw.data(), kRamSize, 0), kRamSize);
    EXPECT_EQ(emu.IsSramModified(), 0);
    EXPECT_EQ(emu.SaveData(0, headered.data(), uint32_t(headered.size()), 1), kRamSize + 32);
    EXPECT_TRUE(holdsPattern(raw.data()));
    EXPECT_EQ(std::vector<uint8_t>(headered.begin(), headered.begin() + 12),
              (std::vector<uint8_t>{0xC1, 0x35, 0x86, 0xA5, 0x65, 0xCB, 0x94, 0x2C, 0x00, 0x20, 0x00, 0x00}));
    const uint32_t sum = sramChecksum(headered.data(), kRamSize);
    EXPECT_EQ(headered[12] | headered[13] << 8 | headered[14] << 16 | uint32_t(headered[15]) << 24, sum);
    EXPECT_EQ(std::vector<uint8_t>(headered.begin() + 32, headered.end()), raw);

    std::vector<uint8_t> other(kRamSize, 0x44);
    std::vector<uint8_t> otherHeadered = headered;
    std::copy(other.begin(), other.end(), otherHeadered.begin() + 32);
    const uint32_t otherSum = sramChecksum(otherHeadered.data(), kRamSize);
    for (int i = 0; i < 4; ++i) otherHeadered[12 + size_t(i)] = uint8_t(otherSum >> (8 * i));
    std::vector<uint8_t> badSum = otherHeadered, badSize = otherHeadered;
    badSum[12] ^= 1;
    badSize[9] = 0x40;
    const std::vector<uint8_t> headerOnly(otherHeadered.begin(), otherHeadered.begin() + kRamSize);

    struct Refused {
        const char* name;
        const std::vector<uint8_t>& bytes;
        uint32_t length;
        int32_t mode;
    } refused[] = {
        {"short raw", other, kRamSize - 1, 0},
        {"short, mode 1", other, kRamSize - 1, 1},
        {"between sizes", otherHeadered, kRamSize + 16, 1},
        {"bad checksum", badSum, kRamSize + 32, 1},
        {"bad size", badSize, kRamSize + 32, 1},
        {"header words, RAM length", headerOnly, kRamSize, 1},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        uint32_t done = 7;
        EXPECT_EQ(emu.LoadData(0, r.bytes.data(), r.length, r.mode, &done), 0u);
        EXPECT_EQ(done, 7u);
        EXPECT_TRUE(holdsPattern(sys().cartridgeRam));
    }
    uint32_t done = 7;
    EXPECT_EQ(emu.LoadData(0, otherHeadered.data(), kRamSize + 32, 1, &done), kRamSize + 32);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(std::vector<uint8_t>(sys().cartridgeRam, sys().cartridgeRam + kRamSize), other);
    EXPECT_EQ(emu.LoadData(0, raw.data(), kRamSize, 1, nullptr), kRamSize);  // raw in mode 1
    EXPECT_TRUE(holdsPattern(sys().cartridgeRam));
    EXPECT_EQ(emu.LoadData(0, other.data(), kRamSize, 0, &done), kRamSize);
    EXPECT_EQ(sys().cartridgeRam[0], 0x44);
    EXPECT_EQ(emu.LoadData(1, other.data(), kRamSize, 0, &done), 0u);
}

// The program: a run of 120 frames stores the RAM and the digest of the title's region.
TEST(BatteryFileRun, ProgramStoresTheRam) {
    TemporaryDirectory directory;
    const std::string path = directory / "s.sav";
    const ProgramRun run =
        runProgram({"-rom", SRAMWRITER_IMAGE, "--sram-file", path, "-during-frames", "120", "-no-audio"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    const std::vector<uint8_t> file = readBinary(path.c_str());
    ASSERT_EQ(file.size(), kRamSize + 20);
    EXPECT_TRUE(holdsPattern(file.data()));
    uint8_t digest[20];
    hashTitleSram(digest, file.data(), kRamSize, kTitle);
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 20, file.end()), std::vector<uint8_t>(digest, digest + 20));
}

// A damaged file with -exit-on-sram-file-load-error ends the program with 253 and keeps the file.
TEST(BatteryFileRun, DamagedFileWithExitOption) {
    TemporaryDirectory directory;
    const std::string path = directory / "s.sav";
    const std::vector<uint8_t> damaged(kRamSize + 20, 0x01);
    writeBytes(path, damaged);
    const ProgramRun run = runProgram({"-rom", SRAMWRITER_IMAGE, "--sram-file", path, "-exit-on-sram-file-load-error",
                                       "-during-frames", "60", "-no-audio"});
    EXPECT_EQ(run.exitStatus, 253) << run.output;
    EXPECT_EQ(readBinary(path.c_str()), damaged);
}

} // namespace
} // namespace shell_test
