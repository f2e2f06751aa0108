#pragma once

#include "engine/app/FrameworkApplication.h"
#include "engine/app/ProjectSettings.h"

#include <lua.hpp>

#include <cstdint>
#include <string>

namespace dwenplayer {

// Time step given to the framework in place of one that is above half a second or not a number.
inline constexpr float kFallbackFrameTime = 0.0166667f;
inline constexpr float kLongestFrameTime = 0.5f;
inline constexpr float kResourceBudgetFraction = 0.7f;

// The menu runtime's application: applies the command line and drives the engine framework.
class DwenPlayer : public dwen::FrameworkApplication {
public:
    using FrameworkApplication::FrameworkApplication;

    zund::Result init() override;
    zund::Result shutdown() override;
    bool update(float dt) override;
    void draw() override;

    // Drops what the loaded application left behind.
    void unloadApplication();

    static float ClampFrameTime(float dt);
    // Start-up's last step: the loaded default scene under the world root, then the package counts as
    // loaded.
    zund::Result instantiateDefaultScene();

    dwen::ProjectSettings projectSettings;
    std::uint8_t packageLoaded = 0;
    std::uint32_t lastLoadResult = 0;
    const char* language = nullptr;
    const char* country = nullptr;
    const char* region = nullptr;
    std::string bootApplicationPath;
};

// PLATFORM_IS_SIMULATED and the DwenPlayer table, whose two functions report this application's last
// load result.
void setApplicationGlobals(lua_State* state, DwenPlayer* application);

} // namespace dwenplayer
