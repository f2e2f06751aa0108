#pragma once
// A growable byte block from a zund allocator (the global one unless given).

#include <cstdint>

#include "base/Allocator.h"
#include "base/Result.h"

class ByteBuffer {
public:
    static constexpr zund::Result kOutOfMemory = 0x80000007;

    explicit ByteBuffer(zund::Allocator* allocator = nullptr, uint32_t alignment = 16)
        : allocator_(allocator), alignment_(alignment) {}
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // size = n; a larger capacity becomes max(capacity * 1.5, 4, n) with the bytes copied. On a failed
    // allocation returns kOutOfMemory and changes nothing.
    zund::Result Resize(uint32_t n);

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    uint32_t size() const { return size_; }
    uint32_t capacity() const { return capacity_; }

private:
    zund::Allocator* Source() const;

    zund::Allocator* allocator_;
    uint32_t alignment_;
    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
};
