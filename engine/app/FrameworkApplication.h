#pragma once

#include "engine/app/Application.h"
#include "engine/lua/LuaValue.h"

#include <cstdint>

namespace dwen {

// The time the resource pump may use per frame (ns); 0 until an update computes it.
extern std::uint64_t s_resourceBudget;

// Ties init, shutdown and update to the engine framework: the process-wide objects scenes, resources and
// scripts share.
class FrameworkApplication : public Application {
public:
    using Application::Application;

    zund::Result init() override { return initFramework(); }
    zund::Result shutdown() override { return shutdownFramework(); }
    bool update(float dt) override { return updateFramework(dt); }

    // Makes the framework objects in their fixed order; the first failure is returned and what was made
    // stays for shutdownFramework.
    zund::Result initFramework();
    // Tears down in the fixed order; skips what is absent. Safe when nothing was made.
    zund::Result shutdownFramework();
    // One frame of engine work; returns true.
    bool updateFramework(float dt);

    // 70 % (the fraction) of what the previous frame left of its period after its own work and waiting;
    // the resource pump's own time does not count as work. 0 when the frame overran its period.
    static std::uint64_t computeResourceBudget(std::uint64_t frameTime, std::uint64_t waitTime,
                                               std::uint64_t pumpTime, std::uint64_t period, float fraction);
    // One pump step, then more while the manager has work and the budget is not spent; keeps the time.
    void pumpResources();

    // Stores the script's exit handler and its argument and makes callExitHandler the exit callback.
    void setExitHandler(const LuaValue& handler, const LuaValue& argument);
    // Both values nil and no exit callback: the next quit request ends the program.
    void resetExitHandler();
    // The exit callback (argument: the application). Calls the handler with its argument in protected
    // mode; a nil handler, or one that raises, lets the quit go on with exit code 0.
    static void callExitHandler(void* application);

    std::int32_t resourceBudgetEnabled = 0;
    float resourceBudgetFraction = 1.0f;
    LuaValue exitHandler;
    LuaValue exitHandlerArgument;
    // The time step the framework was last given.
    float lastFrameworkDt = 0.0f;
};

} // namespace dwen
