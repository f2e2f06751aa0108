// The bounded reap: an ended child is reaped, a running one is left running at the limit.
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/concurrency/ReapChild.h"

namespace zund {
namespace {

TEST(ReapChild, EndedChildIsReapedRunningChildIsLeftAtTheLimit) {
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) _exit(0);
    EXPECT_TRUE(reapChildWithin(ended, std::chrono::minutes(1)));
    EXPECT_EQ(waitpid(ended, nullptr, WNOHANG), -1) << "already reaped";

    const pid_t running = fork();
    ASSERT_GE(running, 0);
    if (running == 0) {
        for (;;) pause();
    }
    EXPECT_FALSE(reapChildWithin(running, std::chrono::milliseconds(20)));
    EXPECT_EQ(kill(running, 0), 0) << "still there";
    kill(running, SIGKILL);
    EXPECT_TRUE(reapChildWithin(running, std::chrono::minutes(1)));
    // No child of ours: nothing to wait for.
    EXPECT_TRUE(reapChildWithin(running, std::chrono::minutes(1)));
}

} // namespace
} // namespace zund
