// The console's programs keep to the CPUs they were given: every thread of ravik-kmrd (a demo cartridge
// with its sound) and of DwenPlayer (the sample menu), the GL driver's among them, checked again and again
// while they run, may run on the one CPU the test gives them, which is not one the console pins a thread to.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/ProgramRunner.h"
#include "base/tests/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kHangDeadline{120};

// A CPU given to the test that the console pins nothing to: its threads go to CPUs 1-3, the CPU
// renderer's workers to CPUs 0-3. CPU 0 where no CPU above 3 is given. -1 when neither is.
int unpinnedCpu() {
    cpu_set_t given;
    CPU_ZERO(&given);
    if (sched_getaffinity(0, sizeof given, &given) != 0) return -1;
    for (int cpu = CPU_SETSIZE - 1; cpu >= 4; --cpu) {
        if (CPU_ISSET(cpu, &given)) return cpu;
    }
    return CPU_ISSET(0, &given) ? 0 : -1;
}

std::string firstLine(const fs::path& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// "<thread name>[<thread id>]" -> the CPUs it may run on ("Cpus_allowed_list"), for each thread of the
// process now.
std::multimap<std::string, std::string> threadCpus(pid_t pid) {
    std::multimap<std::string, std::string> threads;
    std::error_code error;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Cpus_allowed_list:", 0) == 0) {
                std::string cpus = line.substr(line.find(':') + 1);
                cpus.erase(0, cpus.find_first_not_of(" \t"));
                threads.emplace(firstLine(task.path() / "comm") + "[" + task.path().filename().string() + "]", cpus);
            }
        }
    }
    return threads;
}

struct Watch {
    std::vector<std::string> strays;  // "<thread>: <cpus>" of every thread seen outside the CPU
    std::vector<std::string> names;   // the threads seen
    bool signSeen = false;
};

// Checks every thread of the program at every look until `sign` holds and a thread of each name in
// `threads` (name prefixes) has been seen (or the deadline), then stops the program.
void watchThreads(pid_t pid, int cpu, const std::vector<std::string>& threads, const std::function<bool()>& sign,
                  Watch& watch) {
    const auto end = Clock::now() + kHangDeadline;
    std::vector<std::string> unseen = threads;
    const auto note = [](std::vector<std::string>& list, const std::string& text) {
        if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
    };
    while (Clock::now() < end) {
        // The sign first: the look after it still sees the program running.
        const bool signHolds = unseen.empty() && sign();
        for (const auto& [name, cpus] : threadCpus(pid)) {
            if (cpus != std::to_string(cpu)) note(watch.strays, name + ": " + cpus);
            note(watch.names, name.substr(0, name.rfind('[')));
            std::erase_if(unseen, [&](const std::string& prefix) { return name.rfind(prefix, 0) == 0; });
        }
        if (signHolds) {
            watch.signSeen = true;
            break;
        }
        if (kill(pid, 0) != 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGTERM);
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
    return text;
}

class GivenCpus : public ::testing::Test {
protected:
    void SetUp() override {
        cpu_ = unpinnedCpu();
        if (cpu_ < 0) GTEST_SKIP() << "neither CPU 0 nor a CPU above 3 is given to the test";
    }
    void expectKept(const Watch& watch, const std::string& program, const zund::testing::ProgramResult& run) {
        EXPECT_TRUE(watch.signSeen) << program << " did not get going; threads seen: " << joined(watch.names)
                                    << "\n" << run.standardOutput << run.standardError;
        EXPECT_TRUE(watch.strays.empty()) << program << " given CPU " << cpu_ << " has threads elsewhere: "
                                          << joined(watch.strays);
    }
    int cpu_ = -1;
};

// On each display road: the GL display with its render thread, and the CPU renderer with its workers on the
// framebuffer (a fake one here), each pinned by a mask of its own.
TEST_F(GivenCpus, EmulatorWithSoundKeepsToThem) {
    struct Road {
        const char* name;
        std::vector<std::pair<std::string, std::string>> environment;
        std::vector<std::string> threads;  // seen before the check ends
    } const roads[] = {
        {"GL display", {}, {"SDLAudio"}},
        {"CPU renderer", {{"RAVIK_FAKE_FB", "1"}}, {"SDLAudio", "CpuRenderer"}},
    };
    for (const Road& road : roads) {
        // The program reads the wait descriptor on its first present: once it holds 0, the first frame has
        // run and been shown, the sound device open before it.
        const int wait = eventfd(1, EFD_CLOEXEC);
        ASSERT_GE(wait, 0);
        const int inherited = dup(wait);  // without close-on-exec
        zund::testing::ProgramRequest request;
        request.program = RAVIK_KMRD_PROGRAM;
        request.arguments = {"-rom", DEMO_MODE1_IMAGE, "--wait-transition-fd", std::to_string(inherited)};
        request.environment = road.environment;
        request.cpus = {cpu_};
        request.streams = zund::testing::OutputStreams::merged;
        request.timeLimit = kHangDeadline * 2;
        Watch watch;
        request.whileRunning = [&](pid_t child, const std::string&) {
            watchThreads(child, cpu_, road.threads, [wait] {
                pollfd descriptor{wait, POLLIN, 0};
                return poll(&descriptor, 1, 0) == 0;
            }, watch);
        };
        const zund::testing::ProgramResult run = zund::testing::runProgram(request);
        close(inherited);
        close(wait);
        expectKept(watch, std::string("ravik-kmrd (") + road.name + ")", run);
    }
}

TEST_F(GivenCpus, MenuWithSoundKeepsToThem) {
    zund::testing::TemporaryDirectory folder;
    const fs::path userData = folder / "user";
    fs::create_directories(userData / "usr/share/dwen-libs");
    fs::copy(SYSTEM_DATA, userData / "usr/share/dwen-libs/sysdata", fs::copy_options::recursive);
    const std::string capture = folder / "menu.bmp";
    zund::testing::ProgramRequest request;
    request.program = fs::absolute(DWENPLAYER_PROGRAM).string();
    request.arguments = {"--userdata=" + userData.string(), "--bootapp=" + fs::absolute(SAMPLE_MENU_PACKAGE).string(),
                         "--language=en", "--script=SAMPLE_CAPTURE=[[" + capture + "]]"};
    request.cpus = {cpu_};
    request.streams = zund::testing::OutputStreams::merged;
    request.timeLimit = kHangDeadline * 2;
    Watch watch;
    // The menu captures its screen at its 30th frame, its sound engine started before the first.
    request.whileRunning = [&](pid_t child, const std::string&) {
        watchThreads(child, cpu_, {"Audio output"}, [&] { return fs::exists(capture); }, watch);
    };
    const zund::testing::ProgramResult run = zund::testing::runProgram(request);
    expectKept(watch, "DwenPlayer", run);
}

} // namespace
