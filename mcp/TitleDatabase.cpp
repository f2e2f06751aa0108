/*
 * Builds the title database from the games folder. Each sub-directory is a title id, and its
 * desktop file and media lists fill the Mcp maps. listDirectory is the shared scanner: it keeps
 * the entries a filter accepts and reports the first open, read or close error with an empty list.
 * listTitleIds and listFiles are the two filters. buildTitleDatabase is the first state and runs
 * the daemon step, bringUpDevices, loadTitles and the state file in that order, then arms the idle
 * deadlines.
 */
#include "mcp/TitleDatabase.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mcp/DesktopFile.h"
#include "mcp/EntryText.h"
#include "mcp/Mcp.h"
#include "mcp/SdlInput.h"
#include "mcp/StateFile.h"
#include "mcp/display/Display.h"
#include "mcp/platform/SaveDataMove.h"

namespace zund::tamsel {
namespace {

enum class EntryKind : uint8_t { RegularFile, Directory };

// d_type can be DT_UNKNOWN on some file systems; stat decides then.
bool hasKind(const std::string& directory, const dirent& entry, EntryKind kind) {
    const unsigned char wanted = kind == EntryKind::Directory ? DT_DIR : DT_REG;
    if (entry.d_type != DT_UNKNOWN) return entry.d_type == wanted;
    struct stat info{};
    // lstat does not follow links, so a symbolic link is neither a file nor a directory here and
    // is never kept, just as when d_type is DT_LNK.
    if (lstat((directory + "/" + entry.d_name).c_str(), &info) != 0) return false;
    return kind == EntryKind::Directory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

template <typename Keep> FileList listDirectory(const std::string& directory, Keep keep) {
    FileList list;
    DIR* handle = opendir(directory.c_str());
    if (handle == nullptr) {
        list.result = DirectoryOpenFailed;
        return list;
    }
    // readdir returns null both at the end and on error, so errno is cleared before each call to
    // tell the two apart.
    errno = 0;
    while (const dirent* entry = readdir(handle)) {
        if (keep(*entry)) list.names.emplace_back(entry->d_name);
        errno = 0;
    }
    if (errno != 0) list.result = DirectoryReadFailed;
    // A close failure is reported only when nothing failed before it, so the first error wins.
    if (closedir(handle) != 0 && list.result == Success) list.result = DirectoryCloseFailed;
    // On any failure, the partial names are dropped.
    if (list.result != Success) list.names.clear();
    return list;
}

} // namespace

FileList listFiles(const std::string& directory, const std::string& suffix) {
    return listDirectory(directory, [&](const dirent& entry) {
        const std::string_view name = entry.d_name;
        // For example, "a.png" with the suffix ".png" gives a size of 5, which is at least 4, and
        // substr(1) equals ".png".
        return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix &&
               hasKind(directory, entry, EntryKind::RegularFile);
    });
}

FileList listTitleIds(const std::string& gamesFolder) {
    return listDirectory(gamesFolder, [&](const dirent& entry) {
        // This also drops "." and "..".
        return entry.d_name[0] != '.' && hasKind(gamesFolder, entry, EntryKind::Directory);
    });
}

bool loadTitles(Mcp& mcp) {
    const std::string& gamesFolder = mcp.settings.gamesFolder;
    FileList ids = listTitleIds(gamesFolder);
    if (ids.result != Success) return false;
    // The maps are cleared, so titles that were removed do not linger from an earlier load.
    mcp.titleIds = std::move(ids.names);
    mcp.titleEntries.clear();
    mcp.titleExec.clear();
    mcp.titlePath.clear();
    for (const std::string& id : mcp.titleIds) {
        const std::string directory = gamesFolder + "/" + id;
        const TitleMedia media{listFiles(directory + "/pixelart", ".png").names,
                               listFiles(directory + "/autoplay", ".inputs").names,
                               listFiles(directory + "/superplay", ".inputs").names};
        const DesktopFile entry = DesktopFile::load(directory + "/" + id + ".desktop", Locale{});
        // A title whose desktop file yields nothing stays in titleIds but gets no entry, exec or
        // path.
        if (entry.empty()) continue;
        mcp.titleEntries[id] = buildEntryText(gamesFolder, id, entry, media);
        mcp.titleExec[id] = entry.get("Desktop Entry.Exec");
        mcp.titlePath[id] = entry.get("Desktop Entry.Path");
    }
    return true;
}

bool bringUpDevices(Mcp& mcp) {
    const Settings& settings = mcp.settings;
    if (!mcp.checkSettings()) return false;
    if (!prepareDisplay(settings.dispDevPath, settings.framebufferPath, settings.splashResolution)) return false;
    mcp.displayReady = true;
    if (!initializeSdlInput()) return false;
    // The volatile save data comes back from its backup; a missing backup is normal.
    platform::moveSaveData(settings.saveGameVolatileBackupPath, settings.saveGameVolatilePath);
    setDimmed(Dimming::off);
    return true;
}

int32_t buildTitleDatabase(Mcp& mcp) {
    const Settings& settings = mcp.settings;
    mcp.errorImage = settings.errorStartupFailed;
    // daemon(0, 0) also changes the working directory to / and sends the standard streams to
    // /dev/null.
    if (settings.daemonMode && daemon(0, 0) != 0) return 0;
    if (!bringUpDevices(mcp)) return 0;
    if (!loadTitles(mcp)) return 0;
    readStateFile(mcp);
    mcp.systemRunning = true;
    // The state file is read first, then written back with systemRunning set to true.
    writeStateFile(mcp);
    const int64_t now = systemClockNanoseconds();
    // A result of 1 leads to StartupChoice (8), and 0 leads to Halt (4).
    mcp.autoShutdownDeadline = now + mcp.autoShutdownDelay * 1'000'000'000;
    mcp.dimmingDeadline = now + mcp.dimmingDelay * 1'000'000'000;
    return 1;
}

} // namespace zund::tamsel
