/*
 * Lowers this process's soft stack limit and re-executes it, so that the smaller limit applies
 * from the start of the program.
 */
#include "mcp/StackLimit.h"

#include <unistd.h>

namespace zund::tamsel {

bool applyStackLimit(char** argv) {
    rlimit limits{};
    if (getrlimit(RLIMIT_STACK, &limits) != 0) return false;
    if (limits.rlim_cur <= kMcpStackLimit) return true;

    const pid_t thread = gettid();
    rlimit lowered{};
    if (prlimit(thread, RLIMIT_STACK, nullptr, &lowered) != 0) return false;
    lowered.rlim_cur = kMcpStackLimit;
    // The result of the set is not checked; the read-back below decides whether the lower limit
    // took effect.
    prlimit(thread, RLIMIT_STACK, &lowered, nullptr);
    rlimit readBack{};
    if (prlimit(thread, RLIMIT_STACK, nullptr, &readBack) != 0 || readBack.rlim_cur != kMcpStackLimit)
        return false;

    // When execvp succeeds it does not return; the new image then finds the limit already fits and
    // returns true.
    if (argv != nullptr && argv[0] != nullptr) execvp(argv[0], argv);
    return true; // the re-execution failed: go on with the lowered limit
}

} // namespace zund::tamsel
