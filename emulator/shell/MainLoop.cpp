/*
 * Runs the emulator as a state machine over the atomic run mode held in g_settings, with the
 * display state in g_gamescreen shared by every step. Within one pass, a load falls through into
 * prepare and then into wait: it loads the image and starts inputs, the resume state and rollback,
 * then builds the frame buffer, the geometry, the filters and the display. Frame mode then runs
 * one rollback update, input poll and emulated frame per pass, and hands the picture to the
 * display. Quit mode writes the screenshot and the play time before the exit sequence, and
 * teardown undoes all of it in reverse.
 */
#include "emulator/shell/MainLoop.h"

#include <SDL.h>
#include <cstring>
#include <stb_image_write.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

#include "base/Allocator.h"
#include "base/Framework.h"
#include "base/io/AtomicFile.h"
#include "emulator/apu/AudioOutput.h"
#include "emulator/cpu/System.h"
#include "emulator/shell/Emulator.h"
#include "emulator/shell/EmulatorSettings.h"
#include "emulator/shell/MainLoopHooks.h"
#include "emulator/shell/QuitDeadline.h"
#include "emulator/shell/input/Checkpoints.h"
#include "emulator/shell/input/VelquorianController.h"
#include "emulator/shell/RollbackOptions.h"
#include "emulator/shell/rollback/RollbackSession.h"
#include "emulator/video/ScanlineMesh.h"
#include "emulator/video/SdlDisplay.h"

namespace {

// Exit statuses of the rollback result codes 0-4; anything above 4 gives -1.
constexpr int32_t kExitStatusTable[5] = {0, -1, -1, -3, -4};
constexpr size_t kFrameBufferAlignment = 64;
constexpr uint32_t kFrameBufferLines = 256;

// Maps a rollback result code to an exit status through the table, so code 3 gives -3, codes 1 and
// 2 give -1, and any negative code or one above 4 gives -1.
int32_t exitStatusFor(int32_t code) {
    return code >= 0 && code <= 4 ? kExitStatusTable[code] : -1;
}

// The mode asked for at start-up: what the rollback start begins with.
uint32_t requestedRollbackMode() {
    // Gives idle (0) while no options record has been published yet.
    const RollbackOptions* options = RollbackOptions::s_published.load();
    return options != nullptr ? options->requestedMode.load() : 0;
}

bool isListedTitle(uint16_t title, std::initializer_list<uint16_t> titles) {
    for (uint16_t t : titles)
        if (t == title) return true;
    return false;
}

// Returns 2 for a 512-wide picture and 1 otherwise; if GetScreenSize leaves the width alone, the
// default of 256 gives 1.
int32_t widthFactorOf(Emu& emu) {
    int32_t width = 256, height = 224;
    emu.GetScreenSize(&width, &height);
    return width >= 512 ? 2 : 1;
}

// Gives 0 when there is no KMRDEmuCore instance, for example when a test emulator object stands in
// g_settings.emu.
uint16_t titleOf() {
    return KMRDEmuCore::s_instance != nullptr ? KMRDEmuCore::s_instance->titleNumber : 0;
}

enum class Pass { Continue, Teardown, ExitSequence };

// Any failing step stores its status in exitStatus and returns Teardown, which ends the loop
// without the exit sequence; the order is image, inputs, resume state, then rollback.
Pass loadStep() {
    EmulatorSettings& settings = g_settings;
    Emu& emu = *settings.emu;
    const int32_t status = emu.Load(settings.romImage.data, uint32_t(settings.romFileSize), settings.controller);
    if (status != 0) {
        settings.exitStatus = status;
        return Pass::Teardown;
    }
    AudioOutput::s_output.muted = 1;
    if (const int32_t replay = mainloophooks::startInputs(); replay != 0) {
        settings.exitStatus = replay;
        return Pass::Teardown;
    }
    if (settings.resumePath) {
        const int32_t resumed = mainloophooks::loadStateFile(*settings.resumePath);
        // With playAllInTurn, a state file that fails to load does not end the run, and play
        // continues from the freshly loaded image.
        if (resumed != 0 && !settings.playAllInTurn) {
            settings.exitStatus = resumed;
            return Pass::Teardown;
        }
    }
    // Rollback starts only after any resume state has loaded, so the recorder begins from the
    // resumed machine.
    if (const int32_t code = mainloophooks::startRollback(requestedRollbackMode()); code != 0) {
        settings.exitStatus = exitStatusFor(code);
        return Pass::Teardown;
    }
    if (settings.resumePath) {
        // The resumed machine runs one frame before the display exists, paused or not.
        const uint8_t paused = settings.paused;
        // The paused flag is cleared for this one frame so the rollback and input steps treat it
        // as played, then restored afterwards.
        settings.paused = 0;
        if (const int32_t code = mainloophooks::updateRollback(); code != 0) {
            settings.exitStatus = exitStatusFor(code);
            return Pass::Teardown;
        }
        mainloophooks::pollInput();
        emu.RunFrame();
        mainloophooks::endFrameInputs();
        mainloophooks::rollbackFrameEnd();
        settings.paused = paused;
        AudioOutput::s_output.muted = 1;
    }
    // The load counts as one frame toward the duringFrames limit.
    ++settings.frameCounter;
    // Has no effect if a quit was already requested, because setRunMode ignores every change once
    // in quit mode.
    setRunMode(kRunModePrepare);
    return Pass::Continue;
}

void prepareStep() {
    SdlDisplay& display = g_gamescreen;
    Emu& emu = *g_settings.emu;
    const int32_t factor = widthFactorOf(emu);
    computeGeometry(factor, getVisibleLineCount());
    // The buffer always has 256 lines whatever the visible height, so at factor 2 it takes 512 *
    // 256 * 4 = 524288 bytes.
    display.frameBufferBytes = uint32_t(256 * factor) * kFrameBufferLines * 4;
    display.frameBuffer = static_cast<uint32_t*>(
        zund::GlobalOrDefaultAllocator()->Allocate(display.frameBufferBytes, kFrameBufferAlignment, 0));
    // A failed allocation leaves frameBufferBytes at 0, and frameStep then presents nothing.
    if (display.frameBuffer != nullptr)
        std::memset(display.frameBuffer, 0, display.frameBufferBytes);
    else
        display.frameBufferBytes = 0;
    const uint16_t title = titleOf();
    // The value 100 asks for the title's own mode, so title 4206 resolves to 3 and an unlisted
    // title to 0.
    if (display.flashFilterMode == 100) display.flashFilterMode = titleFlashFilterMode(title);
    mainloophooks::buildFlashFilters(display);
    // Unless low latency was chosen explicitly, it is on only for a title outside the keep-off
    // list whose filter mode is at most 0; for example, title 4496 (mode -1) gets it, while 4255
    // (mode 5, listed) does not.
    if (!display.lowLatencyExplicit) {
        display.lowLatency = false;
        if (!titleKeepsLowLatencyOff(title) && display.flashFilterMode <= 0) display.lowLatency = true;
    }
    display.emu = &emu;
    buildScanlineMesh(display.scanlineParams[0], display.scanlineParams[1], display.scanlineParams[2],
                      display.scanlineParams[3]);
    // Set before the render thread is created so that the thread starts with running already true.
    display.running.store(true);
    // In low latency the graphics start on this thread and frames are presented inline; otherwise
    // a render thread owns the graphics and is fed through semaphores.
    if (display.lowLatency)
        display.InitGraphics();
    else
        display.renderThread = SDL_CreateThread(SdlDisplay::RenderThreadMain, "RendererSdlDisplay", &display);
    setRunMode(kRunModeWait);
}

// Per frame, in order: rollback update, input poll, the emulated frame unless paused, input frame
// end, rollback frame end, then presentation. The frame counter advances only for frames actually
// run.
Pass frameStep() {
    EmulatorSettings& settings = g_settings;
    SdlDisplay& display = g_gamescreen;
    if (const int32_t code = mainloophooks::updateRollback(); code != 0) {
        settings.exitStatus = exitStatusFor(code);
        return Pass::Teardown;
    }
    mainloophooks::pollInput();
    if (!settings.paused) {
        settings.emu->RunFrame();
        ++settings.frameCounter;
    }
    mainloophooks::endFrameInputs();
    mainloophooks::rollbackFrameEnd();
    if (display.lowLatency) {
        if (display.frameBufferBytes != 0) display.PresentFrame();
    } else {
        // Waits until the render thread has finished the previous frame, then requests the next
        // one only when a frame buffer exists.
        SDL_SemWait(display.doneSem);
        if (display.frameBufferBytes != 0) SDL_SemPost(display.requestSem);
    }
    // The recorder's mode now: play time counts again once a player takes a replay over.
    if (rollbackMode() == kRollbackReplay) {
        // While replaying the clock stops; once the mode leaves replay, a fresh start time is
        // taken from the current ticks.
        settings.playTimeRunning = 0;
    } else if (!settings.playTimeRunning) {
        settings.playTimeStart = SDL_GetTicks();
        settings.playTimeRunning = 1;
    }
    return Pass::Continue;
}

// The screenshot and the play-time file are both skipped while a replay plays, so a replay leaves
// neither behind.
void quitSteps() {
    EmulatorSettings& settings = g_settings;
    const bool replaying = rollbackMode() == kRollbackReplay;
    if (settings.screenshotPath && !settings.screenshotPath->empty() && !replaying)
        saveScreenshotPng(*settings.screenshotPath, true);
    if (settings.playTimeRunning) {
        // Whole seconds only: a session of 125400 ms adds 125 and drops the fraction.
        settings.playTimeSeconds += (SDL_GetTicks() - settings.playTimeStart) / 1000u;
        // Written atomically: a cut mid-write keeps the previous play time whole.
        if (settings.saveTimePath && !replaying)
            zund::io::WriteFileAtomically(*settings.saveTimePath, std::to_string(settings.playTimeSeconds));
    }
}

// Audio stops first. The exit transition then runs either inline or through one more handshake
// with the render thread, and a successful exit always ends with status 0.
void exitSequence() {
    SdlDisplay& display = g_gamescreen;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (g_settings.transitionToMenuAtExit) {
        if (display.lowLatency || display.renderThread == nullptr) {
            display.PlayExitTransition();
        } else {
            // The first wait makes sure the render thread is idle before the flag is set; the
            // second waits until the transition has been played.
            SDL_SemWait(display.doneSem);
            display.exitTransitionRequested = true;
            SDL_SemPost(display.requestSem);
            SDL_SemWait(display.doneSem);
        }
    } else {
        // Without a transition, the descriptors that are open are each signalled once; write
        // errors are ignored.
        if (display.startTransitionFd >= 0) (void)eventfd_write(display.startTransitionFd, 1);
        if (display.finishTransitionFd >= 0) (void)eventfd_write(display.finishTransitionFd, 1);
    }
    g_settings.exitStatus = 0;
}

} // namespace

// Does nothing when the mode is unchanged or quit is already set. Leaving frame mode mutes audio
// and entering it unmutes, so frame to wait mutes and wait to frame unmutes.
void setRunMode(int32_t mode) {
    EmulatorSettings& settings = g_settings;
    const int32_t current = settings.runMode.load();
    if (mode == current || current == kRunModeQuit) return;
    if (current == kRunModeFrame && settings.emu != nullptr) settings.emu->SetAudioMuted(1);
    settings.runMode.store(mode);
    if (mode == kRunModeFrame && settings.emu != nullptr) settings.emu->SetAudioMuted(0);
}

// The deadline is armed first so that the checkpoint and quit save also run under it, and sync
// flushes their files before quit mode is set.
void requestQuit() {
    armQuitDeadline();
    checkpointOnQuit(g_velquorianController);
    mainloophooks::saveOnQuit();
    sync();
    setRunMode(kRunModeQuit);
}

// Gives 224 when there is no emulator object or when GetScreenSize leaves the height unchanged.
int32_t getVisibleLineCount() {
    int32_t width = 256, height = 224;
    if (g_settings.emu != nullptr) g_settings.emu->GetScreenSize(&width, &height);
    return height;
}

void saveScreenshotPng(const std::string& name, bool fullPath) {
    Emu* emu = g_settings.emu;
    if (emu == nullptr) return;
    int32_t width = 256, height = 224;
    emu->GetScreenSize(&width, &height);
    // The buffer is sized for the full 256 lines so GetFrame has room, but only the first height
    // rows are encoded.
    std::vector<uint32_t> pixels(size_t(width) * kFrameBufferLines, 0);
    emu->GetFrame(pixels.data());
    uint8_t* bytes = reinterpret_cast<uint8_t*>(pixels.data());
    // Sets the fourth byte of each visible pixel to 255 so the PNG is opaque.
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) bytes[i * 4 + 3] = 0xFF;
    const std::string path = fullPath ? name : name + ".png";
    (void)stbi_write_png(path.c_str(), width, height, 4, bytes, width * 4);
}

int32_t titleFlashFilterMode(uint16_t title) {
    if (isListedTitle(title, {4139, 4255, 4256, 4272, 4274, 4316, 4317, 4668, 4677})) return 5;
    if (isListedTitle(title, {4206, 4207})) return 3;
    if (isListedTitle(title, {4496, 4667, 4669, 4674, 4675})) return -1;
    return 0;
}

bool titleKeepsLowLatencyOff(uint16_t title) {
    return isListedTitle(title, {4252, 4253, 4255, 4256, 4668, 4677});
}

// The viewport is d by h and centred on the screen; d does not depend on the width factor. With v
// = 224 and filter at most 2, h = 672; pixelPerfect gives d = 672 * 256 / 224 = 768, and otherwise
// d = 672 * 256 * 256 / (224 * 224) = 877.
void computeGeometry(int32_t widthFactor, int32_t visibleLines) {
    SdlDisplay& display = g_gamescreen;
    const int32_t a = widthFactor, w = 256 * a, v = visibleLines;
    const int32_t h = display.filter <= 2 ? 3 * v : display.screenHeight;
    const int32_t d = display.pixelPerfect ? (h * w) / (v * a) : (h * 256 * w) / (a * v * v);
    const int32_t source[4] = {0, 0, w, v};
    const int32_t view[4] = {(display.screenWidth - d) / 2, (display.screenHeight - h) / 2, d, h};
    std::memcpy(display.sourceRect, source, sizeof source);
    std::memcpy(display.viewport, view, sizeof view);
}

// Each pass handles exactly one mode. Teardown returns at once, while a quit, or a frameCounter
// above a nonzero duringFrames, runs the exit sequence first; with a limit of 60, the loop ends
// when the counter reaches 61.
void runMainLoop() {
    EmulatorSettings& settings = g_settings;
    if (settings.emu == nullptr) settings.emu = &g_kmrdEmu;
    for (;;) {
        // Opening the audio is retried on each pass while an earlier open had failed and a system
        // exists.
        if (AudioOutput::s_openFailed && KMRDEmuCore::s_system != nullptr) AudioOutput::open(KMRDEmuCore::s_system->audio);
        Pass pass = Pass::Continue;
        switch (settings.runMode.load()) {
        case kRunModeLoad:
            pass = loadStep();
            if (pass != Pass::Continue) break;
            [[fallthrough]];
        case kRunModePrepare:
            prepareStep();
            [[fallthrough]];
        case kRunModeWait:
            SDL_Delay(10);
            // Wait mode checks every 10 ms whether the display has finished starting its graphics.
            if (g_gamescreen.graphicsReady.load()) setRunMode(kRunModeFrame);
            break;
        case kRunModeFrame:
            pass = frameStep();
            break;
        case kRunModeQuit:
            quitSteps();
            pass = Pass::ExitSequence;
            break;
        // Any other mode value is left as it is and the loop simply passes again.
        default:
            break;
        }
        if (pass == Pass::Teardown) return;
        if (pass == Pass::ExitSequence || (settings.duringFrames != 0 && settings.frameCounter > uint32_t(settings.duringFrames))) {
            exitSequence();
            return;
        }
    }
}

// Each step checks for what was never built, so this runs after a failed start-up too. Quit events
// close first, before SDL_Quit, and the render thread is woken with no frame buffer and running
// false, then joined before the window and buffers go away.
void teardownEmulator() {
    EmulatorSettings& settings = g_settings;
    SdlDisplay& display = g_gamescreen;
    closeQuitRequests();
    if (display.lowLatency) {
        display.ShutdownGraphics();
    } else if (display.renderThread != nullptr) {
        display.running.store(false);
        display.frameBufferBytes = 0;
        SDL_SemPost(display.requestSem);
        SDL_WaitThread(display.renderThread, nullptr);
        display.renderThread = nullptr;
    }
    display.destroyWindowAndSemaphores();
    mainloophooks::destroyFlashFilters(display);
    if (display.frameBuffer != nullptr) zund::GlobalOrDefaultAllocator()->Free(display.frameBuffer);
    display.frameBuffer = nullptr;
    display.frameBufferBytes = 0;
    if (settings.emu != nullptr) settings.emu->Unload();
    mainloophooks::releaseRollback();
    releaseRomImage(settings.romImage);
    zund::FrameworkStop();
    SDL_Quit();
}
