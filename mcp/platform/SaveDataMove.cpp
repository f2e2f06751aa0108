/*
 * Moves a save-data file or directory, renaming in place when possible and falling back to
 * copy-then-delete across filesystems. The copy goes to a ".moving" sibling that is renamed into
 * place only once complete, so the destination appears whole or not at all. The source is deleted
 * only after that rename.
 */
#include "mcp/platform/SaveDataMove.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace zund::tamsel::platform {
namespace {

namespace fs = std::filesystem;

bool copyThenRemove(const fs::path& source, const fs::path& destination) {
    std::error_code error;
    const fs::path partial = destination.string() + ".moving";
    // Clears any earlier ".moving" copy so the copy starts from nothing.
    fs::remove_all(partial, error);
    fs::copy(source, partial, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error || std::rename(partial.c_str(), destination.c_str()) != 0) {
        fs::remove_all(partial, error);
        return false;
    }
    fs::remove_all(source, error);
    return true;
}

} // namespace

bool moveSaveData(const std::string& source, const std::string& destination) {
    if (source.empty() || destination.empty()) return false;
    std::error_code error;
    const fs::path from(source);
    // symlink_status counts a dangling symlink as existing, and the link itself is what gets
    // moved.
    if (!fs::exists(fs::symlink_status(from, error))) return false;

    fs::path to(destination);
    if (fs::is_directory(to, error)) {
        fs::path name = from.filename();
        if (name.empty()) name = from.parent_path().filename(); // "dir/" names the directory itself
        to /= name;
    }
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    // Only a cross-filesystem rename failure (EXDEV) falls back to copying; any other rename
    // failure is reported as failure.
    if (errno != EXDEV) return false;
    return copyThenRemove(from, to);
}

} // namespace zund::tamsel::platform
