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
    int32_t resumeGame(Mcp& mcp) override { return launch(mcp); }
    int32_t startGame(Mcp& mcp) override { return launch(mcp); }
    int32_t startSuperPlay(Mcp& mcp) override { return launch(mcp); }
    void writeStateFile(Mcp& mcp) override;

private:
    int32_t launch(Mcp& mcp);
};

} // namespace zund::tamsel::testing
