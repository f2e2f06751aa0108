#pragma once
// Everything the state machine reaches outside its context: the steps it calls, the power switch and
// power-off, the serial markers and the clock. Tests build one from fakes.
#include <cstdint>
#include <functional>

#include "mcp/McpSteps.h"
#include "mcp/platform/Clock.h"
#include "mcp/platform/PowerOff.h"
#include "mcp/platform/PowerSwitch.h"
#include "mcp/platform/SerialMarker.h"

namespace zund::tamsel {

class Mcp;

struct McpPlatform {
    McpSteps& steps;
    platform::PowerSwitch& powerSwitch;
    platform::PowerOff& powerOff;
    const platform::SerialMarker& serialMarker;
    const platform::Clock& clock;
    // Called on the machine's thread when a state is entered (mcp.state), before its step runs.
    std::function<void(const Mcp& mcp)> stateEntered;
};

} // namespace zund::tamsel
