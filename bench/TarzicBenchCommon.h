#pragma once
// Shared by the flash-filter benchmarks: a counting global allocator and the clip they run.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/Allocator.h"

namespace tarzicbench {

// Installed as the global allocator: the filters' allocations go through it, so a frame that
// allocates shows up in the count.
class CountingAllocator final : public zund::Allocator {
public:
    std::atomic<uint64_t> count{0};
    void* Allocate(uint32_t size, uint32_t alignment, uint32_t) override {
        ++count;
        return zund::detail::MallocAligned(size, alignment);
    }
    void Free(void* block) override { std::free(block); }
};

// Eight pictures of a moving pattern with a flashing red patch, 256 x 224.
inline std::vector<std::vector<uint8_t>> clip() {
    std::vector<std::vector<uint8_t>> frames;
    for (int f = 0; f < 8; ++f) {
        std::vector<uint8_t> p(256 * 224 * 4);
        for (int y = 0; y < 224; ++y)
            for (int x = 0; x < 256; ++x) {
                uint8_t* px = &p[size_t(y * 256 + x) * 4];
                const bool patch = (f / 2) % 2 == 0 && x > 32 && x < 224 && y < 150;
                px[0] = patch ? 250 : uint8_t((x + 3 * f) * 3);
                px[1] = patch ? 10 : uint8_t(x ^ y);
                px[2] = patch ? 20 : uint8_t(200 - y / 2);
                px[3] = 255;
            }
        frames.push_back(std::move(p));
    }
    return frames;
}

} // namespace tarzicbench
