/*
 * Implements IFile over a POSIX descriptor, using lseek64, fstat64 and ftruncate64 so positions
 * and sizes are 64-bit. Open turns the access bits and disposition into open(2) flags, and every
 * other method works on the descriptor it stored. ReadAt and WriteAt seek and then call Read or
 * Write, so they move the same file position those use. Failing system calls record errno through
 * the member ResultFromErrno, and successful calls that reach the system pass through Succeeded,
 * so LastError describes the latest such call.
 */
#include "base/io/File.h"

#include "base/io/ResultFromErrno.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zund::io {

namespace {

#ifndef O_LARGEFILE
// Defined as 0 where the platform lacks it, so the flag expression in Open still compiles and adds
// nothing.
#define O_LARGEFILE 0
#endif

// Passed to every open but used only when O_CREAT is set; the process umask still clears bits from
// it.
constexpr mode_t kCreationMode = 0644;

// Only the two low bits count: 3 gives read-write, 2 write-only, and 1 or 0 read-only, so access 0
// still opens for reading.
int AccessFlags(std::uint32_t access) {
    switch (access & 3) {
    case 3:
        return O_RDWR;
    case 2:
        return O_WRONLY;
    default:
        return O_RDONLY;
    }
}

int DispositionFlags(std::uint32_t disposition) {
    // kOpenExisting and any unknown value add no flags, so open fails with ENOENT when the file is
    // missing.
    switch (disposition) {
    case kCreateOrTruncate:
        return O_CREAT | O_TRUNC;
    case kOpenAndTruncate:
        return O_TRUNC;
    case kCreateNew:
        return O_CREAT | O_EXCL | O_TRUNC;
    default:
        return 0;
    }
}

} // namespace

File::~File() {
    Close();
}

Result File::ResultFromErrno() {
    lastError_ = errno;
    return ResultFromErrorNumber(lastError_);
}

Result File::Open(const char* path, std::uint32_t access, std::uint32_t disposition) {
    // The open descriptor is left untouched and lastError is not changed.
    if (descriptor_ != -1) {
        return kResultAlreadyOpen;
    }
    if (path == nullptr) {
        return kResultInvalidArgument;
    }
    const int flags = AccessFlags(access) | DispositionFlags(disposition) | O_LARGEFILE;
    const int descriptor = open(path, flags, kCreationMode);
    if (descriptor < 0) {
        const Result result = ResultFromErrno();
        // EEXIST maps to a success code, but the file is not open.
        return IsSuccess(result) ? kResultGenericFailure : result;
    }
    descriptor_ = descriptor;
    return Succeeded();
}

bool File::IsOpen() {
    return descriptor_ != -1;
}

Result File::Close() {
    if (descriptor_ == -1) {
        return kResultSuccess;
    }
    // The descriptor is forgotten before the status is checked, so a failed close is not repeated
    // by a later Close or by the destructor.
    const int status = close(descriptor_);
    descriptor_ = -1;
    if (status != 0) {
        return ResultFromErrno();
    }
    return Succeeded();
}

Result File::Read(void* buffer, std::uint32_t size, std::uint32_t* bytesRead) {
    *bytesRead = 0;
    // A zero size returns before read and leaves lastError as it was.
    if (size == 0) {
        return kResultSuccess;
    }
    const ssize_t count = read(descriptor_, buffer, size);
    if (count < 0) {
        return ResultFromErrno();
    }
    *bytesRead = static_cast<std::uint32_t>(count);
    return Succeeded();
}

Result File::ReadAt(void* buffer, std::uint32_t size, std::uint64_t offset, std::uint32_t* bytesRead) {
    *bytesRead = 0;
    if (size == 0) {
        return kResultSuccess;
    }
    // The seek moves the descriptor's shared position: after reading 40 bytes at offset 100 the
    // position is 140, where a plain Read continues.
    const Result result = Seek(static_cast<std::int64_t>(offset), kSeekFromStart, nullptr);
    if (IsFailure(result)) {
        return result;
    }
    return Read(buffer, size, bytesRead);
}

Result File::Write(const void* data, std::uint32_t size, std::uint32_t* bytesWritten) {
    *bytesWritten = 0;
    if (size == 0) {
        return kResultSuccess;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint32_t done = 0;
    while (done < size) {
        // Each pass writes only what is left: for size 10 and a first count of 4, the next call
        // writes 6 bytes starting at byte 4.
        const ssize_t count = write(descriptor_, bytes + done, size - done);
        if (count < 0) {
            // An interrupted call has written nothing, so the same range is tried again.
            if (errno == EINTR) {
                continue;
            }
            *bytesWritten = done;
            return ResultFromErrno();
        }
        if (count == 0) {
            // No progress and no error: stop rather than spin, and do not report success.
            *bytesWritten = done;
            return kResultGenericFailure;
        }
        done += static_cast<std::uint32_t>(count);
    }
    *bytesWritten = done;
    return Succeeded();
}

Result File::WriteAt(const void* data, std::uint32_t size, std::uint64_t offset,
                     std::uint32_t* bytesWritten) {
    *bytesWritten = 0;
    if (size == 0) {
        return kResultSuccess;
    }
    const Result result = Seek(static_cast<std::int64_t>(offset), kSeekFromStart, nullptr);
    if (IsFailure(result)) {
        return result;
    }
    return Write(data, size, bytesWritten);
}

Result File::Tell(std::uint64_t* position) {
    // On a closed File descriptor_ is -1, so lseek64 fails with EBADF and the bad-descriptor code
    // is returned.
    const off64_t current = lseek64(descriptor_, 0, SEEK_CUR);
    if (current < 0) {
        return ResultFromErrno();
    }
    *position = static_cast<std::uint64_t>(current);
    return Succeeded();
}

Result File::Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) {
    if (newPosition != nullptr) {
        *newPosition = 0;
    }
    // Origins 0, 1, 2 are SEEK_SET, SEEK_CUR, SEEK_END; other values reach lseek and fail as EINVAL.
    const off64_t position = lseek64(descriptor_, offset, static_cast<int>(origin));
    if (position < 0) {
        return ResultFromErrno();
    }
    if (newPosition != nullptr) {
        *newPosition = static_cast<std::uint64_t>(position);
    }
    return Succeeded();
}

Result File::GetSize(std::uint64_t* size) {
    struct stat64 status;
    if (fstat64(descriptor_, &status) != 0) {
        return ResultFromErrno();
    }
    *size = static_cast<std::uint64_t>(status.st_size);
    return Succeeded();
}

std::uint32_t File::IsEndOfFile() {
    std::uint64_t position = 0;
    Result result = Tell(&position);
    if (IsFailure(result)) {
        return result;
    }
    std::uint64_t size = 0;
    result = GetSize(&size);
    if (IsFailure(result)) {
        return result;
    }
    // A position past the end, reachable through Seek, also counts: in a 100-byte file both
    // position 100 and position 150 give 1.
    return position >= size ? 1 : 0;
}

Result File::Truncate() {
    std::uint64_t position = 0;
    const Result result = Tell(&position);
    if (IsFailure(result)) {
        return result;
    }
    // Position 10 in a 100-byte file leaves 10 bytes; the file position itself does not move.
    if (ftruncate64(descriptor_, static_cast<off64_t>(position)) != 0) {
        return ResultFromErrno();
    }
    return Succeeded();
}

Result File::Sync() {
    if (fsync(descriptor_) != 0) {
        return ResultFromErrno();
    }
    return Succeeded();
}

} // namespace zund::io
