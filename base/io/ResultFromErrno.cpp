#include "base/io/ResultFromErrno.h"

#include <cerrno>

namespace zund::io {

namespace {

constexpr int kFirstMappedErrno = 2;
constexpr Result G = kResultGenericFailure;

// Indexed by errno - 2, for errno 2 (ENOENT) to 39 (ENOTEMPTY).
constexpr Result kErrnoTable[] = {
    kResultNotFound,          // 2 ENOENT
    G,                        // 3 ESRCH
    G,                        // 4 EINTR
    kResultIoError,           // 5 EIO
    G,                        // 6 ENXIO
    G,                        // 7 E2BIG
    G,                        // 8 ENOEXEC
    kResultBadFileDescriptor, // 9 EBADF
    G,                        // 10 ECHILD
    G,                        // 11 EAGAIN
    kResultOutOfMemory,       // 12 ENOMEM
    kResultAccessDenied,      // 13 EACCES
    G,                        // 14 EFAULT
    G,                        // 15 ENOTBLK
    G,                        // 16 EBUSY
    kResultAlreadyExists,     // 17 EEXIST
    G,                        // 18 EXDEV
    G,                        // 19 ENODEV
    kResultNotDirectory,      // 20 ENOTDIR
    kResultIsDirectory,       // 21 EISDIR
    kResultInvalidArgument,   // 22 EINVAL
    kResultTooManyOpenFiles,  // 23 ENFILE
    kResultTooManyOpenFiles,  // 24 EMFILE
    G,                        // 25 ENOTTY
    G,                        // 26 ETXTBSY
    G,                        // 27 EFBIG
    G,                        // 28 ENOSPC
    G,                        // 29 ESPIPE
    G,                        // 30 EROFS
    G,                        // 31 EMLINK
    G,                        // 32 EPIPE
    G,                        // 33 EDOM
    G,                        // 34 ERANGE
    G,                        // 35 EDEADLK
    G,                        // 36 ENAMETOOLONG
    G,                        // 37 ENOLCK
    G,                        // 38 ENOSYS
    kResultDirectoryNotEmpty, // 39 ENOTEMPTY
};
constexpr int kMappedErrnoCount = sizeof(kErrnoTable) / sizeof(kErrnoTable[0]);
static_assert(kMappedErrnoCount == 38);

} // namespace

Result ResultFromErrorNumber(int errorNumber) {
    if (errorNumber == 0) {
        return kResultSuccess;
    }
    const int index = errorNumber - kFirstMappedErrno;
    if (index < 0 || index >= kMappedErrnoCount) {
        return kResultGenericFailure;
    }
    return kErrnoTable[index];
}

Result ResultFromErrno() {
    return ResultFromErrorNumber(errno);
}

} // namespace zund::io
