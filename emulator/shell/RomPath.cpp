// The ROM path of start-up step 4 and findVxromPath.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "emulator/shell/ArgumentTable.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/ShellUtilities.h"
#include "emulator/shell/Startup.h"

namespace {

// Only uppercase letters and digits are accepted.
bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool readable(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

std::optional<std::string> workingDirectory() {
    char* directory = getcwd(nullptr, 0);  // sized by the C library: no length limit
    if (directory == nullptr) return std::nullopt;
    std::string path = directory;
    std::free(directory);
    return path;
}

} // namespace

// Walks separators from the end. A separator whose four preceding characters are name characters,
// with a separator or the start of the string before them, yields a candidate named after those
// four characters inside that directory. For example, "/games/AB12/save.st" tries
// "/games/AB12/AB12.vxrom". The deepest readable candidate wins.
std::optional<std::string> findVxromPath(const std::string& path) {
    for (size_t separator = path.size(); separator-- > 0;) {
        if (!isSeparator(path[separator]) || separator < 4) continue;
        const size_t start = separator - 4;
        bool fits = true;
        for (size_t i = start; i < separator; ++i) fits = fits && isNameCharacter(path[i]);
        if (!fits || (start > 0 && !isSeparator(path[start - 1]))) continue;
        std::string candidate = path.substr(0, separator + 1) + path.substr(start, 4) + ".vxrom";
        if (readable(candidate)) return candidate;
    }
    return std::nullopt;
}

// The length of argumentMarks is taken as the index of the first unclaimed argument. If it does
// not start with "-", it is marked as the ROM, but it is used only when parsing succeeded.
// Otherwise the ROM is searched for beside the resume path, then under the working directory.
int32_t resolveRomPath() {
    ArgumentTable& table = g_arguments;
    if (!g_settings.romPath) {
        const int32_t unclaimed = int32_t(std::strlen(table.argumentMarks));
        if (unclaimed < table.argc && table.argv[unclaimed][0] != '-') {
            table.argumentMarks[unclaimed] = 'R';
            if (table.parseStatus == 0) g_settings.romPath = table.argv[unclaimed];
        }
    }
    // After a failed parse this step only prints the usage, so the search is skipped then.
    if (!g_settings.romPath && table.parseStatus == 0) {
        if (g_settings.resumePath) g_settings.romPath = findVxromPath(*g_settings.resumePath);
        if (!g_settings.romPath) {
            if (const std::optional<std::string> directory = workingDirectory())
                g_settings.romPath = findVxromPath(*directory + "/");
        }
    }
    // A ROM still missing is an error only when the table named a missing argument.
    if (!g_settings.romPath && table.missingName != nullptr && table.parseStatus == 0) {
        logMessage("Missing argument %s\n", table.missingName);
        table.parseStatus = kStatusMissingRom;
    }
    if (table.parseStatus == 0) {
        // Any argument still unclaimed after the ROM was taken is reported as unknown.
        const int32_t unclaimed = int32_t(std::strlen(table.argumentMarks));
        if (unclaimed < table.argc) {
            logMessage("Unknown argument %d: %s\n", unclaimed, table.argv[unclaimed]);
            table.parseStatus = kStatusBadArgument;
        }
    }
    // Any nonzero status prints the usage and is returned.
    if (table.parseStatus != 0) {
        printUsage();
        return table.parseStatus;
    }
    return 0;
}
