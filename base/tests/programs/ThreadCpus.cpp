// thread-cpus <mask>...: for each mask (hexadecimal), a zund thread created with it prints the CPUs it
// runs on: "<mask>: <cpu>,<cpu>...". The thread tests start it under a CPU restriction of their own.
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <string>

#include "base/concurrency/Thread.h"

namespace {

int PrintOwnCpus(void* argument) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
    std::string list;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &cpus)) list += (list.empty() ? "" : ",") + std::to_string(cpu);
    }
    std::printf("%s: %s\n", static_cast<const char*>(argument), list.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        zund::concurrency::ThreadCreateParams params;
        params.affinityMask = std::strtoull(argv[i], nullptr, 16);
        zund::concurrency::Thread thread;
        thread.Init();
        if (thread.Create(PrintOwnCpus, argv[i], &params) != zund::kResultSuccess) return 2;
        thread.Start();
        if (thread.Join() != 0) return 3;
    }
    return 0;
}
