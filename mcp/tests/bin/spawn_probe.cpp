// Opens 20 descriptors that a child must not inherit, makes the transition descriptors of a child with
// a wait descriptor, prints their numbers and starts /bin/ls /proc/self/fd with them.
#include <cstdio>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "mcp/ChildProcess.h"

using namespace zund::tamsel::process;

int main() {
    for (int i = 0; i < 20; ++i) {
        if (i % 4 == 3)
            eventfd(0, 0);
        else if (open("/dev/null", O_RDONLY) < 0)
            return 2;
    }
    auto events = TransitionEvents::create(WaitDescriptor::Created);
    if (!events) return 3;
    std::printf("events %d %d %d\n", events->wait, events->start, events->finish);
    std::fflush(stdout);
    auto child =
        spawn("/bin/ls /proc/self/fd", "", ChildOutput::Inherited, *events, ChildSignalMask::Restored);
    if (!child) return 4;
    return child->wait().exitCode;
}
