// The console's steps for the title database, the menu start, the command and state files and the game
// launches.
#include "mcp/CommandFile.h"
#include "mcp/GameLaunch.h"
#include "mcp/Mcp.h"
#include "mcp/McpSteps.h"
#include "mcp/MenuStart.h"
#include "mcp/StateFile.h"
#include "mcp/TitleDatabase.h"

namespace zund::tamsel {
namespace {

class StandardSteps final : public McpSteps {
public:
    int32_t buildTitleDatabase(Mcp& mcp) override { return tamsel::buildTitleDatabase(mcp); }
    int32_t startMenu(Mcp& mcp) override { return tamsel::startMenu(mcp); }
    int32_t readCommand(Mcp& mcp) override { return tamsel::readCommand(mcp); }
    int32_t resumeGame(Mcp& mcp) override { return tamsel::resumeGame(mcp); }
    int32_t startGame(Mcp& mcp) override { return tamsel::startGame(mcp); }
    int32_t startSuperPlay(Mcp& mcp) override { return tamsel::startSuperPlay(mcp); }
    void writeStateFile(Mcp& mcp) override { tamsel::writeStateFile(mcp); }
};

} // namespace

McpSteps& standardSteps() {
    static StandardSteps steps;
    return steps;
}

} // namespace zund::tamsel
