#include "emulator/apu/ThreadAffinity.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace KMRD {

void setThreadAffinity(uint32_t mask) {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    cpu_set_t set;
    CPU_ZERO(&set);
    bool any = false;
    for (int cpu = 0; cpu < 32 && cpu < online; ++cpu) {
        if (mask & (1u << cpu)) {
            CPU_SET(cpu, &set);
            any = true;
        }
    }
    if (!any) return;
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

}  // namespace KMRD
