// Hostile .vxrom files through the program: the exact exit status, one message line naming the
// section, and nothing written beside the image. A hand-edited quit save through -resume. A frame that
// never ends after SIGTERM.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "base/tests/ProgramRunner.h"

#include "emulator/cpu/System.h"
#include "emulator/shell/QuitDeadline.h"
#include "emulator/shell/Sha1Kernel.h"
#include "emulator/shell/fuzz/HostileImages.h"
#include "emulator/shell/state/QuickSave.h"
#include "emulator/shell/state/StateSaver.h"
#include "emulator/shell/tests/LoadSupport.h"
#include "emulator/shell/tests/ShellTestSupport.h"

namespace shell_test {
namespace {

// Lines of the program's own refusals (SDL may add its own about the environment).
int messageLines(const std::string& output) {
    int lines = 0;
    for (size_t at = 0; at < output.size();) {
        const size_t end = std::min(output.find('\n', at), output.size());
        const std::string line = output.substr(at, end - at);
        if (line.find("vxrom") != std::string::npos || line.find("ROM") != std::string::npos) ++lines;
        at = end + 1;
    }
    return lines;
}

TEST(ProgramHostile, ExitStatusAndOneLinePerSeed) {
    const std::vector<fuzz::HostileImage> images = fuzz::hostileImages(std::vector<uint8_t>(32768, 0));
    // A sample of every kind of refusal; the full table runs in-process (LoadHostile).
    std::vector<const fuzz::HostileImage*> rows;
    for (const fuzz::HostileImage& image : images)
        for (const char* name : {"short-1", "short-3", "offset8-ffffffff", "offset20-0", "offset12-7fffffff",
                                 "offset16-ffffffff", "romsize-ffffffff", "pcmsize9-ffffffff", "header-last-18",
                                 "dma-4319-nofield", "dma-4671-block-ffffffff"})
            if (image.name == name) rows.push_back(&image);
    ASSERT_EQ(rows.size(), 11u);
    for (const fuzz::HostileImage* row : rows) {
        SCOPED_TRACE(row->name);
        TemporaryDirectory directory;
        const std::string path = directory / (row->name + ".vxrom");
        writeBytes(path, row->bytes);
        const ProgramRun run = runProgram({"-rom", path, "--sram-file", directory / "s.sav", "-no-audio"});
        EXPECT_EQ(run.exitStatus, row->status) << run.output;
        EXPECT_EQ(messageLines(run.output), 1) << run.output;
        if (!row->refusal.empty()) {
            EXPECT_NE(run.output.find("Bad .vxrom image " + path + ": " + row->refusal + " at 0x"), std::string::npos)
                << run.output;
        }
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(directory.Path())) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 1u) << "only the image";
    }
}

TEST(ProgramHostile, OversizeAndUnreadableImagesExit241) {
    TemporaryDirectory directory;
    const std::string huge = directory / "huge.vxrom";
    writeBytes(huge, {0x00, 0x01});
    std::filesystem::resize_file(huge, 257u * 1024 * 1024);  // sparse: nothing is written
    const std::string folder = directory / "folder.vxrom";
    std::filesystem::create_directories(folder);
    for (const std::string& path : {huge, folder}) {
        const ProgramRun run = runProgram({"-rom", path, "-no-audio"});
        EXPECT_EQ(run.exitStatus, 241) << run.output;
        EXPECT_NE(run.output.find("Couldn't load ROM " + path + "\n"), std::string::npos) << run.output;
        EXPECT_EQ(messageLines(run.output), 1) << run.output;
    }
}

// A hand-edited quit save whose pending sound-timer event lies beyond any line (a frame from it would
// never end; a pending base event's target the load rebuilds), in both formats: `-resume` refuses it
// with the reader's message naming the field, and the program ends by itself with status 253 before
// any frame.
class CraftedQuitSave : public LoadTest {};

TEST_F(CraftedQuitSave, ResumeRefusesIt) {
    ASSERT_EQ(load(readBinary(LOADCHECK_IMAGE)), 0) << output;
    for (int frame = 0; frame < 5; ++frame) emu.RunFrame();
    KMRD::System& s = *KMRDEmuCore::s_system;
    const int32_t target = s.eventTarget;
    const uint16_t kind = s.eventKind;
    s.eventKind = KMRD::SoundTimer;
    s.eventTarget = INT32_MAX;
    std::vector<uint8_t> quickSave(16 + quicksave::boundFor(s), 0);  // a header of zeros names no title
    quickSave.resize(16 + quicksave::Write(s, quickSave.data() + 16, uint32_t(quickSave.size() - 16)));
    std::vector<uint8_t> stateSaver(statesaver::capacityFor(s));
    stateSaver.resize(statesaver::WriteState(s, stateSaver.data(), uint32_t(stateSaver.size())));
    s.eventTarget = target;
    s.eventKind = kind;
    struct Row {
        const char* format;
        const std::vector<uint8_t>& file;
        const char* named;
    };
    const Row rows[] = {{"QuickSave", quickSave, "Tag=04c4"}, {"StateSaver", stateSaver, "eventTarget"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        ASSERT_GT(row.file.size(), 16u);
        TemporaryDirectory directory;
        const std::string path = directory / "quit.break";
        writeBytes(path, row.file);
        const ProgramRun run = runUntilTerminated(LOADCHECK_IMAGE, {"-resume", path});
        EXPECT_EQ(run.exitStatus, 253) << run.output;
        EXPECT_NE(run.output.find(row.named), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(std::string("Save file ") + path + ": the " + row.format), std::string::npos) << run.output;
    }
}

// A frame that never ends (the fault the test program injects inside the console's frame), then a quit
// signal: the program ends by itself with the deadline's status and one line, the battery-save file
// holds the RAM the last completed frame or state load left, and neither the quit save nor the
// screenshot is written. Where the frame runs:
// - the main loop's 40th frame (the fixture writes its cartridge RAM in every frame, so the battery-save
//   writer has written nothing yet), once for each quit signal;
// - the first frame after a -resume load, and the frame a rollback replay's seek runs: the loaded state
//   (written after a frame of the fixture) holds a battery change not yet written, so the file gets
//   the loaded RAM, not the RAM the writer copied before the load;
// - the fourth frame of that replay after its seek: the replayed frames' RAM writes are no change of the
//   player's, but the teardown would write the RAM they left, and so does the deadline;
// - the first frame of a recording that goes on from a saved ring: its last state (no change pending)
//   is loaded and a write of it requested, which the deadline writes as the teardown would.
// The time from the signal to the exit is printed; busy machines make it no fit subject for a bound.
enum class SpinPlace { MainLoop, Resume, RollbackSeek, ReplayAfterSeek, RecordingGoesOn };

// A segment's input log of 60 frames in which pad 1 is connected and nothing is pressed, under its
// digest line.
std::vector<uint8_t> idleInputLog() {
    const std::string body = "# Inputs version 2.2.0426.0 (Ravik L.ARM)\n"
                             "TrellA1TrellB0Reset0Shot0Resume0Save0V0W0_" +
                             std::string(59, '_') + "\n# 0m01s (frame 60)\n";
    uint8_t digest[20];
    sha1Kernel(digest, reinterpret_cast<const uint8_t*>(body.data()), body.size());
    std::string text = "# Sha1 ";
    for (const uint8_t byte : digest) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        text += hex;
    }
    text += "\n" + body;
    return {text.begin(), text.end()};
}

struct SpinRow {
    const char* name;
    SpinPlace place;
    int signal;
    friend void PrintTo(const SpinRow& row, std::ostream* out) { *out << row.name; }
};

class QuitDeadline : public LoadTest, public ::testing::WithParamInterface<SpinRow> {};

TEST_P(QuitDeadline, AFrameThatNeverEndsCannotKeepTheProgramFromEnding) {
    const SpinRow& row = GetParam();
    TemporaryDirectory directory;
    const std::string battery = directory / "game.srm", ram = directory / "ram", quitSave = directory / "quit.save",
                      screenshot = directory / "quit.png", state = directory / "resume.state",
                      rollback = directory / "rollback";
    zund::testing::ProgramRequest request;
    request.program = RAVIK_KMRD_SPINNING_PROGRAM;
    request.arguments = {"-rom", SRAMSPAM_IMAGE, "-no-audio", "-no-cpurender", "--sram-file", battery,
                         "--save-on-quit", quitSave, "--save-screenshot-on-quit", screenshot};
    std::string spinFrame = "40";
    if (row.place != SpinPlace::MainLoop) {
        ASSERT_EQ(load(readBinary(SRAMSPAM_IMAGE)), 0) << output;
        for (int frame = 0; frame < 3; ++frame) emu.RunFrame();
        KMRD::System& s = *KMRDEmuCore::s_system;
        ASSERT_EQ(s.sramChanged, 1) << "the fixture's RAM writes are pending";
        if (row.place == SpinPlace::RecordingGoesOn) s.sramChanged = 0;  // as after a write
        std::vector<uint8_t> stream(statesaver::capacityFor(s));
        stream.resize(statesaver::WriteState(s, stream.data(), uint32_t(stream.size())));
        ASSERT_FALSE(stream.empty());
        spinFrame = row.place == SpinPlace::ReplayAfterSeek ? "5" : "1";
        if (row.place == SpinPlace::Resume) {
            writeBytes(state, stream);
            request.arguments.insert(request.arguments.end(), {"-resume", state});
        } else {
            // A ring of one segment: its start state and inputs, and the state it ended at.
            std::filesystem::create_directories(rollback);
            writeBytes(rollback + "/0.break", stream);
            writeBytes(rollback + "/0.inputs", idleInputLog());
            writeBytes(rollback + "/1.break", stream);
            const bool replay = row.place != SpinPlace::RecordingGoesOn;
            request.arguments.insert(request.arguments.end(),
                                     {"-rollback-mode", replay ? "2" : "1", "-rollback-input-dir", rollback});
        }
    }
    request.environment = {{"KMRD_SPIN_FRAME", spinFrame}, {"KMRD_SPIN_RAM_FILE", ram}};
    request.streams = zund::testing::OutputStreams::merged;
    request.stopSignals = zund::testing::StopSignals::blocked;
    std::chrono::steady_clock::time_point signalled{};
    request.whileRunning = [&](pid_t child, const std::string&) {
        // The RAM file appears once the frame spins; the deadline only catches a program that never gets there.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!std::filesystem::exists(ram) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        signalled = std::chrono::steady_clock::now();
        kill(child, row.signal);
    };
    const zund::testing::ProgramResult result = zund::testing::runProgram(request);
    const auto elapsed = std::chrono::steady_clock::now() - signalled;
    const auto toExit = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed);
    std::printf("%s: %lld ms from the signal to the end\n", row.name, static_cast<long long>(toExit.count()));
    const std::string& output = result.standardOutput;
    ASSERT_TRUE(std::filesystem::exists(ram)) << output;
    EXPECT_EQ(result.exitStatus, zund::kQuitDeadlineExitStatus) << output;
    size_t lines = 0;
    for (size_t at = output.find("Quit: the frame did not end"); at != std::string::npos; at = output.find("Quit:", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << output;
    const std::string lastFrame = readText(ram), saved = readText(battery);
    ASSERT_EQ(lastFrame.size(), kRamSize);
    EXPECT_NE(lastFrame.substr(0, 2), std::string(2, '\0')) << "the fixture had counted frames into its RAM";
    ASSERT_GE(saved.size(), kRamSize) << output;
    const auto differ = std::mismatch(lastFrame.begin(), lastFrame.end(), saved.begin());
    EXPECT_TRUE(differ.first == lastFrame.end())
        << "the battery file differs from the RAM from byte " << differ.first - lastFrame.begin();
    EXPECT_FALSE(std::filesystem::exists(quitSave));
    EXPECT_FALSE(std::filesystem::exists(screenshot));
}

INSTANTIATE_TEST_SUITE_P(Places, QuitDeadline,
                         ::testing::Values(SpinRow{"MainLoopSigterm", SpinPlace::MainLoop, SIGTERM},
                                           SpinRow{"MainLoopSigint", SpinPlace::MainLoop, SIGINT},
                                           SpinRow{"MainLoopSigquit", SpinPlace::MainLoop, SIGQUIT},
                                           SpinRow{"FirstFrameAfterResume", SpinPlace::Resume, SIGTERM},
                                           SpinRow{"RollbackSeek", SpinPlace::RollbackSeek, SIGTERM},
                                           SpinRow{"ReplayAfterSeek", SpinPlace::ReplayAfterSeek, SIGTERM},
                                           SpinRow{"RecordingGoesOn", SpinPlace::RecordingGoesOn, SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace shell_test
