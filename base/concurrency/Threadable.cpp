/*
 * Provides the thread entry that runs a Threadable and then marks it as no longer running.
 */
#include "base/concurrency/Threadable.h"

namespace zund::concurrency {

int RunThreadable(void* threadable) {
    Threadable* unit = static_cast<Threadable*>(threadable);
    const int result = unit->Run();
    unit->runningOn = nullptr;
    return result;
}

} // namespace zund::concurrency
