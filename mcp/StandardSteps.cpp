// The console's steps for the title database, the menu start, the command and state files and the game
// launches. Until they are built, each step reports failure, so the machine stops at its halt state.
#include "mcp/Mcp.h"
#include "mcp/McpSteps.h"

namespace zund::tamsel {
namespace {

class StandardSteps final : public McpSteps {
public:
    int32_t buildTitleDatabase(Mcp&) override { return 0; }
    int32_t startMenu(Mcp&) override { return 0; }
    int32_t readCommand(Mcp&) override { return 0; }
    int32_t resumeGame(Mcp&) override { return 0; }
    int32_t startGame(Mcp&) override { return 0; }
    int32_t startSuperPlay(Mcp&) override { return 0; }
    void writeStateFile(Mcp&) override {}
};

} // namespace

McpSteps& standardSteps() {
    static StandardSteps steps;
    return steps;
}

} // namespace zund::tamsel
