/* Linked into every program of the tree (cmake/EveryProgram.cmake): a library's request to move a thread
   to other CPUs is narrowed to the CPUs the process was given when it started, as the kernel narrows one
   to a CPU set. Mesa's disk-cache thread asks for every CPU of the machine, and its CPU detection pins the
   thread that loads it to each CPU in turn; under taskset they would leave the CPUs the person gave. A
   request that names none of the given CPUs fails with EINVAL, as the kernel fails one outside a CPU set.
   The programs' own pinning (base/concurrency/GivenCpus.h) narrows its masks before it asks. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <sched.h>

typedef int (*SetAffinity)(pthread_t, size_t, const cpu_set_t*);

static cpu_set_t s_givenCpus;
static int s_givenCpusKnown;
static SetAffinity s_realSetAffinity;

/* Before the programs' own initialisers, and before any thread but the first exists. */
__attribute__((constructor(101))) static void readGivenCpus(void) {
    s_givenCpusKnown = sched_getaffinity(0, sizeof s_givenCpus, &s_givenCpus) == 0;
    s_realSetAffinity = (SetAffinity)dlsym(RTLD_NEXT, "pthread_setaffinity_np");
}

int pthread_setaffinity_np(pthread_t thread, size_t size, const cpu_set_t* cpus) {
    const SetAffinity real =
        s_realSetAffinity != NULL ? s_realSetAffinity : (SetAffinity)dlsym(RTLD_NEXT, "pthread_setaffinity_np");
    if (real == NULL) return ENOSYS;
    if (!s_givenCpusKnown) return real(thread, size, cpus);
    /* CPUs past the given set's size were not given. */
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    const unsigned char* wanted = (const unsigned char*)cpus;
    const unsigned char* given = (const unsigned char*)&s_givenCpus;
    unsigned char* kept = (unsigned char*)&narrowed;
    for (size_t i = 0; i < size && i < sizeof narrowed; ++i) kept[i] = wanted[i] & given[i];
    if (CPU_COUNT(&narrowed) == 0) return EINVAL;
    return real(thread, sizeof narrowed, &narrowed);
}
