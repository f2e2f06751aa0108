/*
 * Checks that LogWriteV formats and writes a message without any allocation call, using the
 * process-wide counter from MallocCounter. The fixture opens /dev/null with a buffer of its own
 * and writes one message before any counting starts. That keeps one-time stdio and log setup
 * allocations out of the counted window. The first test proves the counter does see allocations,
 * so a count of zero in the second test means something.
 */
#include "base/Log.h"
#include "base/MallocAllocator.h"
#include "base/tests/interposed/MallocCounter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace zund::testing;

// The printf format attribute lets the compiler check each call's arguments against its format
// string.
std::int32_t WriteLog(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::int32_t WriteLog(std::FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::int32_t result = zund::LogWriteV(stream, 0, format, arguments);
    va_end(arguments);
    return result;
}

class LogAllocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!MallocCounterAvailable()) {
            GTEST_SKIP() << "sanitizer builds replace the allocator";
        }
        // A stream with a buffer of its own, so stdio has nothing left to allocate once it is open.
        sink_ = std::fopen("/dev/null", "w");
        ASSERT_NE(sink_, nullptr);
        std::setvbuf(sink_, streamBuffer_, _IOFBF, sizeof streamBuffer_);
        // Any first-use allocation happens here, before the counted window opens.
        WriteLog(sink_, "warm-up %d\n", 1);
    }
    void TearDown() override {
        if (sink_ != nullptr) {
            std::fclose(sink_);
        }
        // This undoes the EnableLogLock call from MessagesAllocateNothing, so later tests start
        // without the log lock.
        zund::DisableLogLock();
    }
    std::FILE* sink_ = nullptr;
    char streamBuffer_[8192];
};

TEST_F(LogAllocationTest, CounterSeesAllocations) {
    StartCountingMallocs();
    // The expectation of at least three counts the allocator's block, the std::string object and
    // its 100-character buffer.
    void* block = zund::Allocator::Allocate(&zund::StaticMallocAllocator(), 64, 0, 0);
    auto* text = new std::string(100, 'x');
    const std::uint64_t calls = StopCountingMallocs();
    delete text;
    zund::Allocator::Free(&zund::StaticMallocAllocator(), block);
    EXPECT_GE(calls, 3u);
}

TEST_F(LogAllocationTest, MessagesAllocateNothing) {
    zund::EnableLogLock();
    const std::string shortText(1000, 's');
    const std::string longText(5000, 'l');
    for (const std::string* text : {&shortText, &longText}) {
        StartCountingMallocs();
        const std::int32_t result = WriteLog(sink_, "%s %d %s\n", text->c_str(), 12345, "tail");
        const std::uint64_t calls = StopCountingMallocs();
        // The result is the character count: text, a space, "12345" (5), a space, "tail" (4) and a
        // newline, i.e. size + 12. For the short text that is 1012.
        EXPECT_EQ(result, static_cast<std::int32_t>(text->size() + 12));
        EXPECT_EQ(calls, 0u) << "message of " << text->size() << " characters";
    }
}

} // namespace
