#include "engine/app/InstanceLock.h"

#include "base/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace dwenplayer {

namespace {
int s_lockDescriptor = -1;
}

void AcquireInstanceLock() {
    if (s_lockDescriptor >= 0) {
        return;
    }
    // No link is followed: in /tmp another user could otherwise point the lock at a file of their choice.
    const int descriptor = open(kInstanceLockPath, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return;
    }
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        if (held) {
            zund::Log("Dwenplayer instance is already running.");
            std::fflush(stdout);
            std::exit(1);
        }
        close(descriptor);
        return;
    }
    s_lockDescriptor = descriptor;
}

} // namespace dwenplayer
