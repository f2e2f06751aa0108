#pragma once
// System start and the title database: what the menu knows of the installed titles, and the command
// and working directory of each for the game launch.
#include <cstdint>
#include <string>
#include <vector>

#include "mcp/ErrorCode.h"

namespace zund::tamsel {

class Mcp;

struct FileList {
    std::vector<std::string> names;
    ErrorCode result = Success; // DirectoryOpenFailed, DirectoryReadFailed or DirectoryCloseFailed
};

// Names of the regular files in directory ending in suffix (a name equal to suffix counts), in the order
// the directory is read. Empty on failure.
FileList listFiles(const std::string& directory, const std::string& suffix);

// Names of the sub-directories of gamesFolder not beginning with ".", in the order the directory is read.
FileList listTitleIds(const std::string& gamesFolder);

// Fills titleIds, titleEntries, titleExec and titlePath from gamesFolder. A title without a usable
// desktop entry is listed but has no entry. False when the games folder cannot be listed.
bool loadTitles(Mcp& mcp);

// The devices of a system start after the daemon step: settings check, display, SDL input, volatile save
// data back from its backup, dimming off. False on the first failure.
bool bringUpDevices(Mcp& mcp);

// The first state of the machine: brings the system up (daemon, settings, display, SDL, volatile save
// data, dimming), loads the titles, reads and rewrites the state file and arms the idle deadlines.
// 1 when the system is up, 0 on failure.
int32_t buildTitleDatabase(Mcp& mcp);

} // namespace zund::tamsel
