#pragma once
// Small stand-ins for the title-database, menu, command-file and launch steps: enough of each for the
// state machine's scenarios (real children, descriptors, the files the fake children read).
#include "mcp/McpSteps.h"

namespace zund::tamsel::testing {

class FakeSteps final : public McpSteps {
public:
    int32_t buildTitleDatabase(Mcp& mcp) override;
    int32_t startMenu(Mcp& mcp) override;
    int32_t readCommand(Mcp& mcp) override;
    int32_t resumeGame(Mcp& mcp) override;
    int32_t startGame(Mcp& mcp) override;
    int32_t startSuperPlay(Mcp& mcp) override;
    void writeStateFile(Mcp& mcp) override;

    // The console's command reading and game launches instead of the stand-ins: the game gets every
    // value of the command (files, suspend points, video mode), as a real emulator needs.
    bool consoleLaunch = false;

private:
    int32_t launch(Mcp& mcp);
};

} // namespace zund::tamsel::testing
