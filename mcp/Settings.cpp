/*
 * Reads the settings record from argv and the configuration desktop file in a fixed order. The
 * first option pass picks the config path and language, and the file then supplies debug, daemon
 * and GUI. The second pass lets options override those, and then the remaining keys and the four
 * program entries' Exec and Path are read. Tables of member pointers map keys to fields, so a new
 * key needs only a new row.
 */
#include "mcp/Settings.h"

#include <cstring>
#include <limits>

#include "mcp/DesktopFile.h"

namespace zund::tamsel {
namespace {

bool isSettingsWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string settingsKey(std::string_view name) {
    std::string key(kSettingsGroup);
    key += name;
    return key;
}

// Options read before the configuration file, since they choose it.
void readFirstPass(Settings& settings, int argc, const char* const* argv) {
    // Each pass walks the whole of argv and steps over words it does not know. An option with no
    // value left is skipped rather than read past argc, and a repeated option ends with its last
    // value: "--config a --config b" gives b.
    for (int i = 1; i < argc;) {
        const bool hasValue = i + 1 < argc;
        if (hasValue && std::strcmp(argv[i], "--config") == 0) {
            settings.configPath = argv[i + 1];
            i += 2;
        } else if (hasValue && std::strcmp(argv[i], "--language") == 0) {
            settings.language = argv[i + 1];
            i += 2;
        } else {
            ++i;
        }
    }
}

// Options that override the configuration file.
void readSecondPass(Settings& settings, int argc, const char* const* argv) {
    for (int i = 1; i < argc;) {
        // --gui consumes its value word, while the three flags take none, so each loop step
        // advances by one or two words.
        if (i + 1 < argc && std::strcmp(argv[i], "--gui") == 0) {
            settings.gui = argv[i + 1];
            i += 2;
            continue;
        }
        if (std::strcmp(argv[i], "--no-daemon") == 0)
            settings.daemonMode = false;
        else if (std::strcmp(argv[i], "--quiet-children") == 0)
            settings.quietChildren = true;
        else if (std::strcmp(argv[i], "--single-child") == 0)
            settings.singleChild = true;
        ++i;
    }
}

// Member pointers let one loop fill the Exec and Path pair of each program entry.
struct ProgramEntry {
    std::string_view key;
    std::string Settings::*exec;
    std::string Settings::*path;
};

constexpr ProgramEntry kProgramEntries[] = {
    {"MenuDesktop", &Settings::menuExec, &Settings::menuPath},
    {"TestMenuDesktop", &Settings::testMenuExec, &Settings::testMenuPath},
    {"FactoryResetDesktop", &Settings::factoryResetExec, &Settings::factoryResetPath},
    {"MenuResetDesktop", &Settings::menuResetExec, &Settings::menuResetPath},
};

struct TextKey {
    std::string_view key;
    std::string Settings::*field;
};

// In the order the keys are read.
constexpr TextKey kFileKeys[] = {
    {"GamesFolder", &Settings::gamesFolder},         {"StateFile", &Settings::stateFile},
    {"CommandFile", &Settings::commandFile},         {"MenuLuaFile", &Settings::menuLuaFile},
    {"DefaultLangFile", &Settings::defaultLangFile}, {"UserLangFile", &Settings::userLangFile},
};

constexpr TextKey kDeviceKeys[] = {
    {"SaveGameVolatilePath", &Settings::saveGameVolatilePath},
    {"SaveGameVolatileBackupPath", &Settings::saveGameVolatileBackupPath},
    {"DispDevPath", &Settings::dispDevPath},
    {"FramebufferPath", &Settings::framebufferPath},
};

} // namespace

uint32_t parseDelaySetting(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSettingsWhiteSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return 0;

    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // The early return bounds the magnitude, so long digit runs cannot overflow int64_t.
        if (magnitude > kLimit) return 0; // beyond the signed 32-bit range
    }
    // 2147483648 is accepted only when negative: "-2147483648" gives 2147483648 as unsigned, while
    // "2147483648" gives 0.
    if (!negative && magnitude == kLimit) return 0;
    // Negative values wrap modulo 2^32: "-5" gives 4294967291. Digits stop at the first other
    // character, so "12abc" gives 12.
    return static_cast<uint32_t>(negative ? -magnitude : magnitude);
}

DisplayMode parseDisplayMode(std::string_view text) {
    if (text == "720x480-60") return displayMode720x480;
    return displayMode1280x720;
}

Settings readSettings(int argc, const char* const* argv) {
    Settings settings;
    readFirstPass(settings, argc, argv);

    // The locale is not known yet at this point, so the file is read with a default-constructed
    // Locale.
    const DesktopFile config = DesktopFile::load(settings.configPath, Locale());
    settings.debugMode = config.get(settingsKey("DebugMode")) == "true";
    // Debug mode turns on only for the exact text "true"; daemon mode stays on unless the value is
    // exactly "false".
    settings.daemonMode = config.get(settingsKey("DaemonMode")) != "false";
    settings.gui = config.get(settingsKey("GUI"));

    // The second pass runs after these keys are read so that --gui and --no-daemon override GUI
    // and DaemonMode.
    readSecondPass(settings, argc, argv);

    for (const TextKey& key : kFileKeys)
        settings.*key.field = config.get(settingsKey(key.key));
    settings.defaultAutoShutdownDelay =
        parseDelaySetting(config.get(settingsKey("DefaultAutoShutdownDelay")));
    settings.userAutoShutdownDelayFile = config.get(settingsKey("UserAutoShutdownDelayFile"));
    settings.defaultDimmingDelay = parseDelaySetting(config.get(settingsKey("DefaultDimmingDelay")));
    settings.userDimmingDelayFile = config.get(settingsKey("UserDimmingDelayFile"));
    for (const TextKey& key : kDeviceKeys)
        settings.*key.field = config.get(settingsKey(key.key));
    settings.menuResolution = parseDisplayMode(config.get(settingsKey("MenuResolution")));
    settings.splashResolution = parseDisplayMode(config.get(settingsKey("SplashResolution")));

    for (const ProgramEntry& entry : kProgramEntries) {
        const std::string& path = config.get(settingsKey(entry.key));
        // An entry with no path is not loaded; an empty DesktopFile stands in for it.
        const DesktopFile program = path.empty() ? DesktopFile() : DesktopFile::load(path, Locale());
        settings.*entry.exec = program.get("Desktop Entry.Exec");
        settings.*entry.path = program.get("Desktop Entry.Path");
    }
    return settings;
}

} // namespace zund::tamsel
