// The built audio and load logger with stand-ins for aplay, mpstat and mount on its PATH: the three logs
// it writes, playback by playback, until the test kills its process group as the launcher does.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/ProgramRunner.h"
#include "base/tests/TemporaryDirectory.h"

namespace {

using zund::testing::ProgramRequest;
using zund::testing::ProgramResult;
using zund::testing::TemporaryDirectory;
namespace fs = std::filesystem;

// Writes a shell script with its interpreter line; the owner's execute bit lets the logger find
// and run it from PATH.
void writeScript(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// A file that does not exist yet reads as no lines, so the polling loop below can start before the
// logger has created its logs.
std::vector<std::string> fileLines(const fs::path& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// One run of the logger. `audioLines` holds one regular expression per expected playback, each
// matched after the time.
struct Case {
    const char* name;
    bool withAplay;        // else no aplay on PATH
    bool withUtilisation;  // the GPU's utilisation file, "37"
    std::vector<std::string> audioLines;  // patterns after the time
    std::string gpuLine;                  // the pattern after the time, for each playback
};

TEST(AudioLogger, LogsEachPlaybackUntilItsGroupIsKilled) {
    // In the first case, the fourth aplay call sleeps, so the logger blocks there. That is why the
    // audio and GPU logs are only checked for the first three playbacks. In the second case aplay
    // cannot be started, and each playback reports status 127.
    const Case cases[] = {
        // The stand-in aplay succeeds twice, fails once, then plays on until killed.
        {"aplay exits 0, 0, then 1", true, true,
         {"  audio playback OK ", "  audio playback OK ", "  audio playback failed \\(status 1\\)"},
         "  GPU-Usage  37"},
        {"no aplay, no utilisation file", false, false,
         {"  audio playback failed \\(status 127\\)", "  audio playback failed \\(status 127\\)"}, "  GPU-Usage  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDirectory folder;
        const fs::path root = folder.Path() / "root";
        const fs::path bin = folder.Path() / "bin";
        // The logger writes its logs under the root's var/lib, so that directory must exist before
        // it starts.
        fs::create_directories(root / "var/lib");
        fs::create_directories(bin);
        if (c.withUtilisation) {
            fs::create_directories(root / "sys/kernel/debug/mali");
            std::ofstream(root / "sys/kernel/debug/mali/utilization_gp_pp") << "37\n";
        }
        const std::string state = folder.Path().string();
        // Each call appends its arguments to aplay.args and exits by its line count: calls 1 and 2
        // exit 0, call 3 exits 1, and later calls sleep.
        if (c.withAplay) {
            writeScript(bin / "aplay", "echo \"$*\" >> " + state + "/aplay.args\n"
                                       "n=$(wc -l < " + state + "/aplay.args)\n"
                                       "case $n in 1|2) exit 0;; 3) exit 1;; esac\n"
                                       "exec sleep 600\n");
        }
        // This mpstat prints its own arguments and exits, so the CPU log records how the logger
        // called it.
        writeScript(bin / "mpstat", "echo \"mpstat $*\"\n");
        // This mount records any call in a file, which the last check requires to be absent.
        writeScript(bin / "mount", "echo \"$*\" > " + state + "/mounted\n");

        const fs::path audioLog = root / "var/lib/hallvex-ftm-audio-test-log.txt";
        const fs::path gpuLog = root / "var/lib/hallvex-ftm-gpu-test-log.txt";
        const fs::path cpuLog = root / "var/lib/hallvex-ftm-cpu-test-log.txt";
        ProgramRequest request;
        // In a session, so in a process group, of its own: the whole group is killed as the launcher does.
        request.program = "/usr/bin/setsid";
        request.arguments = {AUDIO_TEST_PROGRAM};
        request.root = root;
        request.environment = {{"PATH", bin.string() + ":/usr/bin:/bin"}};
        bool sawAll = false;
        // Polls every 10 ms, for up to one minute, until the GPU log has one line per expected
        // playback and the CPU log has a line. Then it kills the logger's whole process group,
        // whatever the polling found.
        request.whileRunning = [&](pid_t logger, const std::string&) {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (std::chrono::steady_clock::now() < limit && !sawAll) {
                sawAll = fileLines(gpuLog).size() >= c.audioLines.size() && !fileLines(cpuLog).empty();
                if (!sawAll) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // The negative id addresses the group that setsid gave the logger, so the sleeping
            // aplay dies with it.
            kill(-logger, SIGKILL);
        };
        const ProgramResult result = zund::testing::runProgram(request);
        ASSERT_TRUE(sawAll) << result.standardError;
        // The logger has no exit of its own; only the kill ends it.
        EXPECT_EQ(result.signal, SIGKILL);

        // Two digits each for hours, minutes and seconds, as the start of every log line.
        const std::string time = "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]";
        const std::vector<std::string> audio = fileLines(audioLog);
        ASSERT_GE(audio.size(), c.audioLines.size());
        for (std::size_t i = 0; i < c.audioLines.size(); ++i) {
            EXPECT_TRUE(std::regex_match(audio[i], std::regex(time + c.audioLines[i]))) << audio[i];
        }
        const std::vector<std::string> gpu = fileLines(gpuLog);
        ASSERT_GE(gpu.size(), c.audioLines.size());
        for (const std::string& line : gpu) EXPECT_TRUE(std::regex_match(line, std::regex(time + c.gpuLine))) << line;
        // Exactly one line shows that mpstat was started with "-P ALL 10" and its standard output
        // went to the CPU log.
        EXPECT_EQ(fileLines(cpuLog), std::vector<std::string>{"mpstat -P ALL 10"});
        if (c.withAplay) {
            // The tone is looked up under the given root, not the real filesystem's.
            EXPECT_EQ(fileLines(folder.Path() / "aplay.args")[0],
                      (root / "opt/test/share/hallvex/audio/1KHZ_Sin.wav").string());
        }
        EXPECT_FALSE(fs::exists(folder.Path() / "mounted")) << "no mount under a test's root";
    }
}

} // namespace
