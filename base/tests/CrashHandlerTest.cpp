/*
 * Death tests run each call in a child process: called directly, the handler must print "Unhandled
 * exception" with the number it was given, then a bracketed hex backtrace frame, and exit with 1.
 * Installing it must return the previous SIGSEGV handler, and a fault on a second thread must
 * still reach it.
 */
#include "base/CrashHandler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/mman.h>

namespace {

TEST(CrashHandlerDeathTest, HandlerWritesTheSignalNumberAndABacktraceThenExitsWith1) {
    // The threadsafe style re-executes the test binary for each death test instead of forking the
    // current, possibly multi-threaded, process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        int signal;
        const char* expected;
    } const cases[] = {
        {11, "^Unhandled exception 11:\n"},
        {7, "^Unhandled exception 7:\n"},
        {0, "^Unhandled exception 0:\n"},
        {123456, "^Unhandled exception 123456:\n"},
    };
    for (const Case& each : cases) {
        EXPECT_EXIT(zund::HandleCrashSignal(each.signal), ::testing::ExitedWithCode(1), each.expected)
            << "signal " << each.signal;
    }
    // The pattern is not anchored, so one hex frame anywhere in the output satisfies it.
    EXPECT_EXIT(zund::HandleCrashSignal(11), ::testing::ExitedWithCode(1), "\\[0x[0-9a-f]+\\]\n");
}

TEST(CrashHandlerTest, InstallReturnsThePreviousHandler) {
    // Resetting SIGSEGV to the default first makes the expected previous handler known; the
    // original is put back at the end.
    void (*const original)(int) = std::signal(SIGSEGV, SIG_DFL);
    EXPECT_EQ(zund::InstallCrashHandler(), SIG_DFL);
    struct sigaction current;
    sigaction(SIGSEGV, nullptr, &current);
    EXPECT_EQ(current.sa_handler, zund::HandleCrashSignal);
    std::signal(SIGSEGV, original);
}

TEST(CrashHandlerDeathTest, FaultOnAnotherThreadIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            zund::InstallCrashHandler();
            pthread_t thread;
            pthread_create(
                &thread, nullptr,
                [](void*) -> void* {
                    // The write into a page mapped read-only faults on this thread, not the main
                    // one.
                    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                    *static_cast<volatile int*>(page) = 1;
                    return nullptr;
                },
                nullptr);
            pthread_join(thread, nullptr);
        },
        ::testing::ExitedWithCode(1), "Unhandled exception 11:");
}

} // namespace
