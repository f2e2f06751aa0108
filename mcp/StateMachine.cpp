/*
 * Runs the program as a table-driven loop: each step returns a result, and nextState looks up the
 * (state, result) pair in kTransitions to pick the next state. run() stores the state and result
 * in the shared Mcp, calls the platform's stateEntered hook, and dispatches through runStep. Some
 * steps go to McpPlatform::steps, while the rest are member functions here or in the supervision
 * and stop files. For most states, result 0 leads to the error screen (5), the menu-died state (6)
 * or the game-died state (7). The shutdown step returns 1, which leads to state 1, where run()
 * ends.
 */
#include "mcp/StateMachine.h"

#include <SDL.h>
#include <cstdio>

#include "mcp/display/Display.h"
#include "mcp/platform/SaveDataMove.h"

namespace zund::tamsel {
namespace {

// Stored and searched column by column, as the machine was laid out.
constexpr std::array<Transition, 51> kTransitions{{
    {0, 1, 2},    {3, 1, 1},   {4, 1, 1},   {5, 1, 3},   {6, 1, 13},  {6, 5, 3},   {7, 1, 13},   {2, 0, 4},
    {2, 1, 8},    {8, 0, 5},   {8, 2, 13},  {8, 3, 9},   {9, 0, 5},   {9, 2, 13},  {9, 3, 10},   {10, 0, 5},
    {10, 3, 11},  {10, 4, 13}, {11, 0, 5},  {11, 1, 12}, {12, 0, 5},  {12, 1, 3},  {13, 0, 5},   {13, 1, 14},
    {14, 0, 6},   {14, 1, 15}, {14, 5, 16}, {15, 0, 6},  {15, 8, 18}, {15, 9, 19}, {15, 10, 20}, {15, 11, 17},
    {15, 12, 11}, {16, 0, 5},  {16, 1, 3},  {17, 0, 5},  {17, 1, 3},  {18, 0, 7},  {18, 1, 21},  {19, 0, 7},
    {19, 1, 21},  {20, 0, 7},  {20, 1, 21}, {21, 0, 7},  {21, 5, 23}, {21, 7, 13}, {21, 6, 22},  {22, 0, 7},
    {22, 1, 13},  {23, 0, 5},  {23, 1, 3},
}};

constexpr auto kHaltSleep = std::chrono::seconds(5);

} // namespace

std::span<const Transition> transitionTable() {
    // The span views the static array directly, so it stays valid for the whole program.
    return kTransitions;
}

// Linear search in table order, and the first match wins. For example, startup choice (8) with
// result 3 finds {8, 3, 9} and goes to the boot key check. Any pair that is not in the table,
// including the default result 0 of runStep, falls to ErrorScreen.
int32_t nextState(int32_t state, int32_t result) {
    for (const Transition& transition : kTransitions) {
        if (transition.state == state && transition.result == result) return transition.next;
    }
    return ErrorScreen;
}

StateMachine::StateMachine(Mcp& mcp, McpPlatform& platform) : mcp_(mcp), platform_(platform) {}

std::chrono::nanoseconds StateMachine::scaled(std::chrono::seconds wait) const {
    return platform_.clock.scaled(wait);
}

int64_t StateMachine::now() const {
    return platform_.clock.nowNanoseconds();
}

void StateMachine::run() {
    for (;;) {
        // The pair (0, 1) is the only entry that leads to BuildTitleDatabase (2).
        mcp_.state = nextState(mcp_.state, mcp_.result);
        std::printf("tamsel-mcp: state %d\n", int(mcp_.state));
        std::fflush(stdout);
        // The hook runs before the exit test, so it also sees state 1.
        if (platform_.stateEntered) platform_.stateEntered(mcp_);
        // Stops on Exit and on any state outside 2 to 23, so runStep only ever gets a state that
        // has a step.
        if (mcp_.state == Exit || mcp_.state < Exit || mcp_.state > GameShutdown) return;
        mcp_.result = runStep(mcp_.state);
    }
}

int32_t StateMachine::runStep(int32_t state) {
    McpSteps& steps = platform_.steps;
    switch (state) {
    case BuildTitleDatabase:
        return steps.buildTitleDatabase(mcp_);
    case Shutdown:
        return shutdown();
    case Halt:
        return halt();
    case ErrorScreen:
        return errorScreen();
    case MenuDied:
        return menuDied();
    case GameDied:
        return gameDied();
    case StartupChoice:
        return startupChoice();
    case BootKeyCheck:
        return bootKeyCheck();
    case TestMenuCombo:
        return testMenuCombo();
    case StartTestMenu:
        return startTestMenu();
    case WaitTestMenu:
        return waitTestMenu();
    case StartMenu:
        return steps.startMenu(mcp_);
    case SuperviseMenu:
        return superviseMenu();
    case ReadCommand:
        return steps.readCommand(mcp_);
    case MenuShutdown:
        return stopMenu();
    case FactoryReset:
        return factoryReset();
    case ResumeGame:
    case StartGame: {
        const int32_t started = state == ResumeGame ? steps.resumeGame(mcp_) : steps.startGame(mcp_);
        // Clears the super-play flags only on a successful start, so that a normal game is never
        // treated as super play. Result 1 leads to SuperviseGame (21).
        if (started == 1) {
            mcp_.superPlayRunning = false;
            mcp_.superPlayInterrupted = false;
        }
        return started;
    }
    case StartSuperPlay:
        return startSuperPlay();
    case SuperviseGame:
        return superviseGame();
    case GameReset:
    case GameShutdown:
        return stopGame(state);
    default:
        return 0;
    }
}

void StateMachine::showErrorImage() {
    const Settings& settings = mcp_.settings;
    setDisplayResolution(settings.framebufferPath, settings.splashResolution);
    showSplashImage(mcp_.errorImage, settings.framebufferPath);
}

int32_t StateMachine::halt() {
    // displayReady is set only after prepareDisplay succeeds. A failed database build (2, result
    // 0, then 4) can therefore reach this state without a usable display.
    if (mcp_.displayReady) showErrorImage();
    // Never returns, so the table entry {4, 1, 1} is never used.
    for (;;)
        platform_.clock.sleepFor(kHaltSleep);
}

SDL_Event StateMachine::nextScreenEvent() {
    SDL_Event event;
    // SDL_WaitEvent returns 0 on error; the loop sleeps and asks again instead of returning an
    // empty event.
    while (SDL_WaitEvent(&event) == 0)
        platform_.clock.sleepFor(std::chrono::milliseconds(100));
    followControllers(event);
    return event;
}

int32_t StateMachine::errorScreen() {
    showErrorImage();
    for (;;) {
        const SDL_Event event = nextScreenEvent();
        switch (event.type) {
        case SDL_QUIT:
            // Result 1 leads to Shutdown (3) through {5, 1, 3}.
            return 1;
        case SDL_KEYUP:
            if (event.key.keysym.sym == SDLK_POWER) return 1;
            break;
        default:
            break;
        }
    }
}

int32_t StateMachine::gameDied() {
    // Result 1 leads to StartMenu (13) whatever the game's end was.
    mcp_.gameChild.waitOrKill(scaled(std::chrono::seconds(2)));
    return 1;
}

int32_t StateMachine::startupChoice() {
    // Result 3 goes to the boot key check (9), and result 2 goes straight to StartMenu (13).
    if (mcp_.settings.debugMode || mcp_.title_id.empty()) return 3;
    return 2;
}

int32_t StateMachine::startTestMenu() {
    const Settings& settings = mcp_.settings;
    // Set first, so that a failed spawn (result 0) shows the startup-failed image on the error
    // screen.
    mcp_.errorImage = settings.errorStartupFailed;
    setDisplayResolution(settings.framebufferPath, settings.menuResolution);
    process::TransitionEvents none;
    auto child =
        process::spawn(settings.testMenuExec, settings.testMenuPath,
                       settings.quietChildren ? process::ChildOutput::Quiet : process::ChildOutput::Inherited,
                       none, process::ChildSignalMask::Restored);
    if (!child) return 0;
    mcp_.menuChild = std::move(child.value());
    return 1;
}

int32_t StateMachine::waitTestMenu() {
    platform_.serialMarker.write("TAMSEL test menu started\n");
    // Blocks without a time-out until the test menu ends. An exit code of 0 leads to Shutdown
    // through {12, 1, 3}.
    const process::Status status = mcp_.menuChild.wait();
    if (status.exited && status.exitCode == 0) return 1;
    mcp_.errorImage = mcp_.settings.errorUnknown;
    return 0;
}

bool StateMachine::runHelperProgram(const std::string& exec, const std::string& path) {
    process::TransitionEvents none;
    auto child = process::spawn(exec, path,
                                mcp_.settings.quietChildren ? process::ChildOutput::Quiet
                                                            : process::ChildOutput::Inherited,
                                none, process::ChildSignalMask::Restored);
    if (!child) return false;
    // The child's exit status is not examined; only a failed spawn counts as failure.
    child->wait();
    return true;
}

int32_t StateMachine::factoryReset() {
    // Set before the run, so that a failed spawn shows this image. Result 1 leads to Shutdown (3).
    mcp_.errorImage = mcp_.settings.errorUnknown;
    return runHelperProgram(mcp_.settings.factoryResetExec, mcp_.settings.factoryResetPath) ? 1 : 0;
}

int32_t StateMachine::startSuperPlay() {
    if (platform_.steps.startSuperPlay(mcp_) != 1) return 0;
    mcp_.superPlayRunning = true;
    mcp_.superPlayInterrupted = false;
    return 1;
}

int32_t StateMachine::shutdown() {
    const Settings& settings = mcp_.settings;
    setDisplayResolution(settings.framebufferPath, settings.splashResolution);
    showSplashImage(settings.splashShutdown, settings.framebufferPath);
    // SDL is shut down after the splash image is drawn and before the display watch thread is
    // stopped.
    SDL_Quit();
    stopDisplayWatchThread();
    // Cleared before writeStateFile, so that the state file records the stop.
    mcp_.systemRunning = false;
    platform_.steps.writeStateFile(mcp_);
    // Only an automatic shutdown moves the volatile save data to its backup; bringUpDevices moves
    // it back at the next start.
    if (mcp_.autoShutdownTriggered)
        platform::moveSaveData(settings.saveGameVolatilePath, settings.saveGameVolatileBackupPath);
    // Called last, after the state file and the save data are settled. Result 1 leads to Exit (1).
    platform_.powerOff.powerOff();
    return 1;
}

} // namespace zund::tamsel
