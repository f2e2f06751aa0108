// Mcp::run: the context's life from the settings to the console's shutdown.
#include <memory>

#include "mcp/Mcp.h"
#include "mcp/McpPlatform.h"
#include "mcp/StateMachine.h"

namespace zund::tamsel {

// The context is built here from the moved settings and lives on this frame only for the state
// machine's run, so the platform passed in must stay valid until the call returns.
void Mcp::run(Settings movedSettings, McpPlatform& platform) {
    Mcp mcp(std::move(movedSettings));
    StateMachine(mcp, platform).run();
}

void Mcp::run(Settings movedSettings) {
    const std::unique_ptr<platform::PowerSwitch> powerSwitch = platform::makeDevicePowerSwitch();
    const std::unique_ptr<platform::PowerOff> powerOff = platform::makeDevicePowerOff();
    const platform::SerialMarker serialMarker;
    const platform::Clock clock(platform::deviceTimeScale());
    // The devices, marker and clock are locals of this frame and the platform only refers to them,
    // so they outlive the run below; the empty braces leave stateEntered unset.
    McpPlatform platform{standardSteps(), *powerSwitch, *powerOff, serialMarker, clock, {}};
    run(std::move(movedSettings), platform);
}

} // namespace zund::tamsel
