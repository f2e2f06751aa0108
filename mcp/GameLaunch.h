#pragma once
// The game launch: the game's words from the title's Exec and the command-file values, the directories
// it writes into, and its start as the context's gameChild.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mcp/ErrorCode.h"
#include "mcp/TransitionEvents.h"

namespace zund::tamsel {

class Mcp;

enum class GameLaunch : uint8_t { StartGame, ResumeGame, SuperPlay };

// Everything needed to start one game.
struct GamePlan {
    std::vector<std::string> arguments;   // the program first; each option and each value one word
    std::vector<std::string> directories; // created with their parents, in this order, before the start
};

// The options every launch shares: title code, video mode, raw options (split into words), decorative
// frame, time files and the descriptors that exist. DisplayModeRejected when display_mode is none of
// "keep-aspect-ratio", "pixel-perfect" and "crt-filter".
Result<std::vector<std::string>> buildGameOptions(const Mcp& mcp, const process::TransitionEvents& events);

// True when a command-file path may be handed to a game: absolute and without ".." components.
bool isAcceptedSavePath(std::string_view path);

// The words and directories of a launch, or nothing when the title has no command, a path is refused,
// the display mode is rejected or the save and rollback values fit neither form of the launch.
std::optional<GamePlan> planGame(const Mcp& mcp, GameLaunch launch, const process::TransitionEvents& events);

// States 19, 18 and 20: creates the game's descriptors (with a wait descriptor, the menu still runs),
// plans the launch, creates its directories and starts it as gameChild in the title's directory.
// 1 started, 0 failed with gameChild unchanged.
int32_t startGame(Mcp& mcp);
int32_t resumeGame(Mcp& mcp);
int32_t startSuperPlay(Mcp& mcp);

} // namespace zund::tamsel
