#pragma once

#include "base/io/IFile.h"

#include <cstdint>

namespace zund::io {

// Access bits of File::Open.
inline constexpr std::uint32_t kFileAccessRead = 1;
inline constexpr std::uint32_t kFileAccessWrite = 2;

// Dispositions of File::Open; any other value behaves as kOpenExisting.
inline constexpr std::uint32_t kCreateOrTruncate = 0;
inline constexpr std::uint32_t kOpenExisting = 1;
inline constexpr std::uint32_t kOpenAndTruncate = 2;
inline constexpr std::uint32_t kCreateNew = 3;

// A file over a POSIX descriptor with 64-bit positions. Every failing system call stores its raw errno in
// lastError and reports the mapped code; the next successful operation clears lastError.
class File : public IFile {
public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    // Closes an open file; the result is ignored.
    ~File() override;

    // 0x80000009 when already open (the open file is kept). kCreateNew on an existing file fails with
    // 0x80000003 and lastError EEXIST, so that no caller mistakes it for an open file.
    Result Open(const char* path, std::uint32_t access, std::uint32_t disposition);

    bool IsOpen() override;
    Result Close() override;
    // One read(2) of the whole size; a short count is reported, a read at the end gives count 0.
    Result Read(void* buffer, std::uint32_t size, std::uint32_t* bytesRead) override;
    Result ReadAt(void* buffer, std::uint32_t size, std::uint64_t offset, std::uint32_t* bytesRead) override;
    // Writes until every byte is written or a real error occurs (interrupted calls are repeated); the
    // count holds the bytes written either way.
    Result Write(const void* data, std::uint32_t size, std::uint32_t* bytesWritten) override;
    Result WriteAt(const void* data, std::uint32_t size, std::uint64_t offset,
                   std::uint32_t* bytesWritten) override;
    Result Tell(std::uint64_t* position) override;
    Result Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) override;
    Result GetSize(std::uint64_t* size) override;
    std::uint32_t IsEndOfFile() override;
    Result Truncate() override;
    Result Sync() override;

    int Descriptor() const { return descriptor_; }
    int LastError() const { return lastError_; }

private:
    // Records errno in lastError and maps it.
    Result ResultFromErrno();
    Result Succeeded() {
        lastError_ = 0;
        return kResultSuccess;
    }

    int descriptor_ = -1;
    int lastError_ = 0;
};

} // namespace zund::io
