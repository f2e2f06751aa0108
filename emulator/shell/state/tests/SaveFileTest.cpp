// Save files: the header form, refused files, failed writes, and suspend/resume through the program.
#include <filesystem>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/io/AtomicFile.h"
#include "emulator/apu/AudioOutput.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/input/InputSeams.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/SaveFile.h"
#include "emulator/shell/state/StateSaver.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/shell/tests/ShellTestSupport.h"
#include "emulator/video/flash/lqphoto/LqPhotoState.h"
#include "emulator/shell/state/tests/SaveFileCounter.h"
#include "emulator/shell/state/tests/StateTestSupport.h"

namespace shell_test {
namespace {

using namespace savefile;

// The process's emulator object (the save-file functions use it) with the tally fixture loaded.
class SaveFiles : public ::testing::Test {
protected:
    void SetUp() override {
        AudioOutput::s_noAudio = 1;
        g_settings.sramFile.reset();
        g_settings.useStateSaver = false;
        image = readBinary(TALLY_IMAGE);
        const uint32_t length = uint32_t(image.size());
        image.resize(8 * 1024 * 1024, 0);
        testing::internal::CaptureStdout();
        ASSERT_EQ(g_kmrdEmu.Load(image.data(), length, nullptr), 0);
    }
    void TearDown() override {
        g_kmrdEmu.Unload();
        g_settings.outputDirectory.reset();
        testing::internal::GetCapturedStdout();
    }
    KMRD::System& sys() { return *KMRDEmuCore::s_system; }
    uint32_t counter() { return le32(std::vector<uint8_t>(sys().cartridgeRam, sys().cartridgeRam + 4), 0); }
    void run(int frames) {
        for (int frame = 0; frame < frames; ++frame) emulateOneFrame();
    }

    std::vector<uint8_t> image;
    TemporaryDirectory directory;
};

TEST_F(SaveFiles, HeaderForm) {
    run(10);
    const std::vector<uint8_t> blob = buildSaveBlob();
    std::vector<uint8_t> quickSave(quicksave::boundFor(sys()));
    quickSave.resize(g_kmrdEmu.SaveData(1, quickSave.data(), uint32_t(quickSave.size()), 0));
    ASSERT_EQ(blob.size(), quickSave.size() + 16);
    EXPECT_EQ(std::vector<uint8_t>(blob.begin() + 16, blob.end()), quickSave);
    EXPECT_EQ(blob[0], 1);
    EXPECT_EQ(blob[1], 0);
    uint16_t sum = 0;
    for (size_t i = 4; i < blob.size(); ++i) sum = uint16_t(sum + blob[i]);
    EXPECT_EQ(blob[2] | blob[3] << 8, sum);
    EXPECT_EQ(std::vector<uint8_t>(blob.begin() + 4, blob.begin() + 16),
              (std::vector<uint8_t>{0xA0, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));  // title 4000
    g_kmrdEmu.titleNumber = 4139;
    const std::vector<uint8_t> other = buildSaveBlob();
    EXPECT_EQ(std::vector<uint8_t>(other.begin() + 4, other.begin() + 8), (std::vector<uint8_t>{0x2B, 0x10, 0, 0}));
    g_kmrdEmu.titleNumber = 4000;
}

TEST_F(SaveFiles, WriteRunLoad) {
    run(10);
    const std::string path = directory / "s.break";
    ASSERT_EQ(writeSaveFile(path), 0);
    const uint32_t saved = counter();
    EXPECT_EQ(counterIn(readBinary(path.c_str())), saved);
    run(25);
    EXPECT_EQ(counter(), saved + 25);
    ASSERT_EQ(loadStateFile(path), 0);
    EXPECT_EQ(counter(), saved);
    run(5);
    EXPECT_EQ(counter(), saved + 5);
}

// -use-state-saver: a bare StateSaver stream, recognised by its magic whatever the option says; a
// cut one is refused and leaves the machine as it was.
TEST_F(SaveFiles, StateSaverForm) {
    g_settings.useStateSaver = true;
    run(10);
    const std::string path = directory / "s.break";
    ASSERT_EQ(writeSaveFile(path), 0);
    g_settings.useStateSaver = false;
    const std::vector<uint8_t> file = readBinary(path.c_str());
    ASSERT_GT(file.size(), statesaver::kHeaderBytes);
    EXPECT_EQ(le32(file, 0), statesaver::kMagic);
    EXPECT_EQ(le32(file, 4), statesaver::kVersion);
    EXPECT_TRUE(statesaver::Read(1, sys(), file.data(), uint32_t(file.size())));
    const uint32_t saved = counter();
    run(25);
    ASSERT_EQ(loadStateFile(path), 0);
    EXPECT_EQ(counter(), saved);
    run(5);
    EXPECT_EQ(counter(), saved + 5);

    const std::string cut = directory / "cut.break";
    writeBytes(cut, std::vector<uint8_t>(file.begin(), file.end() - 1));
    EXPECT_EQ(loadStateFile(cut), kLoadFailed);
    EXPECT_EQ(counter(), saved + 5);
}

// The input log's checkpoints and "Save" channel reach these files through the input seams; every
// load asks the flash compensation to start from a cleared picture.
TEST_F(SaveFiles, InputSeamsWriteAndLoadRealSaves) {
    run(10);
    const std::string path = directory / "c.break";
    ASSERT_TRUE(inputseams::writeSaveFile(path));
    const uint32_t saved = counter();
    EXPECT_EQ(counterIn(readBinary(path.c_str())), saved);
    EXPECT_FALSE(inputseams::writeSaveFile(directory / "none/c.break"));
    run(7);
    lqphoto::state().clearOutput = false;
    ASSERT_EQ(inputseams::loadStateFile(path), 0);
    EXPECT_EQ(counter(), saved);
    EXPECT_TRUE(lqphoto::state().clearOutput);
    inputseams::restorePadRegisters();  // no controller attached: nothing to write, no fault
}

// Refused files: -3 and the machine as it was.
TEST_F(SaveFiles, RefusedFilesChangeNothing) {
    run(10);
    const std::vector<uint8_t> good = buildSaveBlob();
    run(10);
    const uint32_t now = counter();
    std::vector<uint8_t> otherTitle = good;
    otherTitle[4] = 0x2B;
    otherTitle[5] = 0x10;
    std::vector<uint8_t> corrupt = good;
    corrupt[good.size() / 2] ^= 0x55;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"other title", otherTitle},
        {"27 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 27)},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)},
        {"corrupt", corrupt},
        {"garbage", std::vector<uint8_t>(4000, 0xA5)},
        {"oversize", std::vector<uint8_t>(kSaveFileLimit + 1, 0)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = directory / "bad.break";
        writeBytes(path, c.bytes);
        EXPECT_EQ(loadStateFile(path), kLoadFailed);
        EXPECT_EQ(counter(), now);
    }
    EXPECT_EQ(loadStateFile(directory / "missing.break"), kLoadFailed);
    EXPECT_EQ(loadStateFile(directory.Path().string()), kLoadFailed);  // a directory
    // An all-zero header with an intact QuickSave loads.
    std::vector<uint8_t> zeroHeader = good;
    std::fill(zeroHeader.begin(), zeroHeader.begin() + 16, 0);
    writeBytes(directory / "zero.break", zeroHeader);
    EXPECT_EQ(loadStateFile(directory / "zero.break"), 0);
    EXPECT_EQ(counter(), now - 10);
}

// A write that cannot happen returns 15 and keeps the previous file whole; -output-dir redirects,
// also the input log's numbered saves.
TEST_F(SaveFiles, FailedWriteKeepsThePreviousFile) {
    const std::string path = directory / "s.break";
    ASSERT_EQ(writeSaveFile(path), 0);
    const std::vector<uint8_t> before = readBinary(path.c_str());
    run(5);
    EXPECT_EQ(writeSaveFile(directory / "none/s.break"), kWriteFailed);
    if (geteuid() != 0) {  // root writes into a read-only directory anyway
        chmod(directory.Path().c_str(), 0555);
        EXPECT_EQ(writeSaveFile(path), kWriteFailed);
        chmod(directory.Path().c_str(), 0755);
        EXPECT_EQ(readBinary(path.c_str()), before);
    }
    // A disk that fills up during the write (each step's failure is covered with the atomic write):
    // 15, a message with the reason, the file as it was.
    zund::io::atomicWriteCalls().writeBytes = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    const int32_t full = writeSaveFile(path);
    zund::io::atomicWriteCalls() = zund::io::defaultAtomicWriteCalls();
    const std::string message = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    EXPECT_EQ(full, kWriteFailed);
    EXPECT_NE(message.find("s.break could not be written: No space left on device"), std::string::npos) << message;
    EXPECT_EQ(readBinary(path.c_str()), before);

    std::filesystem::create_directories(directory / "out");
    g_settings.outputDirectory = directory / "out";
    EXPECT_EQ(writeSaveFile("/elsewhere/q.break"), 0);
    EXPECT_TRUE(std::filesystem::exists(directory / "out/q.break"));

    // The input log's numbered saves.
    EXPECT_EQ(numberedSavePath(7), "Save007.break");
    EXPECT_EQ(numberedSavePath(1234), "Save1234.break");
    EXPECT_EQ(writeNumberedSave(12), 0);
    EXPECT_TRUE(std::filesystem::exists(directory / "out/Save012.break"));
}

// The program: a run stopped with SIGTERM saves; a second run resumes from it and counts on.
TEST(SuspendResume, ProgramCountsOnFromTheSave) {
    TemporaryDirectory directory;
    const std::string breakPath = directory / "s.break";
    const ProgramRun first =
        runUntilTerminated(TALLY_IMAGE, {"--sram-file", directory / "a.sav", "--save-on-quit", breakPath});
    ASSERT_EQ(first.exitStatus, 0) << first.output;
    const std::vector<uint8_t> saved = readBinary(breakPath.c_str());
    const uint32_t counter = counterIn(saved);
    ASSERT_NE(counter, 0xFFFFFFFFu);
    const ProgramRun second = runProgram({"-rom", TALLY_IMAGE, "--sram-file", directory / "b.sav", "-resume",
                                          breakPath, "-during-frames", "60", "-no-audio"});
    ASSERT_EQ(second.exitStatus, 0) << second.output;
    const std::vector<uint8_t> battery = readBinary((directory / "b.sav").c_str());
    ASSERT_GE(battery.size(), 4u);
    // The resumed machine runs one frame of its own before the 60 counted ones.
    EXPECT_EQ(le32(battery, 0), counter + 61);

    writeBytes(breakPath, std::vector<uint8_t>(saved.begin(), saved.begin() + saved.size() / 3));
    const ProgramRun cut =
        runProgram({"-rom", TALLY_IMAGE, "-resume", breakPath, "-during-frames", "10", "-no-audio"});
    EXPECT_EQ(cut.exitStatus, 253) << cut.output;

    // With -re the refused file is tolerated and the run starts from power-on: the counter holds only
    // this run's frames (the load's frame and the 30 counted ones), not the saved counter.
    writeBytes(directory / "001.break", std::vector<uint8_t>(saved.begin(), saved.begin() + saved.size() / 3));
    const ProgramRun tolerated = runProgram({"-rom", TALLY_IMAGE, "--sram-file", directory / "c.sav", "-re",
                                             directory / "001", "-during-frames", "30", "-no-audio"});
    EXPECT_EQ(tolerated.exitStatus, 0) << tolerated.output;
    const std::vector<uint8_t> fresh = readBinary((directory / "c.sav").c_str());
    ASSERT_GE(fresh.size(), 4u);
    EXPECT_EQ(le32(fresh, 0), 31u);
}

// The program with -use-state-saver: the quit save is a StateSaver stream whose digest holds, and
// -resume counts on from the counter it carries (the cartridge RAM follows the hook area in block 4).
TEST(StateSaverFile, ProgramWritesAndResumes) {
    TemporaryDirectory directory;
    const std::string breakPath = directory / "s.break";
    const ProgramRun first = runUntilTerminated(
        TALLY_IMAGE, {"-use-state-saver", "--sram-file", directory / "a.sav", "--save-on-quit", breakPath});
    ASSERT_EQ(first.exitStatus, 0) << first.output;
    const std::vector<uint8_t> saved = readBinary(breakPath.c_str());
    ASSERT_GT(saved.size(), statesaver::kHeaderBytes);
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 8),
              (std::vector<uint8_t>{0xF3, 0x99, 0x0D, 0xE4, uint8_t(statesaver::kVersion), 0, 0, 0}));
    const auto scratch = std::make_unique<KMRD::System>();  // mode 1 looks at the header and the digest only
    EXPECT_TRUE(statesaver::Read(1, *scratch, saved.data(), uint32_t(saved.size())));
    constexpr size_t kCartridgeRam = statesaver::kHeaderBytes + 105 + 131072 + 5 + 10 + 1 + 4 + 256;
    const uint32_t counter = le32(saved, kCartridgeRam);
    const ProgramRun second = runProgram({"-rom", TALLY_IMAGE, "--sram-file", directory / "b.sav", "-resume",
                                          breakPath, "-during-frames", "60", "-no-audio"});
    ASSERT_EQ(second.exitStatus, 0) << second.output;
    const std::vector<uint8_t> battery = readBinary((directory / "b.sav").c_str());
    ASSERT_GE(battery.size(), 4u);
    // The resumed machine runs one frame of its own before the 60 counted ones.
    EXPECT_EQ(le32(battery, 0), counter + 61);
}

} // namespace
} // namespace shell_test
