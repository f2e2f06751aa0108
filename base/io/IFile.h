#pragma once

#include "base/Result.h"

#include <cstdint>

namespace zund::io {

// Seek origins.
inline constexpr std::uint32_t kSeekFromStart = 0;
inline constexpr std::uint32_t kSeekFromCurrent = 1;
inline constexpr std::uint32_t kSeekFromEnd = 2;

// The file interface through which the engine reads files of any kind. Slot order: destructor, IsOpen,
// Close, Read, ReadAt, Write, WriteAt, Tell, Seek, GetSize, IsEndOfFile, Truncate, Sync.
class IFile {
public:
    virtual ~IFile() = default;
    virtual bool IsOpen() = 0;
    virtual Result Close() = 0;
    virtual Result Read(void* buffer, std::uint32_t size, std::uint32_t* bytesRead) = 0;
    virtual Result ReadAt(void* buffer, std::uint32_t size, std::uint64_t offset,
                          std::uint32_t* bytesRead) = 0;
    virtual Result Write(const void* data, std::uint32_t size, std::uint32_t* bytesWritten) = 0;
    virtual Result WriteAt(const void* data, std::uint32_t size, std::uint64_t offset,
                           std::uint32_t* bytesWritten) = 0;
    virtual Result Tell(std::uint64_t* position) = 0;
    // newPosition may be null.
    virtual Result Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) = 0;
    virtual Result GetSize(std::uint64_t* size) = 0;
    // 1 at or past the end, 0 before it, or the failure code of Tell or GetSize.
    virtual std::uint32_t IsEndOfFile() = 0;
    // Ends the file at the current position (growing it with zeros when the position lies past the end).
    virtual Result Truncate() = 0;
    virtual Result Sync() = 0;
};

} // namespace zund::io
