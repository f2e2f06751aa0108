// The affinity wrapper: masks are narrowed to the CPUs the process was given.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <thread>

#include "base/concurrency/GivenCpus.h"
#include "emulator/apu/ThreadAffinity.h"

namespace KMRD {
namespace {

cpu_set_t currentSet() {
    cpu_set_t set;
    CPU_ZERO(&set);
    pthread_getaffinity_np(pthread_self(), sizeof set, &set);
    return set;
}

void narrowedToTheGivenCpus() {
    const cpu_set_t original = currentSet();
    const cpu_set_t& given = zund::concurrency::GivenCpus();
    int first = -1;
    uint32_t notGiven = 0;
    for (int cpu = 0; cpu < 32; ++cpu) {
        if (CPU_ISSET(cpu, &given)) {
            if (first < 0) first = cpu;
        } else {
            notGiven |= 1u << cpu;
        }
    }
    ASSERT_GE(first, 0) << "the test needs one of CPUs 0-31";

    setThreadAffinity(1u << first);
    const cpu_set_t pinned = currentSet();
    EXPECT_EQ(CPU_COUNT(&pinned), 1);
    EXPECT_TRUE(CPU_ISSET(first, &pinned));

    // A mask naming only CPUs the process was not given gives the thread back what it inherited, not the
    // CPU of the mask before.
    if (notGiven != 0) {
        setThreadAffinity(notGiven);
        const cpu_set_t inherited = currentSet();
        EXPECT_TRUE(CPU_EQUAL(&inherited, &original));
    }
    // A mask reaching past them keeps the given ones.
    setThreadAffinity(0xFFFFFFFFu);
    const cpu_set_t wide = currentSet();
    const cpu_set_t expected = zund::concurrency::GivenCpusOf(0xFFFFFFFFu);
    EXPECT_TRUE(CPU_EQUAL(&wide, &expected));
}

// On a thread of its own, whose first pin is this test's.
TEST(thread_affinity, MaskIsNarrowedToTheGivenCpus) {
    std::thread(narrowedToTheGivenCpus).join();
}

}  // namespace
}  // namespace KMRD
