// The timer-queue thread with an empty ring waits without limit: over each second it should use no CPU
// time and make no context switch. The counters read its scheduler statistics from /proc.
#include "base/Framework.h"

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <chrono>
#include <cstdint>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>

namespace {

// The task directory of the thread the system shows as "     TimerQueue", or "".
std::string TimerQueueTaskDirectory() {
    std::string found;
    DIR* directory = opendir("/proc/self/task");
    if (directory == nullptr) {
        return found;
    }
    while (dirent* entry = readdir(directory)) {
        const std::string path = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(path + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name == "     TimerQueue") {
            found = path;
        }
    }
    closedir(directory);
    return found;
}

std::uint64_t CpuNanoseconds(const std::string& task) {
    std::ifstream schedstat(task + "/schedstat");
    std::uint64_t onCpu = 0;
    schedstat >> onCpu;
    return onCpu;
}

std::uint64_t ContextSwitches(const std::string& task) {
    std::ifstream status(task + "/status");
    std::string line;
    std::uint64_t switches = 0;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
            switches += std::stoull(line.substr(line.find(':') + 1));
        }
    }
    return switches;
}

void BM_TimerQueueIdleSecond(benchmark::State& state) {
    zund::FrameworkStart(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let the thread reach its wait
    const std::string task = TimerQueueTaskDirectory();
    if (task.empty()) {
        state.SkipWithError("no TimerQueue thread");
        zund::FrameworkStop();
        return;
    }
    const std::uint64_t cpuBefore = CpuNanoseconds(task);
    const std::uint64_t switchesBefore = ContextSwitches(task);
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    const double seconds = static_cast<double>(state.iterations());
    state.counters["cpu_us_per_s"] = static_cast<double>(CpuNanoseconds(task) - cpuBefore) / 1000.0 / seconds;
    state.counters["wakeups_per_s"] = static_cast<double>(ContextSwitches(task) - switchesBefore) / seconds;
    benchgoal::atMost(state, "cpu_us_per_s", 0);
    benchgoal::atMost(state, "wakeups_per_s", 0);

    zund::FrameworkStop();
}
BENCHMARK(BM_TimerQueueIdleSecond)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
