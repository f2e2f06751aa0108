/*
 * Holds the shell's shared helpers: stdout logging, mapping output names under the settings'
 * output directory, the atomic digest write and rename with an errno-based result. They keep no
 * state of their own; makeOutputPath reads g_settings, so the options must be applied first.
 */
#include "emulator/shell/ShellUtilities.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/io/AtomicFile.h"
#include "base/io/ResultFromErrno.h"
#include "emulator/shell/EmulatorSettings.h"

void logMessage(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
}

std::string makeOutputPath(const char* name) {
    if (name == nullptr) return {};
    if (!g_settings.outputDirectory) return name;
    const char* slash = std::strrchr(name, '/');
    const char* backslash = std::strrchr(name, '\\');
    // The later of the two separators wins, so with output directory "out", "saves\\game.srm"
    // gives "out/game.srm".
    const char* last = slash > backslash ? slash : backslash;
    return *g_settings.outputDirectory + "/" + (last ? last + 1 : name);
}

bool writeWholeFile(const std::string& path, const uint8_t digest[20]) {
    return zund::io::WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(digest), 20));
}

zund::Result renameFile(const char* from, const char* to) {
    // Success maps to result 0; any failure is turned into a result from errno.
    if (std::rename(from, to) == 0) return zund::Result(0);
    return zund::io::ResultFromErrno();
}
