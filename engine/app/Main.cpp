/*
 * Program entry. It checks the arguments and the options it reads itself, takes the
 * single-instance lock, starts the base framework, data roots and screen sizes, allocates the
 * DwenPlayer, starts its services in order, then runs the frame loop. Whatever start-up reached,
 * the same exit sequence tears everything down, each step skipping what was never made. Status 2
 * means a command-line problem; otherwise the application's exit code, raised to 1 when start-up
 * failed with code 0.
 */
#include "engine/app/Main.h"

#include "base/Allocator.h"
#include "base/Framework.h"
#include "base/Log.h"
#include "engine/app/ApplicationEvents.h"
#include "engine/app/DataRoots.h"
#include "engine/app/DisplayWindows.h"
#include "engine/app/DwenPlayer.h"
#include "engine/app/FrameLoop.h"
#include "engine/app/InstanceLock.h"
#include "engine/app/Options.h"
#include "engine/app/ScreenSizes.h"
#include "engine/app/Utf8Check.h"
#include "engine/app/input/InputCaptureUnit.h"
#include "engine/app/input/InputDeviceSDLTouchView.h"
#include "engine/app/input/InputDriver.h"
#include "engine/app/save/SaveSystem.h"
#include "engine/app/sound/SoundManager.h"
#include "engine/app/SoundDevice.h"
#include "platform/audio/AlsaBackend.h"
#include "engine/resources/render/SamplerState.h"
#include "engine/resources/render/TextureReleaseQueue.h"

#include <SDL.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace dwenplayer {

namespace {

constexpr const char* kSystemDataRoot = "/usr/share/dwen-libs/sysdata/";
constexpr const char* kBootAppRoot = "./bootapp";
constexpr const char* kProfileRoot = "/var/lib/tamsel/profiles/0//lobbane/";
constexpr const char* kSaveSuffix = "/save/";
// The same mask starts these SDL subsystems and quits them at exit.
constexpr std::uint32_t kSdlSubsystems = SDL_INIT_EVENTS | SDL_INIT_AUDIO;
// Screen sizes beyond this are no screen of this console.
constexpr unsigned long kLargestScreenSide = 16384;

// One screen size, 1280 by 720, registered at start and cleared at exit.
const dwen::gfx::ScreenSizeEntry kScreenSizes[] = {{0, 1280, 720}};

// Reset at each Main; option parsing writes screen 0's width and height into it.
dwen::ApplicationConfig s_config;
dwen::gfx::TextureReleaseQueue s_textureReleaseQueue;
zund::malvisto::InputDriver* s_inputDriver = nullptr;
zund::malvisto::InputCaptureUnit* s_inputCaptureUnit = nullptr;

// Placement-constructs T in a block from the global allocator; null when allocation fails. Its
// users free it with DestroyAndFree on that allocator.
template <class T> T* CreateService() {
    void* block = zund::Allocator::Allocate(zund::GlobalOrDefaultAllocator(), sizeof(T), alignof(T), 0);
    return block != nullptr ? new (block) T() : nullptr;
}

// A screen side from --custom-width or --custom-height: a whole decimal number from 1 to 16384.
bool ReadScreenSide(const char* text, std::int32_t& side) {
    // The digit check rejects empty text, leading spaces and signs, all of which strtoul would
    // otherwise accept, "-1" included.
    if (text == nullptr || text[0] < '0' || text[0] > '9') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    // errno catches values past unsigned long and *end trailing text. Example: "720" gives 720;
    // "720px", "0" and "16385" are refused.
    if (errno != 0 || *end != '\0' || value == 0 || value > kLargestScreenSide) {
        return false;
    }
    side = static_cast<std::int32_t>(value);
    return true;
}

void ReportBadValue(const char* option, const char* why) {
    std::string message = std::string(option) + " " + why;
    ReportCommandLineError(message.c_str());
}

// Checks the options start-up reads itself, before anything is started: 0 to go on, else the status.
int ReadStartupOptions(std::string& prefix, std::int32_t& width, std::int32_t& height) {
    // Left empty without --userdata.
    prefix.clear();
    if (HasOption(kOptionUserdata)) {
        const char* value = GetOptionValue(kOptionUserdata);
        if (zund::IsFailure(dwen::makeUserDataPrefix(value != nullptr ? value : "", prefix))) {
            ReportBadValue("--userdata", "is too long: the path and \"/\" must fit in 255 characters");
            return 2;
        }
        // The full save path must fit the data path capacity less one byte for the terminator.
        const std::string saveRoot = dwen::collapseDoubleSlashes(prefix + kProfileRoot + kSaveSuffix);
        if (saveRoot.size() > dwen::kDataPathCapacity - 1) {
            ReportBadValue("--userdata", "is too long: the save folder below it must fit in 255 characters");
            return 2;
        }
    }
    // Width and height are written only when their options are given.
    if (HasOption(kOptionCustomWidth) && !ReadScreenSide(GetOptionValue(kOptionCustomWidth), width)) {
        ReportBadValue("--custom-width", "needs a width from 1 to 16384 pixels");
        return 2;
    }
    if (HasOption(kOptionCustomHeight) && !ReadScreenSide(GetOptionValue(kOptionCustomHeight), height)) {
        ReportBadValue("--custom-height", "needs a height from 1 to 16384 pixels");
        return 2;
    }
    return 0;
}

void StartEngine(const std::string& prefix) {
    // Set before anything allocates through the global allocator.
    zund::g_globalAllocator = zund::g_defaultAllocator;
    dwen::setUserDataPrefix(prefix);
    dwen::setDataRootSlot(dwen::kDataRootSystem, dwen::registerDataRoot(kSystemDataRoot));
    dwen::setDataRootSlot(dwen::kDataRootBootApp, dwen::registerDataRoot(kBootAppRoot));
    dwen::setDataRootSlot(dwen::kDataRootProfile, dwen::registerDataRoot(kProfileRoot));
    s_config.featureFlags |= dwen::kFeatureSound | dwen::kFeatureSaveSystem;
    const std::string saveRoot = dwen::makeDataPath(dwen::kDataRootProfile, kSaveSuffix);
    // Copies at most sizeof - 1 bytes, leaving the last byte as the config reset left it.
    std::strncpy(s_config.saveRoot, saveRoot.c_str(), sizeof s_config.saveRoot - 1);
}

// The sound engine on ALSA's default device.
zund::Result StartSound() {
    // Stored before init, so StopSound also cleans up a manager whose init failed.
    dwen::s_soundManager = CreateService<dwen::SoundManager>();
    if (dwen::s_soundManager == nullptr) {
        return zund::kResultOutOfMemory;
    }
    auto backend = std::make_unique<platform::audio::AlsaBackend>(kSoundDevice);
    if (dwen::s_soundManager->init(std::move(backend), kSoundSampleRate, kSoundBufferFrames) !=
        platform::audio::kKitOk) {
        return zund::kResultGenericFailure;
    }
    return zund::kResultSuccess;
}

void StopSound() {
    if (dwen::s_soundManager == nullptr) {
        return;
    }
    dwen::s_soundManager->stopAll();
    dwen::s_soundManager->closeNativeDevice();
    zund::DestroyAndFree(dwen::s_soundManager, zund::GlobalOrDefaultAllocator());
    dwen::s_soundManager = nullptr;
}

zund::Result StartSaveSystem() {
    dwen::s_saveSystem = CreateService<dwen::SaveSystem>();
    if (dwen::s_saveSystem == nullptr) {
        return zund::kResultOutOfMemory;
    }
    return dwen::s_saveSystem->start(s_config.saveRoot);
}

// Performs what is still pending, delivers it and releases the slots.
void StopSaveSystem() {
    if (dwen::s_saveSystem == nullptr) {
        return;
    }
    dwen::s_saveSystem->stop();
    zund::DestroyAndFree(dwen::s_saveSystem, zund::GlobalOrDefaultAllocator());
    dwen::s_saveSystem = nullptr;
}

// Start-up steps after the application exists: the name of the step that failed, or null.
const char* StartServices(DwenPlayer& application, zund::Result& result) {
    // Each step sets result and returns its name on failure; what was made stays for Main's exit
    // sequence.
    if ((s_config.featureFlags & dwen::kFeatureSound) != 0) {
        result = StartSound();
        if (zund::IsFailure(result)) {
            return "initialising the sound engine";
        }
    }
    constexpr std::uint32_t kReleaseQueueCapacity = dwen::gfx::TextureReleaseQueue::kDefaultCapacity;
    result = s_textureReleaseQueue.create(zund::g_globalAllocator, kReleaseQueueCapacity);
    if (zund::IsFailure(result)) {
        return "creating the texture release queue";
    }
    // Published only after the queue was created.
    dwen::gfx::s_textureReleaseQueue = &s_textureReleaseQueue;
    if ((s_config.featureFlags & dwen::kFeatureSaveSystem) != 0) {
        result = StartSaveSystem();
        if (zund::IsFailure(result)) {
            return "starting the save system";
        }
    }
    // Both are created before the check, so one may exist when the other failed; Main's exit
    // sequence destroys both.
    s_inputDriver = CreateService<zund::malvisto::InputDriver>();
    s_inputCaptureUnit = CreateService<zund::malvisto::InputCaptureUnit>();
    if (s_inputDriver == nullptr || s_inputCaptureUnit == nullptr) {
        result = zund::kResultOutOfMemory;
        return "creating the input driver";
    }
    // Set before the frame loop, which finds the driver through GetSingleton each frame.
    zund::malvisto::InputDriver::SetSingleton(s_inputDriver);
    if (SDL_InitSubSystem(kSdlSubsystems) != 0) {
        result = zund::kResultGenericFailure;
        return "SDL_InitSubSystem";
    }
    application.renderer.allocator = zund::g_globalAllocator;
    application.renderer.eventListeners = &application.eventListeners;
    application.renderer.verticalSync = 1;
    dwen::gfx::createSamplerStates();
    result = dwen::CreateDisplayWindows(application.renderer, s_config.screenCount, s_config.screens);
    if (zund::IsFailure(result)) {
        return "CreateDisplayWindows";
    }
    result = application.renderer.initDefaultProgram(application.shaderDirectory.c_str(),
                                                     application.programCacheDirectory.c_str());
    if (zund::IsFailure(result)) {
        return "initDefaultProgram";
    }
    // Each run fills the rectangle: the window, and so its id, is new.
    const dwen::gfx::Screen& mainScreen = *application.renderer.screens.at(s_config.mainScreenIndex);
    zund::malvisto::g_touchViewRect = {mainScreen.x,     mainScreen.y,     mainScreen.width,
                                       mainScreen.height, mainScreen.scale, mainScreen.windowId};
    result = s_inputDriver->Initialize(&application.eventListeners);
    if (zund::IsFailure(result)) {
        return "InputDriver::Initialize";
    }
    // Quit and window events reach OnSdlEvent with the application; Main erases that listener at
    // exit.
    application.eventListeners.insert(SDL_QUIT, OnSdlEvent, &application);
    application.eventListeners.insert(SDL_WINDOWEVENT, OnSdlEvent, &application);
    // Both times start here, so the first frame's dt includes the time init takes.
    const std::uint64_t now = application.clock->now();
    application.previousFrameTime = now;
    application.lastFrameTime = now;
    result = application.init();
    if (zund::IsFailure(result)) {
        return "init";
    }
    return nullptr;
}

} // namespace

int Main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "");
    CheckArgumentsUtf8(argv, argc);
    // A return of 0 means the command line was refused: status 2.
    if (ParseCommandLine(argv, argc) == 0) {
        return 2;
    }
    s_config = dwen::ApplicationConfig{};
    std::string prefix;
    const int refused = ReadStartupOptions(prefix, s_config.screens[0].width, s_config.screens[0].height);
    if (refused != 0) {
        return refused;
    }

    // Taken after the options are checked, so a bad command line exits with 2 before the lock; a
    // held lock ends the process with 1 inside.
    AcquireInstanceLock();
    zund::FrameworkStart(zund::kFrameworkTimeBase | zund::kFrameworkThreadStorage);
    StartEngine(prefix);
    dwen::gfx::registerScreenSizes(kScreenSizes, 1);

    void* block = zund::Allocator::Allocate(zund::g_globalAllocator, sizeof(DwenPlayer), alignof(DwenPlayer), 0);
    auto* application = block != nullptr ? new (block) DwenPlayer(&s_config) : nullptr;
    dwen::s_currentApplication = application;
    if (s_config.allocator != nullptr) {
        zund::g_globalAllocator = s_config.allocator;
    }
    dwen::s_featureFlags = s_config.featureFlags;

    // Holds when the application could not be allocated; otherwise StartServices replaces both
    // values.
    const char* failedStep = "allocating the application";
    zund::Result startResult = zund::kResultOutOfMemory;
    if (application != nullptr) {
        failedStep = StartServices(*application, startResult);
        if (failedStep == nullptr) {
            RunFrameLoop(*application);
        }
    }
    if (failedStep != nullptr) {
        zund::Log("DwenPlayer: start-up failed at %s: %08x\n", failedStep, startResult);
    }

    // Exit sequence; every step tolerates what was never made.
    std::int32_t exitCode = 0;
    // Runs even after a failed start-up.
    if (application != nullptr) {
        application->shutdown();
        application->eventListeners.eraseListener(OnSdlEvent, application);
        application->renderer.shutdown();
    }
    if (s_inputDriver != nullptr) {
        s_inputDriver->Shutdown();
    }
    zund::DestroyAndFree(s_inputCaptureUnit, zund::GlobalOrDefaultAllocator());
    zund::DestroyAndFree(s_inputDriver, zund::GlobalOrDefaultAllocator());
    s_inputCaptureUnit = nullptr;
    s_inputDriver = nullptr;
    StopSaveSystem();
    s_textureReleaseQueue.destroy();
    dwen::gfx::s_textureReleaseQueue = nullptr;
    StopSound();
    SDL_QuitSubSystem(kSdlSubsystems);
    dwen::s_featureFlags = 0;
    dwen::s_currentApplication = nullptr;
    if (application != nullptr) {
        // Read before the application is destroyed.
        exitCode = application->exitCode;
        zund::DestroyAndFree(application, zund::g_globalAllocator);
    }
    dwen::releaseDataRoots();
    dwen::gfx::registerScreenSizes(nullptr, 0);
    zund::g_globalAllocator = nullptr;
    zund::FrameworkStop();
    zund::Log("DwenPlayer: Main exited\n");
    std::fflush(stdout);
    // A failed start-up never returns 0.
    if (failedStep != nullptr && exitCode == 0) {
        exitCode = 1;
    }
    return exitCode;
}

} // namespace dwenplayer
