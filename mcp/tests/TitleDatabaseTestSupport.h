#pragma once
// A context on a private directory: games folder, language, command, state and menu data files.
#include <filesystem>
#include <string>

#include "mcp/Mcp.h"
#include "TestFiles.h"

namespace mcp_test {

inline zund::tamsel::Settings settingsIn(const TemporaryDirectory& directory) {
    zund::tamsel::Settings settings;
    settings.daemonMode = false;
    settings.gamesFolder = directory / "games";
    settings.stateFile = directory / "state";
    settings.commandFile = directory / "command";
    settings.menuLuaFile = directory / "menu.lua";
    settings.defaultLangFile = directory.write("default-lang", "en_US\n");
    settings.userLangFile = directory / "user-lang";
    settings.configPath = directory / "missing-config";
    std::filesystem::create_directories(settings.gamesFolder);
    return settings;
}

// Creates games/<id>/ and, when desktop is given, games/<id>/<id>.desktop.
inline std::string addTitle(const TemporaryDirectory& directory, const std::string& id, const char* desktop) {
    const std::string title = directory / ("games/" + id);
    std::filesystem::create_directories(title);
    if (desktop != nullptr) directory.write("games/" + id + "/" + id + ".desktop", desktop);
    return title;
}

} // namespace mcp_test
