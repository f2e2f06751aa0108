#pragma once

#include <atomic>
#include <cstdint>

namespace zund {

// A busy-waiting lock in one 32-bit word (0 free, 1 held), for short sections that must not sleep.
class SpinLock {
public:
    void Lock();
    void Unlock();
    bool IsHeld() const { return word_.load(std::memory_order_acquire) != 0; }

private:
    std::atomic<std::uint32_t> word_{0};
};

} // namespace zund
