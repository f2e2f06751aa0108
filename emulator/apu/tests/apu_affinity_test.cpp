// The affinity wrapper: masks are cut down to the CPUs that are online.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include "emulator/apu/ThreadAffinity.h"

namespace KMRD {
namespace {

cpu_set_t currentSet() {
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(pthread_self(), sizeof set, &set);
    return set;
}

TEST(thread_affinity, MaskIsIntersectedWithOnlineCpus) {
    const cpu_set_t original = currentSet();
    const long online = sysconf(_SC_NPROCESSORS_ONLN);

    setThreadAffinity(1);  // CPU 0 always exists
    cpu_set_t pinned = currentSet();
    EXPECT_EQ(CPU_COUNT(&pinned), 1);
    EXPECT_TRUE(CPU_ISSET(0, &pinned));

    // A mask naming only CPUs beyond the online ones changes nothing.
    if (online < 32) {
        setThreadAffinity(~0u << online);
        const cpu_set_t unchanged = currentSet();
        EXPECT_TRUE(CPU_EQUAL(&unchanged, &pinned));
    }
    // A mask reaching past the online CPUs keeps the ones that exist.
    setThreadAffinity(0xFFFFFFFFu);
    const cpu_set_t wide = currentSet();
    EXPECT_EQ(CPU_COUNT(&wide), std::min<long>(online, 32));

    pthread_setaffinity_np(pthread_self(), sizeof original, &original);
}

}  // namespace
}  // namespace KMRD
