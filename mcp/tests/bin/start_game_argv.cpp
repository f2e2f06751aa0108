// The start-game check: a title whose Exec is the given game, a menu that writes a start-game command,
// then the command read and the game started. The game's output (its arguments) is this program's.
// Usage: mcp_test_start_game_argv WORK_DIRECTORY GAME MENU
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "mcp/CommandFile.h"
#include "mcp/GameLaunch.h"
#include "mcp/Mcp.h"
#include "mcp/MenuStart.h"
#include "mcp/TitleDatabase.h"

using namespace zund::tamsel;

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "start_game_argv: %s\n", what);
    return 1;
}

// Parent directories are made first so nested paths such as games/AB-12/ can be written.
void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) return fail("usage: WORK_DIRECTORY GAME MENU");
    const std::string work = argv[1];
    Settings settings;
    settings.daemonMode = false;
    settings.gamesFolder = work + "/games";
    settings.commandFile = work + "/command";
    settings.stateFile = work + "/state";
    settings.menuLuaFile = work + "/menu.lua";
    settings.defaultLangFile = work + "/default-lang";
    settings.userLangFile = work + "/user-lang";
    settings.configPath = work + "/no-config";
    settings.menuExec = argv[3];
    settings.gui = "tv";
    write(settings.defaultLangFile, "en_US\n");
    // The Exec line passes the game one argument after the given program; Path names a run
    // directory under work.
    write(settings.gamesFolder + "/AB-12/AB-12.desktop",
          std::string("[Desktop Entry]\nName=Check\nExec=") + argv[2] + " rom/AB-12.vxrom\nPath=" + work +
              "/run/AB-12\n");
    const std::string saves = work + "/saves/AB-12";
    // '|' stands for a line feed; the menu child reads this text from MCP_TEST_COMMAND and writes
    // it to the command file.
    const std::string command = "command = start-game|title_id=AB-12|display_mode=pixel-perfect|"
                                "sram_filename=" + saves + "/battery save.srm|save_time_filename=" + saves +
                                "/time|save_suspendpoint_filename=" + saves + "/points/q.break|"
                                "screenshot_filename=" + work + "/shots/AB-12.png|raw_options=-fp 0 \"two words\"|";
    // Set in this process before the menu starts, so the menu can find it.
    setenv("MCP_TEST_COMMAND", command.c_str(), 1);

    Mcp mcp(settings);
    if (!mcp.checkSettings()) return fail("language settings");
    if (!loadTitles(mcp)) return fail("games folder");
    mcp.systemRunning = true;
    // startMenu, startGame and readCommand each must return the exact value this check expects: 1,
    // 1 and 9.
    if (startMenu(mcp) != 1) return fail("menu start");
    const process::Status menu = mcp.menuChild.wait();
    if (!menu.exited || menu.exitCode != 0) return fail("menu");
    if (readCommand(mcp) != 9) return fail("command file");
    // Anything buffered on standard output is flushed before the game writes its own output to it.
    std::fflush(stdout);
    if (startGame(mcp) != 1) return fail("game start");
    const process::Status game = mcp.gameChild.wait();
    if (!game.exited || game.exitCode != 0) return fail("game");
    return 0;
}
