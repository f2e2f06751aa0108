// Console log cost. A message under 1,024 bytes is formatted on the caller's stack: the "mallocs" counter
// must stay 0 (counted by the malloc interposer; absent in sanitizer builds) and the log lock is held by
// this thread meanwhile, so a message that tried to take it would never finish.
#include "base/Log.h"
#include "base/tests/interposed/MallocCounter.h"

#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <cstdio>
#include <string>

namespace {

std::int32_t WriteLog(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::int32_t WriteLog(std::FILE* stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::int32_t result = zund::LogWriteV(stream, 0, format, arguments);
    va_end(arguments);
    return result;
}

void LogToNull(benchmark::State& state, bool holdLock) {
    std::FILE* sink = std::fopen("/dev/null", "w");
    static char streamBuffer[1 << 16];
    std::setvbuf(sink, streamBuffer, _IOFBF, sizeof streamBuffer);
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    zund::EnableLogLock();
    if (holdLock) {
        zund::LogLockPointer()->Lock();
    }
    WriteLog(sink, "%s %d\n", text.c_str(), 1);
    zund::testing::StartCountingMallocs();
    for (auto _ : state) {
        benchmark::DoNotOptimize(WriteLog(sink, "%s %d\n", text.c_str(), 42));
    }
    const std::uint64_t mallocs = zund::testing::StopCountingMallocs();
    if (holdLock) {
        zund::LogLockPointer()->Unlock();
    }
    zund::DisableLogLock();
    std::fclose(sink);
    state.counters["mallocs"] = zund::testing::MallocCounterAvailable() ? static_cast<double>(mallocs) : -1;
    benchgoal::atMost(state, "mallocs", 0);

    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    if (zund::testing::MallocCounterAvailable() && mallocs != 0) {
        state.SkipWithError("a log message allocated");
    }
}

void BM_LogShortMessageWhileLockHeld(benchmark::State& state) {
    LogToNull(state, true);
}
void BM_LogLongMessage(benchmark::State& state) {
    LogToNull(state, false);
}

} // namespace

BENCHMARK(BM_LogShortMessageWhileLockHeld)->Arg(16)->Arg(200)->Arg(1000);
BENCHMARK(BM_LogLongMessage)->Arg(4000)->Arg(60000);
