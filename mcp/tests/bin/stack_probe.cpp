// Applies the stack limit of tamsel-mcp like its main does, reporting the soft limit before and after,
// then starts the child probe beside it, which reports the limit a child gets.
#include <climits>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "mcp/ChildProcess.h"
#include "mcp/StackLimit.h"

using namespace zund::tamsel;

namespace {

unsigned long long softStackLimit() {
    rlimit stack{};
    getrlimit(RLIMIT_STACK, &stack);
    return stack.rlim_cur;
}

} // namespace

int main(int, char** argv) {
    std::printf("start %llu\n", softStackLimit());
    std::fflush(stdout);
    if (!applyStackLimit(argv)) return 1;
    std::printf("running %llu\n", softStackLimit());
    std::fflush(stdout);

    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 2;
    std::string directory(self, size_t(length));
    directory.resize(directory.rfind('/'));
    process::TransitionEvents none;
    auto child = process::spawn(directory + "/mcp_test_child_probe --print-stack", "",
                                process::ChildOutput::Inherited, none, process::ChildSignalMask::Restored);
    if (!child) return 3;
    return child->wait().exitCode;
}
