#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform::audio {

// Random-access bytes of a sound file, from memory or from an open file. Every read is checked against
// the size, so decoders never reach outside the data.
class ByteReader {
public:
    virtual ~ByteReader() = default;
    virtual std::uint64_t size() const = 0;
    // False unless all count bytes at offset were read.
    virtual bool read(std::uint64_t offset, void* destination, std::size_t count) = 0;

    bool readU16(std::uint64_t offset, std::uint16_t& value);
    bool readU32(std::uint64_t offset, std::uint32_t& value);
};

class MemoryReader final : public ByteReader {
public:
    MemoryReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* destination, std::size_t count) override;

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// Reads through a file the caller keeps open.
class FileReader final : public ByteReader {
public:
    explicit FileReader(std::FILE* file);
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* destination, std::size_t count) override;

private:
    std::FILE* file_;
    std::uint64_t size_ = 0;
};

} // namespace platform::audio
