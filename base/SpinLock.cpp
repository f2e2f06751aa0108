#include "base/SpinLock.h"

namespace zund {

void SpinLock::Lock() {
    for (;;) {
        std::uint32_t expected = 0;
        if (word_.compare_exchange_weak(expected, 1, std::memory_order_seq_cst)) {
            return;
        }
        // Wait on plain loads so the cache line is not bounced by failed exchanges.
        while (word_.load(std::memory_order_relaxed) != 0) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }
}

void SpinLock::Unlock() {
    std::uint32_t expected = 1;
    word_.compare_exchange_strong(expected, 0, std::memory_order_seq_cst);
}

} // namespace zund
