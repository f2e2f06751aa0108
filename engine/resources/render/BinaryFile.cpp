/*
 * Reads and writes whole files through the zund file API. A read opens an existing file, checks
 * that its size is above zero and no larger than a fixed limit, and sizes the vector to match. It
 * then loops over partial reads until the vector is full. Both functions always close a file they
 * opened. The close result is reported separately on read and only stands in for a successful
 * write.
 */
#include "engine/resources/render/BinaryFile.h"

#include "base/io/File.h"

#include <new>

namespace dwen::gfx {

namespace {

// Program binaries are a few hundred kilobytes; anything this large is no binary of ours.
constexpr std::uint64_t kLargestBinary = 64u << 20;

zund::Result ReadOpenFile(zund::io::File& file, std::vector<std::uint8_t>& bytes) {
    std::uint64_t size = 0;
    zund::Result result = file.GetSize(&size);
    if (zund::IsFailure(result)) {
        return result;
    }
    // A zero size and anything over 64 MiB are refused before any allocation, which also keeps the
    // size within the 32-bit read counts.
    if (size == 0 || size > kLargestBinary) {
        return zund::kResultInvalidArgument;
    }
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return zund::kResultOutOfMemory;
    }
    std::uint32_t done = 0;
    // Read may return fewer bytes than asked for, so the loop continues from the offset reached so
    // far.
    while (done < size) {
        std::uint32_t read = 0;
        result = file.Read(bytes.data() + done, static_cast<std::uint32_t>(size - done), &read);
        if (zund::IsFailure(result)) {
            return result;
        }
        // A successful read of zero bytes before the end would otherwise loop forever.
        if (read == 0) {
            return zund::kResultIoError;
        }
        done += read;
    }
    return zund::kResultSuccess;
}

} // namespace

zund::Result readBinaryFile(const char* path, std::vector<std::uint8_t>& bytes, zund::Result* closeResult) {
    zund::io::File file;
    zund::Result result = file.Open(path, zund::io::kFileAccessRead, zund::io::kOpenExisting);
    if (zund::IsFailure(result)) {
        return result;
    }
    result = ReadOpenFile(file, bytes);
    // The file is closed whatever the read gave, and the read result still takes precedence in the
    // return value.
    const zund::Result closed = file.Close();
    if (closeResult != nullptr) {
        *closeResult = closed;
    }
    return result;
}

zund::Result writeBinaryFile(const char* path, const std::uint8_t* bytes, std::uint32_t size) {
    zund::io::File file;
    zund::Result result = file.Open(path, zund::io::kFileAccessWrite, zund::io::kCreateOrTruncate);
    if (zund::IsFailure(result)) {
        return result;
    }
    std::uint32_t written = 0;
    result = file.Write(bytes, size, &written);
    const zund::Result closed = file.Close();
    // A write failure is reported ahead of the close result. Only after a successful write does
    // the close result become the answer.
    return zund::IsFailure(result) ? result : closed;
}

} // namespace dwen::gfx
