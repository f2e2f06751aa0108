#pragma once

#include "engine/app/Application.h"

namespace dwen {

// Ties init, shutdown and update to the engine framework.
class FrameworkApplication : public Application {
public:
    using Application::Application;

    zund::Result init() override { return initFramework(); }
    zund::Result shutdown() override { return shutdownFramework(); }
    bool update(float dt) override {
        updateFramework(dt);
        return true;
    }

    // The engine framework joins these three; until then there is nothing to start, stop or step.
    zund::Result initFramework() { return zund::kResultSuccess; }
    zund::Result shutdownFramework() { return zund::kResultSuccess; }
    void updateFramework(float dt) { lastFrameworkDt = dt; }

    std::int32_t resourceBudgetEnabled = 0;
    float resourceBudgetFraction = 1.0f;
    // The time step the framework was last given.
    float lastFrameworkDt = 0.0f;
};

} // namespace dwen
