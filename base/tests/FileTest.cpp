/*
 * Exercises the File wrapper against real files, a FIFO and closed descriptors, all inside a
 * temporary directory. Each test builds its input files with WriteFixture and then drives File's
 * Open, Read, Write, positioned transfers, Seek, Truncate and Close. Results are checked through
 * File's own Result codes and LastError, and also by reading the file back with Contents or by
 * querying the descriptor directly. Several tests walk a table of rows, so one body covers every
 * access value, disposition or seek origin. The last test runs a writer thread, a reader thread
 * and the main thread together to show Write completing a large transfer despite repeated signal
 * interruptions.
 */
#include "base/io/File.h"

#include "base/tests/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace zund;
using namespace zund::io;

class FileTest : public ::testing::Test {
protected:
    // Writes the contents in binary mode, replacing any earlier file of that name, and returns the
    // full path. The temporary stream is flushed and closed at the end of the statement, so the
    // file is complete before the caller opens it.
    std::string WriteFixture(const std::string& name, const std::string& contents) {
        const std::string path = directory_ / name;
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    // Reads the whole file as raw bytes, so zero bytes such as those left by Truncate are kept. A
    // missing file yields an empty string.
    static std::string Contents(const std::string& path) {
        std::ifstream stream(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }
    // Every fixture path is built under this directory; directory_ / name yields the path as a
    // std::string.
    zund::testing::TemporaryDirectory directory_;
};

TEST_F(FileTest, NewFileIsClosed) {
    File file;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Descriptor(), -1);
    EXPECT_EQ(file.LastError(), 0);
    // Closing a File that was never opened is not an error.
    EXPECT_EQ(file.Close(), kResultSuccess);
}

TEST_F(FileTest, SecondOpenIsRefusedAndKeepsTheFirst) {
    const std::string path = WriteFixture("first", "first");
    const std::string other = WriteFixture("second", "second");
    File file;
    ASSERT_EQ(file.Open(path.c_str(), kFileAccessRead, kOpenExisting), kResultSuccess);
    const int descriptor = file.Descriptor();
    // A second Open on an open File is refused without closing or replacing the first descriptor,
    // as the unchanged Descriptor and the read of "first" show.
    EXPECT_EQ(file.Open(other.c_str(), kFileAccessRead, kOpenExisting), kResultAlreadyOpen);
    EXPECT_EQ(file.Descriptor(), descriptor);
    char buffer[16] = {};
    std::uint32_t count = 0;
    EXPECT_EQ(file.Read(buffer, sizeof buffer, &count), kResultSuccess);
    EXPECT_EQ(std::string(buffer, count), "first");
}

TEST_F(FileTest, AccessBitsChooseTheMode) {
    struct Row {
        std::uint32_t access;
        bool canRead;
        bool canWrite;
    };
    // Access 0 opens read-only just like 1, 2 opens write-only and 3 opens for both.
    const Row rows[] = {{0, true, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const Row& row : rows) {
        // The fixture is rewritten on every row, so a write from the previous row never changes
        // what this row reads.
        const std::string path = WriteFixture("access", "data");
        File file;
        ASSERT_EQ(file.Open(path.c_str(), row.access, kOpenExisting), kResultSuccess)
            << "access " << row.access;
        char buffer[4];
        std::uint32_t count = 0;
        const Result read = file.Read(buffer, sizeof buffer, &count);
        EXPECT_EQ(read == kResultSuccess, row.canRead)
            << "access " << row.access << " read " << std::hex << read;
        const Result write = file.Write("x", 1, &count);
        EXPECT_EQ(write == kResultSuccess, row.canWrite)
            << "access " << row.access << " write " << std::hex << write;
        // A transfer the mode forbids is reported as kResultBadFileDescriptor, with EBADF left in
        // LastError.
        if (!row.canWrite) {
            EXPECT_EQ(write, kResultBadFileDescriptor);
            EXPECT_EQ(file.LastError(), EBADF);
        }
    }
}

TEST_F(FileTest, DispositionsOnExistingAndMissingFiles) {
    struct Row {
        std::uint32_t disposition;
        bool exists;
        bool opens;
        Result failure;    // when it does not open
        int lastError;     // when it does not open
        std::string after; // contents afterwards ("-" when there is no file)
    };
    // Each disposition is paired with an existing and a missing file. The rows for disposition 7
    // show an unknown value behaving like kOpenExisting, and "-" in after means no file remains.
    const Row rows[] = {
        {kCreateOrTruncate, true, true, 0, 0, ""},
        {kCreateOrTruncate, false, true, 0, 0, ""},
        {kOpenExisting, true, true, 0, 0, "old contents"},
        {kOpenExisting, false, false, kResultNotFound, ENOENT, "-"},
        {kOpenAndTruncate, true, true, 0, 0, ""},
        {kOpenAndTruncate, false, false, kResultNotFound, ENOENT, "-"},
        {kCreateNew, true, false, kResultGenericFailure, EEXIST, "old contents"},
        {kCreateNew, false, true, 0, 0, ""},
        {7, true, true, 0, 0, "old contents"},
        {7, false, false, kResultNotFound, ENOENT, "-"},
    };
    for (const Row& row : rows) {
        const std::string path = directory_ / "disposition";
        // Removes the file left by the previous row, so a "missing" row really starts without one.
        unlink(path.c_str());
        if (row.exists) {
            WriteFixture("disposition", "old contents");
        }
        File file;
        const Result result = file.Open(path.c_str(), kFileAccessWrite, row.disposition);
        const std::string label =
            "disposition " + std::to_string(row.disposition) + (row.exists ? " existing" : " missing");
        if (row.opens) {
            EXPECT_EQ(result, kResultSuccess) << label;
            EXPECT_TRUE(file.IsOpen()) << label;
        } else {
            EXPECT_EQ(result, row.failure) << label;
            EXPECT_TRUE(IsFailure(result)) << label;
            EXPECT_FALSE(file.IsOpen()) << label;
            EXPECT_EQ(file.LastError(), row.lastError) << label;
        }
        // Close is called even when Open failed, relying on Close of an unopened File succeeding.
        file.Close();
        struct stat status;
        const bool present = stat(path.c_str(), &status) == 0;
        EXPECT_EQ(present ? Contents(path) : "-", row.after) << label;
        if (present && !row.exists) {
            // umask(umask(0)) reads the process mask by setting it to zero and at once restoring
            // it. A newly created file must have mode 0644 minus that mask; for example, a mask of
            // 077 gives 0600.
            EXPECT_EQ(status.st_mode & 0777, 0644u & ~static_cast<unsigned>(umask(umask(0)))) << label;
        }
    }
}

TEST_F(FileTest, NullPathIsInvalid) {
    File file;
    EXPECT_EQ(file.Open(nullptr, kFileAccessRead, kOpenExisting), kResultInvalidArgument);
}

TEST_F(FileTest, ZeroByteTransfersMakeNoSystemCall) {
    // On a closed file any read(2) or write(2) would fail with EBADF.
    File file;
    char buffer[1];
    // Each count starts at 99, so the test proves that a zero-length transfer writes 0 back rather
    // than leaving the count untouched.
    std::uint32_t count = 99;
    EXPECT_EQ(file.Read(buffer, 0, &count), kResultSuccess);
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_EQ(file.Write(buffer, 0, &count), kResultSuccess);
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_EQ(file.ReadAt(buffer, 0, 5, &count), kResultSuccess);
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_EQ(file.WriteAt(buffer, 0, 5, &count), kResultSuccess);
    EXPECT_EQ(count, 0u);
    // A one-byte read on the same closed File fails. This shows the zero-length successes above
    // returned early rather than reaching the descriptor.
    EXPECT_EQ(file.Read(buffer, 1, &count), kResultBadFileDescriptor);
    EXPECT_EQ(file.LastError(), EBADF);
}

TEST_F(FileTest, ReadsToTheEndAndReportsEndOfFile) {
    const std::string path = WriteFixture("data", "0123456789");
    File file;
    ASSERT_EQ(file.Open(path.c_str(), kFileAccessRead, kOpenExisting), kResultSuccess);
    char buffer[16];
    std::uint32_t count = 0;
    EXPECT_EQ(file.Read(buffer, 5, &count), kResultSuccess);
    EXPECT_EQ(count, 5u);
    // IsEndOfFile reports 0 while bytes remain, here after 5 of the 10 have been read.
    EXPECT_EQ(file.IsEndOfFile(), 0u);
    EXPECT_EQ(file.Read(buffer, sizeof buffer, &count), kResultSuccess);
    EXPECT_EQ(count, 5u); // short count, not retried
    EXPECT_EQ(std::string(buffer, 5), "56789");
    EXPECT_EQ(file.IsEndOfFile(), 1u);
    EXPECT_EQ(file.Read(buffer, sizeof buffer, &count), kResultSuccess);
    EXPECT_EQ(count, 0u);

    const std::string empty = WriteFixture("empty", "");
    File emptyFile;
    ASSERT_EQ(emptyFile.Open(empty.c_str(), kFileAccessRead, kOpenExisting), kResultSuccess);
    // An empty file is at its end as soon as it is opened.
    EXPECT_EQ(emptyFile.IsEndOfFile(), 1u);

    File closed;
    // On a closed file IsEndOfFile returns a Result instead of 0 or 1, so callers must tell an
    // error apart from the flag.
    EXPECT_EQ(closed.IsEndOfFile(), kResultBadFileDescriptor);
}

TEST_F(FileTest, SeekTellAndPositionedTransfers) {
    const std::string path = directory_ / "positions";
    File file;
    ASSERT_EQ(file.Open(path.c_str(), kFileAccessRead | kFileAccessWrite, kCreateOrTruncate), kResultSuccess);
    std::uint32_t count = 0;
    ASSERT_EQ(file.Write("abcdefghij", 10, &count), kResultSuccess);
    EXPECT_EQ(count, 10u);
    std::uint64_t position = 0;
    EXPECT_EQ(file.Tell(&position), kResultSuccess);
    EXPECT_EQ(position, 10u);

    struct Row {
        std::int64_t offset;
        std::uint32_t origin;
        Result result;
        std::uint64_t position;
    };
    // Traced from position 10 after the write: 3 from the start gives 3, and 2 from the current
    // position gives 5. -1 from the end of the 10-byte file gives 9, and -1 from the start is
    // refused. 100 from the start is allowed past the end, and origin 9 is refused.
    const Row rows[] = {
        {3, kSeekFromStart, kResultSuccess, 3},     {2, kSeekFromCurrent, kResultSuccess, 5},
        {-1, kSeekFromEnd, kResultSuccess, 9},      {-1, kSeekFromStart, kResultInvalidArgument, 0},
        {100, kSeekFromStart, kResultSuccess, 100}, {0, 9, kResultInvalidArgument, 0},
    };
    for (const Row& row : rows) {
        // Starts at 12345 so the rows show the position output is written even on failure, where
        // it becomes 0.
        std::uint64_t newPosition = 12345;
        const Result result = file.Seek(row.offset, row.origin, &newPosition);
        EXPECT_EQ(result, row.result) << "offset " << row.offset << " origin " << row.origin;
        EXPECT_EQ(newPosition, row.position) << "offset " << row.offset << " origin " << row.origin;
        // A failed Seek leaves EINVAL in LastError, and a successful one resets it to 0.
        if (IsFailure(result)) {
            EXPECT_EQ(file.LastError(), EINVAL);
        } else {
            EXPECT_EQ(file.LastError(), 0);
        }
    }
    // The position output pointer is optional.
    EXPECT_EQ(file.Seek(0, kSeekFromStart, nullptr), kResultSuccess);

    char buffer[4] = {};
    // ReadAt at offset 6 returns bytes 6 to 8 of "abcdefghij". WriteAt at offset 1 then overwrites
    // "bc", giving "aXYdefghij".
    ASSERT_EQ(file.ReadAt(buffer, 3, 6, &count), kResultSuccess);
    EXPECT_EQ(std::string(buffer, count), "ghi");
    ASSERT_EQ(file.WriteAt("XY", 2, 1, &count), kResultSuccess);
    EXPECT_EQ(file.Tell(&position), kResultSuccess);
    EXPECT_EQ(position, 3u);
    std::uint64_t size = 0;
    EXPECT_EQ(file.GetSize(&size), kResultSuccess);
    // The earlier seek to 100 wrote nothing there, so the size stays 10.
    EXPECT_EQ(size, 10u);
    // An offset of 2^64 - 1 is refused as an invalid argument.
    EXPECT_EQ(file.ReadAt(buffer, 2, static_cast<std::uint64_t>(-1), &count), kResultInvalidArgument);
    file.Close();
    EXPECT_EQ(Contents(path), "aXYdefghij");
}

TEST_F(FileTest, TruncateEndsTheFileAtThePosition) {
    const std::string path = directory_ / "truncate";
    File file;
    ASSERT_EQ(file.Open(path.c_str(), kFileAccessRead | kFileAccessWrite, kCreateOrTruncate), kResultSuccess);
    std::uint32_t count = 0;
    ASSERT_EQ(file.Write("abc", 3, &count), kResultSuccess);
    ASSERT_EQ(file.Seek(10, kSeekFromStart, nullptr), kResultSuccess);
    // Truncate sets the file length to the current position, extending as well as cutting. From 3
    // written bytes at position 10 the file becomes 10 bytes, and the 7 new bytes read as zero.
    EXPECT_EQ(file.Truncate(), kResultSuccess);
    std::uint64_t size = 0;
    EXPECT_EQ(file.GetSize(&size), kResultSuccess);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(Contents(path), std::string("abc") + std::string(7, '\0'));

    ASSERT_EQ(file.Seek(2, kSeekFromStart, nullptr), kResultSuccess);
    EXPECT_EQ(file.Truncate(), kResultSuccess);
    EXPECT_EQ(file.Sync(), kResultSuccess);
    EXPECT_EQ(Contents(path), "ab");
}

TEST_F(FileTest, ClosedFileOperationsFailWithBadDescriptor) {
    File file;
    std::uint64_t value = 0;
    EXPECT_EQ(file.Tell(&value), kResultBadFileDescriptor);
    EXPECT_EQ(file.GetSize(&value), kResultBadFileDescriptor);
    EXPECT_EQ(file.Truncate(), kResultBadFileDescriptor);
    EXPECT_EQ(file.Sync(), kResultBadFileDescriptor);
    // Every one of these failures leaves EBADF as the last error.
    EXPECT_EQ(file.LastError(), EBADF);
}

TEST_F(FileTest, DestructorClosesTheDescriptor) {
    const std::string path = WriteFixture("closing", "x");
    int descriptor = -1;
    {
        File file;
        ASSERT_EQ(file.Open(path.c_str(), kFileAccessRead, kOpenExisting), kResultSuccess);
        descriptor = file.Descriptor();
    }
    // F_GETFD fails with EBADF only on a closed descriptor, which shows the destructor released
    // it.
    EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
}

// A handler that does nothing is installed rather than SIG_IGN, so each delivery interrupts a
// blocked write(2) instead of being discarded.
void IgnoreSignal(int) {}

// A writer blocked on a full pipe is interrupted again and again by a signal without SA_RESTART; each
// interruption cuts write(2) short or fails it with EINTR. Write must still deliver every byte.
TEST_F(FileTest, WriteDeliversEveryByteThroughInterruptions) {
    const std::string path = directory_ / "pipe";
    // A FIFO has a bounded buffer that fills up, so the writer blocks where the signal can reach
    // it.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    struct sigaction action {};
    action.sa_handler = IgnoreSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    struct sigaction previous {};
    // The previous disposition is saved so it can be restored once both threads have finished.
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    // One mebibyte is filled with a varying byte pattern, so a lost, repeated or reordered chunk
    // changes the final comparison.
    std::vector<unsigned char> data(1 << 20);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<unsigned char>(i * 7 + i / 251);
    }
    // The read end is opened first (without blocking), so the writer's open neither waits nor can be
    // interrupted; the reader then reads it blocking, slowly enough for the pipe to fill.
    const int readDescriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readDescriptor, 0);
    // Blocking mode is restored so the reader's read(2) waits for data instead of failing with
    // EAGAIN.
    fcntl(readDescriptor, F_SETFL, fcntl(readDescriptor, F_GETFL) & ~O_NONBLOCK);

    // opened lets the main thread wait until the writer holds the FIFO open, and done ends the
    // signalling loop once Write has returned and the file is closed.
    std::atomic<bool> opened{false};
    std::atomic<bool> done{false};
    // These start as failures, so a writer that never runs leaves a failing result.
    Result openResult = kResultGenericFailure;
    Result result = kResultGenericFailure;
    std::uint32_t written = 0;
    std::thread writer([&] {
        File file;
        openResult = file.Open(path.c_str(), kFileAccessWrite, kOpenExisting);
        opened = true;
        if (openResult == kResultSuccess) {
            result = file.Write(data.data(), static_cast<std::uint32_t>(data.size()), &written);
        }
        // Closing the write end gives the reader end of file, which ends its loop.
        file.Close();
        done = true;
    });
    while (!opened) {
        usleep(100);
    }
    // The reader starts only once the writer holds the pipe open: a read before that sees end of file.
    std::vector<unsigned char> received;
    std::thread reader([&] {
        unsigned char chunk[16384];
        ssize_t count;
        // Zero means the writer closed its end. A negative count is retried only when interrupted,
        // and any other error ends the loop.
        while ((count = read(readDescriptor, chunk, sizeof chunk)) != 0) {
            if (count > 0) {
                received.insert(received.end(), chunk, chunk + count);
                usleep(200);
            } else if (errno != EINTR) {
                break;
            }
        }
        close(readDescriptor);
    });
    const pthread_t writerHandle = writer.native_handle();
    while (!done) {
        // Signals the writer thread itself, every 100 microseconds, until it has finished.
        pthread_kill(writerHandle, SIGUSR1);
        usleep(100);
    }
    writer.join();
    reader.join();
    // The old disposition is restored only after both joins, when no further signal is sent.
    sigaction(SIGUSR1, &previous, nullptr);

    ASSERT_EQ(openResult, kResultSuccess);
    EXPECT_EQ(result, kResultSuccess);
    // The written count must equal the full 1,048,576 bytes, not a count cut short by an
    // interruption.
    EXPECT_EQ(written, data.size());
    EXPECT_TRUE(received == data) << "received " << received.size() << " bytes";
}

} // namespace
