/*
 * Runs the player application. init runs the framework's init and reads the command-line options
 * into fields and project settings. It boots the package, starts the project, and then updates
 * resources and pumps SDL events until the default scene's load is no longer pending, before
 * placing the scene under the world root. update clamps the frame time, and draw renders the
 * cameras first to the screen target and then to the first screen. unloadApplication tears down in
 * a fixed order: world nodes, unattached components, the Lua state, sounds, text variables,
 * resources, localization, the texture queue and the package values. shutdown runs it before the
 * framework's own shutdown.
 */
#include "engine/app/DwenPlayer.h"

#include "engine/app/DataRoots.h"
#include "engine/app/Options.h"
#include "engine/app/PackageStart.h"
#include "engine/app/files/FileUtils.h"
#include "engine/app/EventListenerMap.h"
#include "engine/lua/LuaArguments.h"
#include "engine/lua/LuaValue.h"
#include "engine/lua/ScriptObjectRegistry.h"
#include "engine/lua/ScriptRunner.h"
#include "engine/scene/TextVariables.h"
#include "engine/resources/ResourceEntry.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/localization/Localization.h"
#include "engine/scene/FactoryRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ClickableWorld.h"
#include "engine/scene/WorldNode.h"
#include "engine/scene/World.h"
#include "engine/app/input/GameDevices.h"
#include "engine/app/input/InputDeviceSDLKeyboard.h"
#include "engine/app/sound/SoundManager.h"
#include "engine/app/ScreenSizes.h"
#include "engine/resources/render/CameraList.h"
#include "engine/resources/render/SpriteBatcher.h"
#include "engine/resources/render/TextureReleaseQueue.h"

#include <lua.hpp>

#include <cmath>

namespace dwenplayer {

namespace {

// lastLoadResult is compared unsigned: any value at or above this makes hasLoadError report true.
constexpr std::uint32_t kLoadErrorThreshold = 0x40000000;

// Upvalue 1 is the light userdata pushed by setApplicationGlobals. Lua does not own the pointer,
// so the application must outlive the state.
DwenPlayer* applicationOf(lua_State* state) {
    return static_cast<DwenPlayer*>(lua_touserdata(state, lua_upvalueindex(1)));
}

int lua_DwenPlayer_hasLoadError(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 0);
    lua_pushboolean(state, applicationOf(state)->lastLoadResult >= kLoadErrorThreshold);
    return 1;
}

int lua_DwenPlayer_getLastLoadResult(lua_State* state) {
    dwen::lua::checkArgumentCount(state, 0);
    // The unsigned 32-bit result goes to Lua as a number.
    lua_pushnumber(state, applicationOf(state)->lastLoadResult);
    return 1;
}

} // namespace

void setApplicationGlobals(lua_State* state, DwenPlayer* application) {
    lua_pushboolean(state, 1);
    lua_setglobal(state, "PLATFORM_IS_SIMULATED");
    // The table is presized for its two named fields.
    lua_createtable(state, 0, 2);
    lua_pushlightuserdata(state, application);
    // Each closure gets its own upvalue copy of the application pointer.
    lua_pushcclosure(state, lua_DwenPlayer_hasLoadError, 1);
    lua_setfield(state, -2, "hasLoadError");
    lua_pushlightuserdata(state, application);
    lua_pushcclosure(state, lua_DwenPlayer_getLastLoadResult, 1);
    lua_setfield(state, -2, "getLastLoadResult");
    lua_setglobal(state, "DwenPlayer");
}

namespace {

// True while the default scene's group still has a load pending.
bool defaultSceneLoading(const dwen::ProjectSettings& settings) {
    const dwen::Resource* scene = settings.defaultSceneRequest.get();
    // A request whose resource entry now carries another id counts as not loading, so init stops
    // waiting and lets instantiateDefaultScene judge the resource.
    if (scene == nullptr || scene->entry() == nullptr || scene->entry()->id != settings.defaultSceneRequest.id()) {
        return false;
    }
    const dwen::ResourceGroup* group = scene->entry()->group;
    if (group == nullptr) {
        return scene->entry()->pendingOp == dwen::ResourcePendingOp::Load;
    }
    // Inside a group, any member still pending Load keeps the wait going, even when the scene
    // itself is done.
    for (const dwen::ResourceEntry* entry : group->entries) {
        if (entry->pendingOp == dwen::ResourcePendingOp::Load) {
            return true;
        }
    }
    return scene->entry()->pendingOp == dwen::ResourcePendingOp::Load;
}

} // namespace

zund::Result DwenPlayer::init() {
    const zund::Result framework = initFramework();
    if (zund::IsFailure(framework)) {
        return framework;
    }
    // The pointer's clicks go to the first screen.
    if (dwen::g_clickableWorld != nullptr && !renderer.screens.empty()) {
        dwen::g_clickableWorld->screen = renderer.screens.front();
        dwen::g_clickableWorld->screenId = 0;
    }

    if (HasOption(kOptionBootapp)) {
        const char* path = GetOptionValue(kOptionBootapp);
        // --bootapp without a value leaves the path empty, which falls back to the boot-app data
        // root below.
        bootApplicationPath = path != nullptr ? path : "";
    }
    if (HasOption(kOptionLanguage)) {
        // The option values point into argv and are kept as they are; each is the value of the
        // last occurrence of its option.
        language = GetOptionValue(kOptionLanguage);
    }
    if (HasOption(kOptionCountry)) {
        country = GetOptionValue(kOptionCountry);
    }
    if (HasOption(kOptionRegion)) {
        region = GetOptionValue(kOptionRegion);
    }
    if (HasOption(kOptionMute) && dwen::s_soundManager != nullptr) {
        dwen::s_soundManager->setMute(true);
    }
    // The list is cleared first, so running init again does not duplicate scripts.
    projectSettings.commandLineScripts.clear();
    for (std::uint32_t i = 0; i < s_parsedOptions.count; ++i) {
        const ArgsParser::ParsedOption& option = s_parsedOptions.entries[i];
        // Positional arguments and every other option are skipped, and the scripts keep their
        // command-line order.
        if (option.isOption == 0 || (option.optionId != kOptionScript && option.optionId != kOptionScriptFile)) {
            continue;
        }
        dwen::CommandLineScript script;
        script.isFile = option.optionId == kOptionScriptFile;
        (script.isFile ? script.path : script.code) = option.value != nullptr ? option.value : "";
        projectSettings.commandLineScripts.push_back(script);
    }

    resourceBudgetEnabled = 1;
    resourceBudgetFraction = kResourceBudgetFraction;
    framePeriod = dwen::kDefaultFramePeriod;

    projectSettings.platformCode = -1;
    dwen::Locale locale;
    if (language != nullptr) {
        locale.language = language;
    }
    if (country != nullptr) {
        locale.country = country;
    }
    if (region != nullptr) {
        // Only the region is parsed; language and country are copied as they are.
        locale.region = dwen::parseRegionCode(region);
    }
    projectSettings.locale = locale;

    projectSettings.packageRoot =
        bootApplicationPath.empty() ? dwen::makeDataPath(dwen::kDataRootBootApp, "") : bootApplicationPath;
    // The resources root is always the package root with "/resources" appended.
    projectSettings.resourcesRoot = projectSettings.packageRoot + "/resources";

    zund::Result result = dwen::bootApplication(projectSettings);
    if (zund::IsFailure(result)) {
        return result;
    }
    // dataPath points into resourcesRoot's buffer and stays valid only while that string is
    // unchanged.
    dataPath = projectSettings.resourcesRoot.c_str();
    // The globals are set after the boot and before startProject runs.
    setApplicationGlobals(dwen::g_scriptRunner->state, this);
    result = dwen::startProject(projectSettings);
    if (zund::IsFailure(result)) {
        return result;
    }
    // Each pass checks the exit flag first, so an exit requested during loading unloads and
    // returns success without any scene.
    for (;;) {
        if (exitFlag != 0) {
            unloadApplication();
            return zund::kResultSuccess;
        }
        if (!defaultSceneLoading(projectSettings)) {
            break;
        }
        result = dwen::g_resourceManager->update();
        if (zund::IsSuccess(result)) {
            // No script runs in this loop: loads waiting for groups that nothing completes would wait for
            // ever.
            result = dwen::g_resourceManager->failStalledLoads();
        }
        if (zund::IsFailure(result)) {
            return result;
        }
        // Events are handled on every pass while the wait goes on.
        dwen::PumpSdlEvents(eventListeners);
    }
    return instantiateDefaultScene();
}

zund::Result DwenPlayer::instantiateDefaultScene() {
    dwen::Resource* resource = projectSettings.defaultSceneRequest.get();
    const dwen::ResourceEntry* entry = resource != nullptr ? resource->entry() : nullptr;
    // This returns kResultNoEntry when no resource is bound or the resource is not a scene.
    if (entry == nullptr || entry->kind != dwen::ResourceKind::Scene) {
        return dwen::kResultNoEntry;
    }
    // Both Loaded and Ready are accepted.
    if (entry->state != dwen::ResourceState::Loaded && entry->state != dwen::ResourceState::Ready) {
        return dwen::kResultNotLoaded;
    }
    dwen::WorldNode* root = nullptr;
    zund::Result result = static_cast<dwen::Scene*>(resource)->instantiate(&root);
    if (zund::IsFailure(result)) {
        return result;
    }
    // A null root is still success, and the package is marked loaded without anything added.
    if (root != nullptr) {
        result = dwen::g_world->root.addChild(root);
        if (zund::IsFailure(result)) {
            // On failure the world did not take the tree, so it is destroyed here.
            dwen::destroyWorldNodeTree(root);
            return result;
        }
    }
    packageLoaded = 1;
    return zund::kResultSuccess;
}

void DwenPlayer::unloadApplication() {
    if (packageLoaded != 0 && dwen::g_world != nullptr) {
        // Pending file completions are polled before the world's nodes are destroyed.
        dwen::FileUtils::pollCompletions();
        dwen::g_world->root.destroyChildren();
        packageLoaded = 0;
    }
    exitHandler.release();
    exitHandlerArgument.release();
    exitCallback = nullptr;
    exitCallbackArgument = nullptr;
    // Unbinding drops the scene request, so a later defaultSceneLoading check returns false.
    projectSettings.defaultSceneRequest.bind(nullptr);

    // Components no node holds (made by scripts and never attached) go with their pools' live lists. The
    // nodes go first: a component of a node must not be destroyed behind the node's back.
    if (dwen::g_componentFactoryRegistry != nullptr) {
        if (dwen::g_world != nullptr) {
            dwen::g_world->root.destroyChildren();
        }
        for (auto* factory : dwen::g_componentFactoryRegistry->factories()) {
            // The first factory that fails ends the teardown here, which skips every step below,
            // including closing the Lua state.
            if (zund::IsFailure(factory->destroyAllObjects())) {
                return;
            }
        }
    }

    dwen::ScriptRunner* runner = dwen::g_scriptRunner;
    if (runner != nullptr && runner->state != nullptr) {
        // Two full collections in a row: userdata finalized during the first cycle are freed by
        // the second.
        lua_gc(runner->state, LUA_GCCOLLECT, 0);
        lua_gc(runner->state, LUA_GCCOLLECT, 0);
        if (dwen::g_world != nullptr) {
            dwen::g_world->root.destroyChildren();
            // Nodes that scripts created during the collections go here too, then the root's own
            // script object, all before the state is closed.
            dwen::g_world->root.destroyScriptObject();
        }
        if (dwen::g_scriptObjectRegistry != nullptr) {
            dwen::g_scriptObjectRegistry->releaseLuaValues();
        }
        // The state is closed only after the registry has let go of its Lua values.
        runner->closeState();
        runner->directories.clear();
        runner->scriptRoot.clear();
        runner->lastError.clear();
    }
    // The sound components that owned the instance records are gone with the application.
    if (dwen::s_soundManager != nullptr) {
        dwen::s_soundManager->stopAll();
    }
    if (dwen::g_textVariables != nullptr) {
        dwen::g_textVariables->clear();
    }
    if (dwen::g_resourceManager != nullptr) {
        // Resources are synchronized before they are cleared.
        dwen::g_resourceManager->synchronize();
        dwen::g_resourceManager->clear();
    }
    if (dwen::g_localization != nullptr) {
        dwen::g_localization->clear();
    }
    if (dwen::gfx::s_textureReleaseQueue != nullptr) {
        // Textures queued by the clears above are released now rather than on the next draw.
        dwen::gfx::s_textureReleaseQueue->flush();
    }
    projectSettings.resetPackageValues();
}

zund::Result DwenPlayer::shutdown() {
    unloadApplication();
    const zund::Result framework = shutdownFramework();
    // A framework failure is passed through; the unload step reports no result.
    return zund::IsFailure(framework) ? framework : zund::kResultSuccess;
}

float DwenPlayer::ClampFrameTime(float dt) {
    // Examples: 0.7 gives 0.0166667, 0.5 is kept, and NaN gives 0.0166667. A negative dt passes
    // through unchanged.
    return (dt > kLongestFrameTime || std::isnan(dt)) ? kFallbackFrameTime : dt;
}

bool DwenPlayer::update(float dt) {
    // Releasing S toggles pixel doubling (a developer key).
    if (dwen::input::getStateDelta(zund::malvisto::KEYBOARD_DEVICE, zund::malvisto::KEYBOARD_KEY_S) < 0.0f) {
        renderer.togglePixelDoubling();
    }
    updateFramework(ClampFrameTime(dt));
    return true;
}

void DwenPlayer::draw() {
    dwen::gfx::CameraList* cameras = dwen::gfx::g_cameraList;
    if (cameras != nullptr && dwen::gfx::g_spriteBatcher != nullptr) {
        // The batcher is built from the cameras before any of them are drawn.
        dwen::gfx::g_spriteBatcher->build(*cameras);
        renderer.drawCameras(*cameras, dwen::gfx::SCREEN_RENDER_TARGET);
    }
    if (!renderer.screens.empty()) {
        // Only the first screen is drawn, into the default framebuffer, with the viewport and
        // scissor set to its full size.
        const dwen::gfx::Screen& screen = *renderer.screens.front();
        renderer.currentScreen = 0;
        renderer.currentRenderTarget = nullptr;
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(renderer.defaultFramebuffer));
        renderer.setViewport(0, 0, screen.width, screen.height);
        renderer.setScissor(0, 0, screen.width, screen.height);
        if (cameras != nullptr) {
            renderer.drawCameras(*cameras, dwen::gfx::SCREEN_ID_0);
        }
    }
    renderer.currentScreen = -1;
    if (cameras != nullptr) {
        // The camera buffers are flipped once per frame, after both drawing passes.
        cameras->flipBuffers();
    }
    if (dwen::gfx::s_textureReleaseQueue != nullptr) {
        dwen::gfx::s_textureReleaseQueue->flush();
    }
}

} // namespace dwenplayer
