#pragma once
// The state machine of tamsel-mcp: a table of (state, result, next state) triples and one step per state.
#include <array>
#include <chrono>
#include <cstdint>
#include <span>

#include "mcp/ChildProcess.h"
#include "mcp/Mcp.h"
#include "mcp/McpPlatform.h"

struct _SDL_GameController;
union SDL_Event;

namespace zund::tamsel {

enum McpState : int32_t {
    Exit = 1,
    BuildTitleDatabase = 2,
    Shutdown = 3,
    Halt = 4,
    ErrorScreen = 5,
    MenuDied = 6,
    GameDied = 7,
    StartupChoice = 8,
    BootKeyCheck = 9,
    TestMenuCombo = 10,
    StartTestMenu = 11,
    WaitTestMenu = 12,
    StartMenu = 13,
    SuperviseMenu = 14,
    ReadCommand = 15,
    MenuShutdown = 16,
    FactoryReset = 17,
    ResumeGame = 18,
    StartGame = 19,
    StartSuperPlay = 20,
    SuperviseGame = 21,
    GameReset = 22,
    GameShutdown = 23,
};

struct Transition {
    int32_t state;
    int32_t result;
    int32_t next;
};

// The 51 triples, in the order they are searched.
std::span<const Transition> transitionTable();

// The next state for a step's result: the first matching triple, or the error screen for any other pair.
int32_t nextState(int32_t state, int32_t result);

// TITLE_RETURN_CODE for a game's end: the exit status as a signed 8-bit number, -(128 + signal) for
// signals 2, 3, 4, 6, 8, 9, 11 and 15, -255 for any other end.
int32_t returnCodeFor(const process::Status& status);

// A game controller for the first pad ("Morvane Tamselcon - controller1"), looked for up to 250 ms; null
// when there is none.
_SDL_GameController* openFirstPad();

// Opens a game controller as it is plugged in and closes it as it is removed; other events pass.
void followControllers(const SDL_Event& event);

class StateMachine {
public:
    StateMachine(Mcp& mcp, McpPlatform& platform);

    // Dispatches until state 1 (or a state without a step) is reached.
    void run();
    // Runs the step of one state and returns its result.
    int32_t runStep(int32_t state);

private:
    enum class Order { MenuFirst, GameFirst };
    enum class EventOutcome { None, Shutdown, StopGame };

    std::chrono::nanoseconds scaled(std::chrono::seconds wait) const;
    int64_t now() const;

    int32_t halt();
    int32_t errorScreen();
    int32_t menuDied();
    int32_t gameDied();
    int32_t startupChoice();
    int32_t bootKeyCheck();
    int32_t testMenuCombo();
    int32_t startTestMenu();
    int32_t waitTestMenu();
    int32_t superviseMenu();
    int32_t stopMenu();
    int32_t factoryReset();
    int32_t startSuperPlay();
    int32_t superviseGame();
    int32_t stopGame(int32_t state);
    int32_t shutdown();

    // The hand-over wait of the supervision states; false when it failed and both children were killed.
    bool handOver(process::Child& oldChild, process::Child& newChild, Order killOrder);
    void userActivity();
    void checkDimming();
    bool autoShutdownDue();
    void showErrorImage();
    // The next event of the error and menu-died screens, controllers followed. Without an event system
    // it polls every 100 ms, so that only the power cut ends those screens.
    SDL_Event nextScreenEvent();
    EventOutcome menuEvent(const SDL_Event& event, int64_t& lastTick);
    EventOutcome gameEvent(const SDL_Event& event);
    // Starts a helper program of its own (menu reset, factory reset) and waits for it; false when it
    // could not be started.
    bool runHelperProgram(const std::string& exec, const std::string& path);

    Mcp& mcp_;
    McpPlatform& platform_;
};

} // namespace zund::tamsel
