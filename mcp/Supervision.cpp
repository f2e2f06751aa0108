// The two supervision states: the menu runs (14) and a game runs (21). Both watch the child's
// transition descriptors and end, the SDL events, the power switch and the idle deadlines.
#include <SDL.h>
#include <sys/eventfd.h>

#include "mcp/StateMachine.h"
#include "mcp/display/Display.h"

namespace zund::tamsel {
namespace {

// The time the old child has to signal finish during a hand-over, passed through the platform
// clock's scaling.
constexpr auto kFinishWait = std::chrono::seconds(20);
constexpr auto kOldChildExitWait = std::chrono::seconds(10);
constexpr auto kCrashExitWait = std::chrono::seconds(2);
// Used unscaled. In single-child mode, this wait both collects the child's end and paces each loop
// at about 16 ms.
constexpr auto kSingleChildWait = std::chrono::milliseconds(16);
// Nanoseconds: the idle deadlines are reloaded only after more than 1 s without a counted event.
constexpr int64_t kDelayReloadPeriod = 1'000'000'000;
// Delays are in seconds. A delay of 600 puts a deadline at now + 600'000'000'000 ns.
constexpr int64_t kNanosecondsPerSecondOfDeadline = 1'000'000'000;

bool isControllerEvent(Uint32 type) {
    // Relies on SDL's controller event types forming one range, which includes device added and
    // removed.
    return type >= SDL_CONTROLLERAXISMOTION && type <= SDL_CONTROLLERDEVICEREMAPPED;
}

// Motion on the right stick is dropped before any other handling, so it neither counts as activity
// nor ends super play.
bool isRightStickMotion(const SDL_Event& event) {
    return event.type == SDL_CONTROLLERAXISMOTION &&
           (event.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTX || event.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTY);
}

// Controllers come and go in every loop that reads events.
bool isKeyEvent(const SDL_Event& event) {
    return event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
}

} // namespace

void followControllers(const SDL_Event& event) {
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        // The opened handle is not kept; removal finds it again through its instance id.
        SDL_GameControllerOpen(event.cdevice.which);
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        SDL_GameControllerClose(SDL_GameControllerFromInstanceID(event.cdevice.which));
    }
}

// The old child must count its finish descriptor within the scaled 20 s. Only then may the new
// child show itself, and the old child gets 10 s to exit before its group is killed. On failure,
// both groups are killed in the given order and the error image is set to the unknown error.
bool StateMachine::handOver(process::Child& oldChild, process::Child& newChild, Order killOrder) {
    const auto finishWait = std::chrono::duration_cast<std::chrono::microseconds>(scaled(kFinishWait));
    if (process::waitEventFd(oldChild.events.finish, finishWait) != process::EventWait::Counted) {
        mcp_.errorImage = mcp_.settings.errorUnknown;
        if (killOrder == Order::GameFirst) {
            mcp_.gameChild.killGroup();
            mcp_.menuChild.killGroup();
        } else {
            mcp_.menuChild.killGroup();
            mcp_.gameChild.killGroup();
        }
        return false;
    }
    // One count on the new child's wait descriptor lets it show itself.
    eventfd_write(newChild.events.wait, 1);
    if (!oldChild.waitFor(scaled(kOldChildExitWait)).exited) oldChild.killGroup();
    return true;
}

void StateMachine::userActivity() {
    const int64_t time = now();
    // Both deadlines move forward from now. With autoShutdownDelay 600 and dimmingDelay 60,
    // shutdown comes 10 minutes and dimming 1 minute after the last activity.
    mcp_.autoShutdownDeadline = time + mcp_.autoShutdownDelay * kNanosecondsPerSecondOfDeadline;
    mcp_.dimmingDeadline = time + mcp_.dimmingDelay * kNanosecondsPerSecondOfDeadline;
    if (mcp_.dimmed) {
        setDimmed(Dimming::off);
        mcp_.dimmed = false;
    }
}

void StateMachine::checkDimming() {
    // A delay below 1 disables dimming. The dimmed flag makes it dim only once until activity
    // lifts it.
    if (mcp_.dimmingDelay >= 1 && mcp_.dimmingDeadline < now() && !mcp_.dimmed) {
        mcp_.dimmed = true;
        setDimmed(Dimming::on);
    }
}

bool StateMachine::autoShutdownDue() {
    if (mcp_.autoShutdownDelay >= 1 && mcp_.autoShutdownDeadline < now()) {
        // The flag makes shutdown() move the volatile save data to its backup.
        mcp_.autoShutdownTriggered = true;
        return true;
    }
    return false;
}

StateMachine::EventOutcome StateMachine::menuEvent(const SDL_Event& event, int64_t& lastTick) {
    followControllers(event);
    if (isRightStickMotion(event)) return EventOutcome::None;
    // Every event that gets this far moves lastTick, which postpones the delay reload. Only key
    // and controller events also push the idle deadlines forward.
    lastTick = now();
    if (isKeyEvent(event) || isControllerEvent(event.type)) userActivity();
    if (event.type == SDL_QUIT || (event.type == SDL_KEYUP && event.key.keysym.sym == SDLK_POWER))
        return EventOutcome::Shutdown;
    return EventOutcome::None;
}

// Result 1 leads to ReadCommand (15), 5 leads to MenuShutdown (16), and 0 leads to MenuDied (6).
int32_t StateMachine::superviseMenu() {
    const bool singleChild = mcp_.settings.singleChild;
    process::Child& menu = mcp_.menuChild;
    platform_.serialMarker.write("TAMSEL game menu started\n");
    // A hand-over from the game happens only when a game child exists. Single-child mode has no
    // hand-over at all.
    if (!singleChild && mcp_.gameChild.pid != -1 && !handOver(mcp_.gameChild, menu, Order::GameFirst))
        return 0;
    int64_t lastTick = now();

    for (;;) {
        process::Status status;
        if (singleChild) {
            status = menu.waitFor(kSingleChildWait);
        } else {
            switch (menu.pollTransition()) {
            case process::Transition::Requested:
                return 1;
            case process::Transition::Ended:
            case process::Transition::Error:
                mcp_.errorImage = mcp_.settings.errorUnknown;
                menu.waitOrKill(scaled(kCrashExitWait));
                return 0;
            case process::Transition::Running:
                break;
            }
        }

        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (menuEvent(event, lastTick) == EventOutcome::Shutdown) return 5;
        }
        // A power switch that is off ends the menu the same way a power key release does.
        if (!platform_.powerSwitch.isOn()) return 5;

        // Because each event moves lastTick, the reload waits for a quiet second. For example,
        // events every half second keep the delays from being reloaded.
        if (now() - lastTick > kDelayReloadPeriod) {
            mcp_.reloadAutoShutdownDelay();
            mcp_.reloadDimmingDelay();
            lastTick = now();
        }
        checkDimming();
        // An automatic shutdown leads to MenuShutdown (16).
        if (autoShutdownDue()) return 5;

        if (singleChild) {
            if (status.exited) {
                if (status.exitCode == 0) return 1;
                mcp_.errorImage = mcp_.settings.errorUnknown;
                return 0;
            }
            // A menu ended by a signal is a crash too; waiting on would only spin on its collected status.
            if (status.signaled) {
                mcp_.errorImage = mcp_.settings.errorUnknown;
                return 0;
            }
        }
    }
}

StateMachine::EventOutcome StateMachine::gameEvent(const SDL_Event& event) {
    followControllers(event);
    if (isRightStickMotion(event)) return EventOutcome::None;
    // The power key is checked before activity, so pressing it never ends super play. Only its
    // release shuts down.
    if (isKeyEvent(event) && event.key.keysym.sym == SDLK_POWER)
        return event.type == SDL_KEYUP ? EventOutcome::Shutdown : EventOutcome::None;
    if (isKeyEvent(event) || isControllerEvent(event.type)) {
        userActivity();
        // During super play, any key or controller input stops the game, and stopGame later
        // reports 1 as the return code for the reset.
        if (mcp_.superPlayRunning) {
            mcp_.superPlayInterrupted = true;
            return EventOutcome::StopGame;
        }
    }
    // Volume up stops a normal game; result 6 leads to GameReset (22).
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_VOLUMEUP) return EventOutcome::StopGame;
    if (event.type == SDL_QUIT) return EventOutcome::Shutdown;
    return EventOutcome::None;
}

int32_t StateMachine::superviseGame() {
    const bool singleChild = mcp_.settings.singleChild;
    process::Child& game = mcp_.gameChild;
    // In two-child mode, the menu always hands over to the game.
    if (!singleChild && !handOver(mcp_.menuChild, game, Order::MenuFirst)) return 0;
    // The dimming delay is reloaded at game start. A delay of 0 turns dimming off, so an active
    // dim is lifted at once.
    mcp_.reloadDimmingDelay();
    if (mcp_.dimmingDelay == 0 && mcp_.dimmed) {
        setDimmed(Dimming::off);
        mcp_.dimmed = false;
    }

    for (;;) {
        process::Status status;
        if (singleChild) {
            status = game.waitFor(kSingleChildWait);
        } else {
            switch (game.pollTransition()) {
            case process::Transition::Requested:
                mcp_.returnCode = 0;
                // Result 7 leads to StartMenu (13) with a return code of 0.
                return 7;
            case process::Transition::Ended:
                // The return code comes from the game's collected end status, for example -139 for
                // SIGSEGV.
                mcp_.returnCode = returnCodeFor(game.wait());
                mcp_.errorImage = mcp_.settings.errorUnknown;
                game.waitOrKill(scaled(kCrashExitWait));
                return 0;
            case process::Transition::Error:
                mcp_.errorImage = mcp_.settings.errorUnknown;
                game.waitOrKill(scaled(kCrashExitWait));
                return 0;
            case process::Transition::Running:
                break;
            }
        }

        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            switch (gameEvent(event)) {
            case EventOutcome::Shutdown:
                return 5;
            case EventOutcome::StopGame:
                return 6;
            case EventOutcome::None:
                break;
            }
        }
        if (!platform_.powerSwitch.isOn()) return 5;
        // Here the auto shutdown is checked before dimming, so a due shutdown ends the state
        // without dimming first. Result 5 leads to GameShutdown (23).
        if (autoShutdownDue()) return 5;
        checkDimming();

        // The stop state judges the end; a game ended by a signal goes there too instead of spinning here.
        if (singleChild && (status.exited || status.signaled)) return 6;
    }
}

} // namespace zund::tamsel
