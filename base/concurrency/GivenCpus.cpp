#include "base/concurrency/GivenCpus.h"

namespace zund::concurrency {

namespace {

constexpr std::uint32_t kMaskBits = 64;

cpu_set_t ReadGivenCpus() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) {
        // Unknown: every CPU a mask can name counts as given, as before any restriction existed.
        for (std::uint32_t cpu = 0; cpu < kMaskBits; ++cpu) {
            CPU_SET(cpu, &cpus);
        }
    }
    return cpus;
}

// Read during static initialisation, before any thread of the program pins itself.
[[maybe_unused]] const cpu_set_t& g_givenAtStart = GivenCpus();

} // namespace

const cpu_set_t& GivenCpus() {
    static const cpu_set_t given = ReadGivenCpus();
    return given;
}

cpu_set_t GivenCpusOf(std::uint64_t mask) {
    const cpu_set_t& given = GivenCpus();
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    for (std::uint32_t cpu = 0; cpu < kMaskBits; ++cpu) {
        if (((mask >> cpu) & 1u) != 0 && CPU_ISSET(cpu, &given)) {
            CPU_SET(cpu, &cpus);
        }
    }
    return cpus;
}

void PinCallingThread(std::uint64_t mask) {
    // The CPUs the thread had before its first pin. A thread pinned again and again (the emulator's main
    // thread) goes back to them when a mask names none of the given CPUs, instead of staying on the CPU of
    // an earlier mask.
    thread_local cpu_set_t inherited;
    thread_local bool recorded = false;
    if (!recorded) {
        CPU_ZERO(&inherited);
        recorded = sched_getaffinity(0, sizeof inherited, &inherited) == 0;
    }
    cpu_set_t cpus = GivenCpusOf(mask);
    if (CPU_COUNT(&cpus) == 0) {
        if (!recorded) {
            return;
        }
        cpus = inherited;
    }
    sched_setaffinity(0, sizeof cpus, &cpus);
}

} // namespace zund::concurrency
