// One frame of pointer dispatch with 500 started clickables and a press edge (goal: at most 20 us). The
// press lands where only the lowest clickable is hit, so the search walks the whole list.
#include "engine/app/EventListenerMap.h"
#include "engine/app/Screen.h"
#include "engine/app/ScreenSizes.h"
#include "engine/app/input/DeviceReference.h"
#include "engine/app/input/InputDeviceSDLTouchView.h"
#include "engine/app/input/InputDriver.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/ClickableComponent.h"
#include "engine/scene/ClickableWorld.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/Identifier.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldNode.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "bench/Goal.h"

#include <cstdlib>
#include <random>

namespace {

using namespace dwen;

// Builds the input driver, the world and the clickable world, adds one camera and 500 clickables,
// then times repeated press dispatches. Teardown runs in the reverse order of creation.
void BM_ClickDispatchPressEdge(benchmark::State& state) {
    // The 0 flag lets a caller's SDL_VIDEODRIVER win, and it must be set before SDL_InitSubSystem
    // reads it.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The global allocator is set before any engine object below allocates through it.
    zund::g_globalAllocator = zund::g_defaultAllocator;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    EventListenerMap listeners;
    zund::malvisto::InputDriver driver;
    const zund::Result started = driver.Initialize(&listeners);
    if (zund::IsFailure(started)) {
        state.SkipWithError("input driver");
        return;
    }
    // Cleared again near the end, before driver.Shutdown, so the driver is never the registered
    // singleton once it is shut down.
    zund::malvisto::InputDriver::SetSingleton(&driver);
    // These creation calls are undone by the destroy calls after the loop, in reverse order.
    createIdentifierTable();
    createFactoryRegistries();
    registerCameraComponentFactory();
    registerClickableComponentFactory();
    createWorld();
    createClickableWorld();
    // Screen id 0 is used three times and must match: this size entry, the clickable world's
    // screenId and the camera's target screen.
    static constexpr gfx::ScreenSizeEntry kScreens[1] = {{0, 1280, 720}};
    gfx::registerScreenSizes(kScreens, 1);
    gfx::Screen screen{0, 0, 1280, 720, 1.0f, 0};
    g_clickableWorld->screen = &screen;
    g_clickableWorld->screenId = 0;

    Vector<CameraComponent*> cameras;
    auto* camera = static_cast<CameraComponent*>(createComponent(COMPONENT_TYPE_CAMERA));
    camera->setTargetScreen(0);
    WorldNode* cameraNode = WorldNode::createOrNull();
    cameraNode->addComponent(camera);
    g_world->root.addChild(cameraNode);
    cameras.push_back(camera);

    // A fixed seed gives the same layers and positions on every run, so repetitions are
    // comparable.
    std::mt19937 random(11);
    for (int i = 0; i < 500; ++i) {
        auto* clickable = static_cast<ClickableComponent*>(createComponent(COMPONENT_TYPE_CLICKABLE));
        clickable->setBoxShape(40.0f, 40.0f);
        // Clickable 0 gets layer -1, below the 0 to 99 range the others draw from.
        clickable->setLayer(i == 0 ? -1 : static_cast<std::int32_t>(random() % 100));
        WorldNode* node = WorldNode::createOrNull();
        // The first one sits at the origin, the others well away from it.
        const float x = i == 0 ? 0.0f : 100.0f + static_cast<float>(random() % 500);
        node->setLocalPosition(x, static_cast<float>(random() % 300));
        node->addComponent(clickable);
        g_world->root.addChild(node);
    }
    // The touch slot is resolved once, outside the timed loop.
    const std::int32_t slot = zund::malvisto::TOUCH_VIEW_DEVICE.Resolve(driver);
    benchgoal::atMost(state, "us", 20);
    for (auto _ : state) {
        // The previous touch value is set to 0 and the current one to 1 each time, so every
        // dispatch sees a fresh press edge rather than a held touch.
        driver.SetPreviousValue(slot, zund::malvisto::TOUCH_VIEW_TOUCHED, 0.0f);
        driver.SetValue(slot, zund::malvisto::TOUCH_VIEW_TOUCHED, 1.0f);
        driver.SetValue(slot, zund::malvisto::TOUCH_VIEW_TOUCH_X, 640.0f);
        driver.SetValue(slot, zund::malvisto::TOUCH_VIEW_TOUCH_Y, 360.0f);
        g_clickableWorld->dispatch(&cameras);
        benchmark::DoNotOptimize(g_clickableWorld->pressed);
        // Clearing pressed means the next iteration starts with no clickable already pressed.
        g_clickableWorld->pressed = nullptr;
    }
    // Checked after the loop: if the clickable world holds no clickables, the timing measured an
    // empty search and is reported as an error.
    if (g_clickableWorld->clickables().empty()) {
        state.SkipWithError("no clickables");
    }
    g_world->root.destroyChildren();
    destroyClickableWorld();
    destroyWorld();
    destroyFactoryRegistries();
    destroyIdentifierTable();
    zund::malvisto::InputDriver::SetSingleton(nullptr);
    driver.Shutdown();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}
BENCHMARK(BM_ClickDispatchPressEdge)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
