/*
 * Stores battery RAM as a file holding the RAM bytes followed by a 20-byte SHA-1 of a per-title
 * region. Writes rotate through P.old and P.new, so that an interrupted write still leaves one
 * copy that verifies. restoreSramFiles checks P, then P.new, then P.old with verifySramFile and
 * promotes the first good one to P. writeSramFileRotating performs the matching sequence: rename,
 * write, fsync, rename. A test hook can make any write step fail with EIO. sramChecksum belongs to
 * the headered RAM image, not to these files.
 */
#include "emulator/shell/BatterySaveFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "emulator/shell/Sha1Kernel.h"
#include "emulator/shell/ShellUtilities.h"

namespace {

SramWriteFaultHook s_faultHook = nullptr;

bool fails(SramWriteStep step) {
    if (s_faultHook != nullptr && s_faultHook(step)) {
        // errno is set so that the failure log's strerror reports EIO, just as a real I/O error
        // would.
        errno = EIO;
        return true;
    }
    return false;
}

// Reads exactly `size` bytes; false on an error or end of file before them.
bool readExactly(int fd, uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = read(fd, data, size);
        // EINTR is retried. A return of 0 (end of file, or no progress) fails instead of looping,
        // so a file shorter than the RAM plus 20 bytes counts as bad.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool writeExactly(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

SramHashRegion getSramHashRegion(uint16_t title, uint32_t ramSize) {
    // Titles not listed below hash the whole RAM.
    SramHashRegion region{0, ramSize};
    switch (title) {
    case 4252: case 4253: region = {0, 0x1FFD}; break;
    case 4255: case 4256: region = {0x1F00, 0xFF}; break;
    case 4668: case 4677: region = {0x3912, 0x134}; break;
    case 4669: case 4675: region = {0x7C00, 0x27C}; break;
    default: break;
    }
    // A title whose header gives less RAM than its region must not hash past the RAM.
    if (region.offset > ramSize) region.offset = ramSize;
    // The offset is clamped first, so ramSize - offset cannot underflow. For example, {0x7C00,
    // 0x27C} on a 0x2000-byte RAM becomes {0x2000, 0}, an empty hash.
    if (region.length > ramSize - region.offset) region.length = ramSize - region.offset;
    return region;
}

void hashTitleSram(uint8_t (&digest)[20], const uint8_t* ram, uint32_t ramSize, uint16_t title) {
    const SramHashRegion region = getSramHashRegion(title, ramSize);
    sha1Kernel(digest, ram + region.offset, region.length);
}

uint32_t sramChecksum(const uint8_t* image, uint32_t size) {
    // end = size + 32 is the length of the headered image. word() stops at end, so when size is
    // not a multiple of 4 the last word is short, with its missing high bytes read as zero. For
    // example, size 2 gives end 34, and the loop reads words at 16 through 32, the last using only
    // bytes 32 and 33.
    const uint64_t end = uint64_t(size) + 32;
    const auto word = [&](uint64_t at) {
        uint32_t value = 0;
        for (uint64_t i = 0; i < 4 && at + i < end; ++i) value |= uint32_t(image[at + i]) << (8 * i);
        return value;
    };
    uint32_t sum = word(0) + word(4) + word(8);
    for (uint64_t at = 16; at < end; at += 4) sum += word(at);
    return sum;
}

SramFileState verifySramFile(const std::string& path, uint8_t* buffer, uint32_t ramSize, uint16_t title) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Only ENOENT counts as missing. Any other open error, a non-regular file, a short read or a
    // digest mismatch is bad. Bytes after the digest are not read.
    if (fd < 0) return errno == ENOENT ? kSramFileMissing : kSramFileBad;
    struct stat info {};
    uint8_t stored[20];
    const bool read = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && readExactly(fd, buffer, ramSize) &&
                      readExactly(fd, stored, sizeof stored);
    close(fd);
    if (!read) return kSramFileBad;
    uint8_t digest[20];
    hashTitleSram(digest, buffer, ramSize, title);
    return std::memcmp(digest, stored, sizeof digest) == 0 ? kSramFileGood : kSramFileBad;
}

int32_t restoreSramFiles(const std::string& path, uint8_t* ram, uint8_t* scratch, uint32_t ramSize, uint16_t title,
                         bool exitOnBadFile) {
    const std::string names[3] = {path, path + ".new", path + ".old"};
    // A folder (or a device, a pipe) under one of the names would be renamed and replaced by the writer.
    for (const std::string& name : names) {
        struct stat info {};
        if (stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            logMessage("Battery-save file %s is %s, not a file; the game does not start\n", name.c_str(),
                       S_ISDIR(info.st_mode) ? "a folder" : "something else");
            return -3;
        }
    }
    const std::string& newer = names[1];
    const std::string& older = names[2];
    // P is checked first; when it is good, any leftover P.new and P.old are removed.
    const SramFileState current = verifySramFile(path, scratch, ramSize, title);
    if (current == kSramFileGood) {
        std::memcpy(ram, scratch, ramSize);
        unlink(older.c_str());
        unlink(newer.c_str());
        return 0;
    }
    const SramFileState fromNew = verifySramFile(newer, scratch, ramSize, title);
    if (fromNew == kSramFileGood) {
        std::memcpy(ram, scratch, ramSize);
        unlink(path.c_str());
        // A good P.new next to a bad or missing P means the last write stopped after P.new was
        // synced but before its rename. Doing that rename now gives the state of a complete write.
        rename(newer.c_str(), path.c_str());
        unlink(older.c_str());
        return 0;
    }
    const SramFileState fromOld = verifySramFile(older, scratch, ramSize, title);
    // When only P.old is good, the last write did not get as far as a synced P.new, so the
    // previous save is brought back.
    if (fromOld == kSramFileGood) {
        std::memcpy(ram, scratch, ramSize);
        unlink(path.c_str());
        rename(older.c_str(), path.c_str());
        unlink(newer.c_str());
        return 0;
    }
    std::memset(scratch, 0, ramSize);
    const SramFileState states[3] = {current, fromNew, fromOld};
    bool anyBad = false;
    for (int i = 0; i < 3; ++i) {
        // Missing names are skipped. For example, if P is missing, P.new is absent and P.old is
        // bad, only P.old is renamed.
        if (states[i] != kSramFileBad) continue;
        anyBad = true;
        if (exitOnBadFile) {
            logMessage("Battery-save file %s is damaged; the program stops\n", names[i].c_str());
            continue;
        }
        // The next write would replace it: the player's only copy is kept beside it instead.
        const std::string kept = names[i] + ".damaged";
        if (rename(names[i].c_str(), kept.c_str()) == 0) {
            logMessage("Battery-save file %s is damaged; it is kept as %s and the game starts with fresh RAM\n",
                       names[i].c_str(), kept.c_str());
        } else {
            logMessage("Battery-save file %s is damaged and could not be kept as %s (%s); the game starts with "
                       "fresh RAM\n", names[i].c_str(), kept.c_str(), std::strerror(errno));
        }
    }
    return anyBad && exitOnBadFile ? -3 : 0;
}

void setSramWriteFaultHook(SramWriteFaultHook hook) {
    s_faultHook = hook;
}

bool writeSramFileRotating(const std::string& path, const uint8_t* ram, uint32_t ramSize, uint16_t title,
                           bool hashFile, bool logFailure) {
    const std::string newer = path + ".new";
    const std::string older = path + ".old";
    const auto failed = [&](const char* step) {
        if (logFailure)
            logMessage("Battery-save write of %s failed at %s: %s\n", path.c_str(), step, std::strerror(errno));
        return false;
    };
    // The result is ignored because P may not exist yet. If this rename fails while P exists, the
    // final rename replaces P instead.
    if (!fails(SramWriteStep::RenameToOld)) rename(path.c_str(), older.c_str());  // P may not exist yet

    // O_TRUNC discards any P.new left by an earlier failed write.
    const int fd = fails(SramWriteStep::Open) ? -1 : open(newer.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failed("open");
    uint8_t digest[20];
    hashTitleSram(digest, ram, ramSize, title);
    const bool written = !fails(SramWriteStep::Write) && writeExactly(fd, ram, ramSize) &&
                         writeExactly(fd, digest, sizeof digest);
    const bool synced = written && !fails(SramWriteStep::Fsync) && fsync(fd) == 0;
    // close runs even after a failed write or fsync so the descriptor is released. The failures
    // are then reported in step order.
    const bool closed = close(fd) == 0 && !fails(SramWriteStep::Close);
    if (!written) return failed("write");
    if (!synced) return failed("fsync");
    if (!closed) return failed("close");
    // Until this rename succeeds, P.old holds the previous save, so a failure here still leaves a
    // good copy for restoreSramFiles.
    if (fails(SramWriteStep::RenameNew) || rename(newer.c_str(), path.c_str()) != 0) return failed("rename");
    if (!fails(SramWriteStep::UnlinkOld)) unlink(older.c_str());
    // A failed .hash write is only logged; the save itself has already succeeded.
    if (hashFile && !writeWholeFile(path + ".hash", digest))
        logMessage("Battery-save digest %s.hash not written\n", path.c_str());
    // sync() flushes the renames of the directory entries too, which the fsync of the file
    // descriptor does not cover.
    sync();
    return true;
}
