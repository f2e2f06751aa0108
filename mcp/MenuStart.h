#pragma once
// The menu start: menu data file, then the menu's command with its four options.
#include <cstdint>
#include <string>
#include <vector>

namespace zund::tamsel {

class Mcp;

// The words of an Exec text split as a child's command line.
std::vector<std::string> splitExec(const std::string& exec);

// The menu's words: menuExec split, then "--ui", gui, "--script-file", menuLuaFile, "--language",
// the locale's language, "--region" and its territory, each value one word.
std::vector<std::string> menuArguments(const Mcp& mcp);

// Creates the menu's descriptors (with a wait descriptor only while a game runs), writes the menu data
// file and starts the menu as the context's menuChild. 1 started, 0 failed.
int32_t startMenu(Mcp& mcp);

} // namespace zund::tamsel
