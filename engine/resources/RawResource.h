#pragma once

#include "engine/resources/Resource.h"
#include "engine/scene/ClassAllocator.h"

#include <cstdint>

namespace dwen {

// Bytes kept as they are, in a block of the default allocator.
class RawResource : public Resource {
    DWEN_CLASS_ALLOCATOR(RawResource)

public:
    // Frees data a missing unload left behind.
    ~RawResource() override { RawResource::unload(); }
    zund::Result loadFromMemory(const void* bytes, std::uint32_t size) override;
    zund::Result unload() override;

    const std::uint8_t* data() const { return data_; }
    std::uint32_t size() const { return size_; }

private:
    std::uint8_t* data_ = nullptr;
    std::uint32_t size_ = 0;
};

} // namespace dwen
