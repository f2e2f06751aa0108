#pragma once
// The settings record of tamsel-mcp: command-line options, configuration keys and the commands of
// the four program entries it names.
#include <cstdint>
#include <string>
#include <string_view>

#include "mcp/display/DisplayModes.h"

namespace zund::tamsel {

struct Settings {
    std::string configPath = "/usr/share/applications/tamsel-mcp.desktop";
    bool debugMode = false;
    bool daemonMode = true;
    bool quietChildren = false;
    bool singleChild = false;
    std::string language;
    std::string gamesFolder;
    std::string stateFile;
    std::string commandFile;
    std::string menuLuaFile;
    std::string defaultLangFile;
    std::string userLangFile;
    uint32_t defaultAutoShutdownDelay = 0; // seconds
    uint32_t defaultDimmingDelay = 0;      // seconds
    std::string userAutoShutdownDelayFile;
    std::string userDimmingDelayFile;
    std::string saveGameVolatilePath;
    std::string saveGameVolatileBackupPath;
    std::string menuExec;
    std::string menuPath;
    std::string gui;
    std::string testMenuExec;
    std::string testMenuPath;
    std::string factoryResetExec;
    std::string factoryResetPath;
    std::string menuResetExec;
    std::string menuResetPath;
    std::string dispDevPath;
    std::string framebufferPath;
    std::string splashShutdown;
    std::string errorUnknown;
    std::string errorStartupFailed;
    DisplayMode menuResolution = displayMode1280x720;
    DisplayMode splashResolution = displayMode1280x720;
};

// Configuration groups and the prefix of their keys.
inline constexpr std::string_view kSettingsGroup = "X-TAMSEL Settings.";
inline constexpr std::string_view kErrorsGroup = "X-TAMSEL Errors.";

// Both option passes around the configuration file, then the remaining keys and the four program entries.
// Unknown words are ignored; missing files and keys leave the defaults.
Settings readSettings(int argc, const char* const* argv);

// A delay key: decimal with leading white space and a sign, digits up to the first other character,
// kept as unsigned 32 bits; no digits or a value beyond the signed 32-bit range gives 0.
uint32_t parseDelaySetting(std::string_view text);

// "1280x720-60" gives 0, "720x480-60" gives 1, anything else 0.
DisplayMode parseDisplayMode(std::string_view text);

} // namespace zund::tamsel
