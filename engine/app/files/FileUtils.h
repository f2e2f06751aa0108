#pragma once

#include "base/Result.h"
#include "engine/scene/Containers.h"

#include <cstdint>

namespace dwen {

// Receives the outcome of one asynchronous copy, on the main thread, exactly once. The script bindings
// implement it over the Lua callback and its user argument.
class FileCopyCallback {
public:
    virtual void complete(bool success) = 0;
    // Called after delivery, or when the service stops with the copy undelivered.
    virtual void release() = 0;

protected:
    virtual ~FileCopyCallback() = default;
};

struct FileUtilsJob;

enum class CopyOverwrite : bool { No = false, Yes = true };
enum class CopySync : bool { Sync = false, Skip = true };

class FileUtils {
public:
    static constexpr std::uint32_t kCallbackSlotCount = 8;

    // Reads the file into bytes followed by one zero byte; size excludes the zero. Failures leave size
    // unchanged.
    static zund::Result readWholeFile(const char* path, Vector<std::uint8_t>& bytes, std::uint64_t* size);
    // Collapses each run of "/" into one, in place; returns the new end (the terminator's position).
    static char* normalizePath(char* path);
    // Scanning from the left, each "//" becomes "/" and the scan goes on after the "/" written.
    static String cleanupPath(const char* path);
    // Drops "." components (not the first) and ".." with the component before it (unless that is empty or
    // ".."); the result is the outcome of opening the resolved path for reading.
    static zund::Result resolveExistingPath(const char* path, String* resolved);
    // True when the path opens for reading (directories too).
    static bool fileExists(const char* path);

    // Entries in listing order; an unlistable path gives an empty list. Directories by stat (links
    // followed), "." and ".." included.
    static Vector<String> listDirectories(const char* path);
    // Non-directories; with a non-empty extension only names ending in "." + extension (case-sensitive).
    static Vector<String> listFiles(const char* path, const char* extension);

    // Copies through sendfile. Without overwrite an existing destination fails and stays; with overwrite
    // the copy goes to a temporary name that replaces the destination only on success.
    static bool copyFile(const char* source, const char* destination, CopyOverwrite overwrite, CopySync sync);
    // Copies a tree into a destination that must not exist yet. Links inside the tree are skipped.
    static bool copyDirectory(const char* source, const char* destination);
    // Deletes a tree; links inside it are unlinked, never followed.
    static bool deleteDirectory(const char* path);

    // Queue a copy on the "File utils thread"; false when all callback slots are taken or the service is
    // not running (the callback is then released at once, uncalled).
    static bool copyFileAsync(const char* source, const char* destination, CopyOverwrite overwrite,
                              CopySync sync, FileCopyCallback* callback);
    static bool copyDirectoryAsync(const char* source, const char* destination, FileCopyCallback* callback);
    // Delivers finished copies in order and frees their slots; once per frame on the main thread.
    static void pollCompletions();

    // The asynchronous service: started by the engine framework's start-up, stopped at its shutdown
    // (undelivered completions are dropped).
    static zund::Result startAsyncService();
    static void stopAsyncService();
    static bool isAsyncServiceRunning();
    // Appends a job under the queue lock and wakes the thread.
    static void pushJob(FileUtilsJob* job);
    // The "File utils thread": performs queued jobs and posts their completions.
    static int threadMain(void* service);
};

// rename(2); 0 or the errno's result code.
zund::Result renameFile(const char* oldPath, const char* newPath);

} // namespace dwen
