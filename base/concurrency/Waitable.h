#pragma once

#include <cstdint>

namespace zund::concurrency {

// A timeout of all ones waits without limit; 0 only polls.
inline constexpr std::uint64_t kWaitForever = ~std::uint64_t{0};
inline constexpr std::uint64_t kWaitPoll = 0;

// The common waiting interface of threads and events. Slot order: destructor, deleting destructor, Wait.
class Waitable {
public:
    virtual ~Waitable() = default;
    // True when the object became ready within the timeout (nanoseconds).
    virtual bool Wait(std::uint64_t timeoutNs) = 0;
};

} // namespace zund::concurrency
