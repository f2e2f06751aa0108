#pragma once

#include "base/Result.h"
#include "base/concurrency/Waitable.h"

#include <cstdint>
#include <pthread.h>

namespace zund::concurrency {

// An auto-reset event releases one waiter per Signal and clears itself; a manual-reset event releases all
// waiters until Reset. Timed waits run on the monotonic clock, so setting the system clock neither
// lengthens nor shortens them.
class Event : public Waitable {
public:
    static constexpr std::uint32_t kManualReset = 0;
    static constexpr std::uint32_t kAutoReset = 1;

    Event() = default;
    ~Event() override;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Mode 1 makes an auto-reset event, any other value a manual-reset one; the event starts clear.
    // Calling it again on an initialised event changes the mode and clears the event.
    Result Init(std::uint32_t mode);
    void Signal();
    void Reset();
    // kWaitPoll only tries: a busy mutex counts as not signalled. Waits on an uninitialised event fail.
    bool Wait(std::uint64_t timeoutNs) override;

    bool IsAutoReset() const { return autoReset_; }

private:
    bool initialised_ = false;
    pthread_mutex_t mutex_;
    pthread_cond_t condition_;
    bool autoReset_ = false;
    bool signalled_ = false;
};

} // namespace zund::concurrency
