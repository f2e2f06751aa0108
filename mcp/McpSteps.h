#pragma once
// The steps the state machine calls but does not own: title database, menu start, command file, state
// file and the three game launches. Each works on the context and returns the state's result.
#include <cstdint>

namespace zund::tamsel {

class Mcp;

class McpSteps {
public:
    virtual ~McpSteps() = default;

    // State 2: brings the system up (daemon, settings, display, SDL video and game controllers, volatile
    // save restore, titles, state file, idle deadlines). 1 built, 0 failed.
    virtual int32_t buildTitleDatabase(Mcp& mcp) = 0;
    // State 13: writes the menu data file and starts the menu as the context's menuChild. 1 started, 0
    // failed.
    virtual int32_t startMenu(Mcp& mcp) = 0;
    // State 15: reads the command file. 8 resume-game, 9 start-game, 10 super-play, 11 factory-reset,
    // 12 production test menu, 0 unusable.
    virtual int32_t readCommand(Mcp& mcp) = 0;
    // States 18, 19 and 20: start the game as the context's gameChild. 1 started, 0 failed.
    virtual int32_t resumeGame(Mcp& mcp) = 0;
    virtual int32_t startGame(Mcp& mcp) = 0;
    virtual int32_t startSuperPlay(Mcp& mcp) = 0;
    // Writes the focus title and the shutdown reason; used by the shutdown state.
    virtual void writeStateFile(Mcp& mcp) = 0;
};

// The console's own steps.
McpSteps& standardSteps();

} // namespace zund::tamsel
