/*
 * Bounded reads over a byte array or a stdio file, with little-endian 16- and 32-bit helpers built
 * on read.
 */
#include "platform/audio/ByteReader.h"

#include <cstring>

namespace platform::audio {

bool ByteReader::readU16(std::uint64_t offset, std::uint16_t& value) {
    std::uint8_t bytes[2];
    if (!read(offset, bytes, sizeof bytes)) {
        return false;
    }
    // Little-endian: bytes 0x34 then 0x12 give 0x1234.
    value = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

bool ByteReader::readU32(std::uint64_t offset, std::uint32_t& value) {
    std::uint8_t bytes[4];
    if (!read(offset, bytes, sizeof bytes)) {
        return false;
    }
    value = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
            (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
    return true;
}

bool MemoryReader::read(std::uint64_t offset, void* destination, std::size_t count) {
    // offset is checked first, so size_ - offset cannot wrap. A read may end exactly at size_.
    if (offset > size_ || count > size_ - offset) {
        return false;
    }
    std::memcpy(destination, data_ + offset, count);
    return true;
}

FileReader::FileReader(std::FILE* file) : file_(file) {
    // The size comes from seeking to the end. If that fails, it stays 0 and every read of one or
    // more bytes fails.
    if (file_ != nullptr && fseeko(file_, 0, SEEK_END) == 0) {
        const off_t end = ftello(file_);
        size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }
}

bool FileReader::read(std::uint64_t offset, void* destination, std::size_t count) {
    if (file_ == nullptr || offset > size_ || count > size_ - offset) {
        return false;
    }
    // Each read seeks first, so reads at any offsets do not depend on where the file position was
    // left.
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) {
        return false;
    }
    return std::fread(destination, 1, count, file_) == count;
}

} // namespace platform::audio
