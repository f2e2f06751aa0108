/*
 * Creates, drives and tears down the engine's process-wide objects. initFramework makes them in a
 * fixed order (identifiers, text variables, the resource manager and its workers, the async file
 * service, scripts, the world, localization, factory registries and their factories, the sprite
 * batcher, cameras, the clickable world), returning at the first failure. updateFramework runs
 * each frame: it sets the resource budget from the previous frame's timings, steps Lua's
 * collector, pumps resources within that budget, then advances sprites, clicks, scripts and
 * animators. shutdownFramework drops Lua values and scene objects first, empties the resource
 * database, then unregisters factories and destroys the globals.
 */
#include "engine/app/FrameworkApplication.h"

#include "engine/app/files/FileUtils.h"
#include "engine/app/input/GameDevices.h"
#include "engine/app/input/InputDriver.h"
#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/resources/RawResource.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/SoundResource.h"
#include "engine/resources/SpriteResources.h"
#include "engine/resources/TextureResourceFactories.h"
#include "engine/resources/localization/Localization.h"
#include "engine/resources/render/CameraList.h"
#include "engine/resources/text/FontResource.h"
#include "engine/resources/render/SpriteBatcher.h"
#include "engine/app/DataRoots.h"
#include "engine/scene/Factory.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Identifier.h"
#include "engine/scene/LabelComponent.h"
#include "engine/scene/PoolSizes.h"
#include "engine/app/FrameworkConfig.h"
#include "engine/scene/AnimatedSpriteComponent.h"
#include "engine/scene/AnimatorComponent.h"
#include "engine/scene/animation/AnimatablePropertyRegistry.h"
#include "engine/scene/animation/SceneAnimation.h"
#include "engine/scene/CameraComponent.h"
#include "engine/scene/ClickableComponent.h"
#include "engine/scene/ClickableWorld.h"
#include "engine/scene/SoundComponent.h"
#include "engine/scene/SoundListenerComponent.h"
#include "engine/scene/ScriptComponent.h"
#include "engine/scene/VisualComponentFactories.h"
#include "engine/scene/World.h"

#include <SDL.h>
#include <lua.hpp>

#include <algorithm>

namespace dwen {

// Read by pumpResources and written only by updateFramework when resourceBudgetEnabled is 1; while
// it stays 0, each pump does exactly one manager update.
std::uint64_t s_resourceBudget = 0;

namespace {


// Keys unregistered first, in this order, by shutDownRegistry; both component registries use the
// same list, and unregistered keys are skipped.
constexpr int kComponentShutdownKeys[] = {7, 0, 2, 1, 3, 4, 8, 9, 10, 11, 12, 13};
constexpr std::uint32_t kResourceShutdownKinds[] = {10, 4, 1, 2, 5, 8, 7, 6, 9, 11};
constexpr std::uint32_t kMetaDataShutdownKinds[] = {1, 9};

// The pool capacity comes from the PoolSizes table, 512 when it has no entry; a failed factory
// allocation returns out of memory without touching the registry.
zund::Result registerRawResourceFactory() {
    constexpr auto kRaw = static_cast<std::uint32_t>(ResourceKind::RawResource);
    const PoolSize* size = findPoolSize(FactoryGroup::Resource, static_cast<std::int32_t>(kRaw));
    auto* factory = newFactory<ResourceFactory<Resource, RawResource>>(kRaw, zund::GlobalOrDefaultAllocator(),
                                                                       size != nullptr ? size->capacity : 512);
    if (factory == nullptr) {
        return zund::kResultOutOfMemory;
    }
    return g_resourceFactoryRegistry->registerFactory(factory);
}

// The factories that exist so far, metadata and resources first (the table's group order).
zund::Result registerFactories() {
    // The first steps return at once on failure; the later ones run only while everything before
    // succeeded, so the first failure's result is what comes back.
    zund::Result result = registerTextureResourceFactories(zund::GlobalOrDefaultAllocator());
    if (zund::IsFailure(result)) {
        return result;
    }
    result = registerSoundResourceFactories();
    if (zund::IsFailure(result)) {
        return result;
    }
    result = registerRawResourceFactory();
    if (zund::IsSuccess(result)) {
        result = registerSpriteResourceFactories();
    }
    if (zund::IsSuccess(result)) {
        result = registerVisualComponentFactories();
    }
    if (zund::IsSuccess(result)) {
        result = registerCameraComponentFactory();
    }
    if (zund::IsSuccess(result)) {
        result = registerScriptComponentFactory();
    }
    if (zund::IsSuccess(result)) {
        result = registerSoundComponentFactory();
    }
    if (zund::IsSuccess(result)) {
        result = registerSoundListenerComponentFactory();
    }
    if (zund::IsSuccess(result)) {
        result = registerClickableComponentFactory();
    }
    if (zund::IsSuccess(result)) {
        result = registerFontResourceFactory(zund::GlobalOrDefaultAllocator());
    }
    if (zund::IsSuccess(result)) {
        result = registerLabelComponentFactory(zund::GlobalOrDefaultAllocator());
    }
    if (zund::IsSuccess(result)) {
        result = registerComponentDescriptionFactories();
    }
    if (zund::IsSuccess(result)) {
        result = registerSceneFactory();
    }
    if (zund::IsSuccess(result)) {
        result = registerSceneAnimationFactory();
    }
    if (zund::IsSuccess(result)) {
        result = registerAnimatorComponentFactory();
    }
    return result;
}

// One registry's shutdown step: the listed keys that are registered, in the listed order, then every
// factory still registered (in registration order), then the registry itself.
template <class Registry, class Key, std::size_t N>
zund::Result shutDownRegistry(Registry*& registry, const Key (&keys)[N]) {
    // A registry that was never made counts as shut down.
    if (registry == nullptr) {
        return 0;
    }
    for (const Key key : keys) {
        if (registry->find(key) != nullptr) {
            const zund::Result result = registry->unregisterFactory(key);
            if (zund::IsFailure(result)) {
                return result;
            }
        }
    }
    // Takes the front factory each pass; unregisterFactory has to remove it from the list or this
    // loop would not end.
    while (!registry->factories().empty()) {
        const zund::Result result = registry->unregisterFactory(registry->factories().front()->key());
        if (zund::IsFailure(result)) {
            return result;
        }
    }
    // Nulling the global makes a second shutdown return 0 at once; on a failure above, the
    // registry stays, partly emptied.
    zund::DestroyAndFree(registry, zund::GlobalOrDefaultAllocator());
    registry = nullptr;
    return 0;
}

} // namespace

zund::Result FrameworkApplication::initFramework() {
    // Game devices are registered only when an input driver singleton has already been set.
    if (zund::malvisto::InputDriver::GetSingleton() != nullptr) {
        const zund::Result devices = input::registerStandardGameDevices();
        if (zund::IsFailure(devices)) {
            return devices;
        }
    }
    createIdentifierTable();
    createTextVariables();
    if (g_textVariables == nullptr) {
        return zund::kResultOutOfMemory;
    }
    createAnimatablePropertyRegistry();

    createResourceManager();
    if (g_resourceManager == nullptr) {
        return zund::kResultOutOfMemory;
    }
    zund::Result result = g_resourceManager->startLoadingWorkers();
    if (zund::IsFailure(result)) {
        return zund::kResultOutOfMemory;
    }
    result = FileUtils::startAsyncService();
    if (zund::IsFailure(result)) {
        return result;
    }
    createScriptRunner();
    createScriptObjectRegistry();
    if (g_scriptRunner == nullptr || g_scriptObjectRegistry == nullptr) {
        return zund::kResultOutOfMemory;
    }
    // The amount handed to lua_gc's LUA_GCSTEP once per frame in updateFramework.
    g_scriptRunner->garbageCollectionStepSize = 3;

    result = createNodeDescriptionPool();
    if (zund::IsFailure(result)) {
        return result;
    }
    result = createWorld();
    if (zund::IsFailure(result)) {
        return result;
    }
    createLocalization();
    createFactoryRegistries();
    if (g_localization == nullptr || g_resourceFactoryRegistry == nullptr) {
        return zund::kResultOutOfMemory;
    }
    result = registerFactories();
    if (zund::IsFailure(result)) {
        return result;
    }
    // The batcher's programs need the GL context; a framework without a window (tools, tests) has none and
    // keeps only the draw list, and its cameras no batch sets.
    const bool drawing = SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GL_GetCurrentContext() != nullptr;
    if (drawing) {
        result = gfx::createSpriteBatcher(makeDataPath(kDataRootSystem, ""));
    } else {
        result = gfx::createSpriteBatcherObject();
    }
    // The sprite pool is attached whenever the batcher object exists, before its result is
    // checked.
    if (gfx::g_spriteBatcher != nullptr) {
        gfx::g_spriteBatcher->animatedSprites = animatedSpritePool();
    }
    if (zund::IsFailure(result)) {
        return result;
    }
    // Without a GL context no camera list is made; updateFramework and shutdown both tolerate its
    // absence.
    if (drawing) {
        const std::uint32_t* values = kFrameworkConfig.cameraListValues;
        result = gfx::createCameraList(values[0], values[1], values[2], values[3]);
        if (zund::IsFailure(result)) {
            return result;
        }
    }
    findSoundLists();
    createClickableWorld();
    return g_clickableWorld != nullptr ? 0 : zund::kResultOutOfMemory;
}

// Busy time is the frame's span less its wait and less the pump's own time, each subtraction
// clamped at 0. Example: span 16,666,667, wait 10,000,000, pump 2,000,000, period 16,666,667,
// fraction 0.7: busy 4,666,667, left 12,000,000, budget 8,400,000 ns.
std::uint64_t FrameworkApplication::computeResourceBudget(std::uint64_t frameTime, std::uint64_t waitTime,
                                                          std::uint64_t pumpTime, std::uint64_t period,
                                                          float fraction) {
    std::uint64_t busy = frameTime - std::min(frameTime, waitTime);
    busy -= std::min(busy, pumpTime);
    if (busy >= period) {
        return 0;
    }
    return static_cast<std::uint64_t>(static_cast<float>(period - busy) * fraction);
}

void FrameworkApplication::pumpResources() {
    if (g_resourceManager == nullptr) {
        return;
    }
    // Always one update even with a zero budget; the check comes before each further update, so
    // the last one can run past the budget.
    const std::uint64_t start = clock->now();
    g_resourceManager->update();
    while (g_resourceManager->hasWork() && clock->now() - start < s_resourceBudget) {
        g_resourceManager->update();
    }
    // Covers every update, and is fed back as the pump time when the next frame computes its
    // budget.
    g_resourceManager->lastPumpTimeNs = clock->now() - start;
}

bool FrameworkApplication::updateFramework(float dt) {
    lastFrameworkDt = dt;
    // The frame loop sets lastFrameTime and previousFrameTime just before update, and
    // frameWaitTime still holds the previous frame's wait, so this budgets from the previous
    // frame's span, wait and pump time.
    if (resourceBudgetEnabled == 1) {
        const std::uint64_t pumpTime = g_resourceManager != nullptr ? g_resourceManager->lastPumpTimeNs : 0;
        s_resourceBudget = computeResourceBudget(lastFrameTime - previousFrameTime, frameWaitTime, pumpTime,
                                                 framePeriod, resourceBudgetFraction);
    }
    if (g_scriptRunner != nullptr && g_scriptRunner->state != nullptr) {
        lua_gc(g_scriptRunner->state, LUA_GCSTEP, g_scriptRunner->garbageCollectionStepSize);
    }
    pumpResources();
    if (gfx::g_spriteBatcher != nullptr && gfx::g_spriteBatcher->animatedSprites != nullptr) {
        advanceAnimatedSprites(*gfx::g_spriteBatcher->animatedSprites, dt);
    }
    if (g_clickableWorld != nullptr) {
        g_clickableWorld->dispatch();
    }
    if (g_scriptObjectRegistry != nullptr && g_scriptRunner != nullptr && g_scriptRunner->state != nullptr) {
        g_scriptObjectRegistry->runScriptUpdates(dt);
    }
    advanceAnimators(animatorPool(), dt);
    // Runs after scripts and animators, so nodes they mark this frame are destroyed in the same
    // frame.
    destroyMarkedNodes();
    FileUtils::pollCompletions();
    updateSoundListener();
    if (gfx::g_cameraList != nullptr) {
        for (const gfx::CameraEntry& entry : gfx::g_cameraList->entries()) {
            entry.camera->updateViewBounds();
        }
    }
    // Always true: the frame loop only stops through the application's exit flag.
    return true;
}

zund::Result FrameworkApplication::shutdownFramework() {
    // The application's unload closes the state and empties the database; a framework stopped without it
    // does both here, before the pools their objects come from go away.
    exitHandler.release();
    // Both handler values are released before the Lua state closes.
    exitHandlerArgument.release();
    if (g_scriptObjectRegistry != nullptr) {
        g_scriptObjectRegistry->releaseLuaValues();
    }
    if (g_world != nullptr) {
        // The scene tree and the root's script object go before the state they reference closes.
        g_world->root.destroyChildren();
        g_world->root.destroyScriptObject();
    }
    if (g_scriptRunner != nullptr && g_scriptRunner->state != nullptr) {
        g_scriptRunner->closeState();
    }
    // Variable values hold resource references: dropped before the database empties.
    if (g_textVariables != nullptr) {
        g_textVariables->clear();
    }
    if (g_resourceManager != nullptr) {
        g_resourceManager->synchronize();
        g_resourceManager->clear();
    }

    // A failure here returns with the registries and later objects still in place.
    zund::Result result = gfx::destroySpriteBatcher();
    if (zund::IsFailure(result)) {
        return result;
    }
    result = gfx::destroyCameraList();
    if (zund::IsFailure(result)) {
        return result;
    }
    clearSoundLists();
    destroyClickableWorld();
    // Component registries go before resource registries, metadata last.
    result = shutDownRegistry(g_componentFactoryRegistry, kComponentShutdownKeys);
    if (zund::IsFailure(result)) {
        return result;
    }
    result = shutDownRegistry(g_componentDescriptionFactoryRegistry, kComponentShutdownKeys);
    if (zund::IsFailure(result)) {
        return result;
    }
    result = shutDownRegistry(g_resourceFactoryRegistry, kResourceShutdownKinds);
    if (zund::IsFailure(result)) {
        return result;
    }
    result = shutDownRegistry(g_resourceMetaDataFactoryRegistry, kMetaDataShutdownKinds);
    if (zund::IsFailure(result)) {
        return result;
    }

    if (g_localization != nullptr) {
        g_localization->clear();
    }
    destroyLocalization();
    destroyWorld();
    destroyNodeDescriptionPool();
    FileUtils::stopAsyncService();

    destroyScriptObjectRegistry();
    destroyScriptRunner();
    destroyResourceManager();
    destroyAnimatablePropertyRegistry();
    destroyIdentifierTable();
    destroyTextVariables();
    return 0;
}

} // namespace dwen
