#pragma once

// Helpers of the thread, pool and framework tests: kernel thread names, privileges, CPUs and clocks.

#include "base/Allocator.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace zund_test {

inline std::string ReadFirstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The calling thread's name as the system shows it.
inline std::string CurrentKernelName() {
    return ReadFirstLine("/proc/thread-self/comm");
}

// The names of all threads of this process.
inline std::vector<std::string> ProcessThreadNames() {
    std::vector<std::string> names;
    DIR* directory = opendir("/proc/self/task");
    if (directory == nullptr) {
        return names;
    }
    while (dirent* entry = readdir(directory)) {
        if (entry->d_name[0] != '.') {
            names.push_back(ReadFirstLine(std::string("/proc/self/task/") + entry->d_name + "/comm"));
        }
    }
    closedir(directory);
    return names;
}

inline int CountThreadsNamed(const std::string& name) {
    int count = 0;
    for (const std::string& each : ProcessThreadNames()) {
        count += each == name ? 1 : 0;
    }
    return count;
}

// Threads name themselves on their first instructions, so a name shows up a little after Create returns.
// Returns the count once it equals the expected one, or the last count after 2 minutes (a hang).
inline int CountThreadsNamedEventually(const std::string& name, int expected) {
    int count = CountThreadsNamed(name);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (count != expected && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = CountThreadsNamed(name);
    }
    return count;
}

inline int CurrentNice() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// True when this process may lower a thread's nice value to -20 (checked on a throwaway thread).
inline bool MayRaisePriority() {
    bool granted = false;
    std::thread probe([&] {
        granted = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -20) == 0 && CurrentNice() == -20;
    });
    probe.join();
    return granted;
}

inline bool MayRunOnCpu(int cpu) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) {
        return false;
    }
    return CPU_COUNT(&cpus) > 1 && CPU_ISSET(cpu, &cpus);
}

inline std::uint64_t MonotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

inline constexpr std::uint64_t kMillisecond = 1000000;

// An allocator that counts its blocks and can be told to refuse.
class CountingAllocator : public zund::Allocator {
public:
    void* Allocate(std::uint32_t size, std::uint32_t alignment, std::uint32_t) override {
        if (refuse.load()) {
            return nullptr;
        }
        void* block = nullptr;
        if (posix_memalign(&block, alignment < sizeof(void*) ? sizeof(void*) : alignment, size) != 0) {
            return nullptr;
        }
        allocations.fetch_add(1);
        return block;
    }
    void Free(void* block) override {
        frees.fetch_add(1);
        std::free(block);
    }
    std::atomic<int> allocations{0};
    std::atomic<int> frees{0};
    std::atomic<bool> refuse{false};
};

} // namespace zund_test
