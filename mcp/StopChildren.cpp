// Stopping children: the menu for a shutdown, the game for a reset or a shutdown, and the menu-died
// path with its menu-reset program. Also the value the menu gets as TITLE_RETURN_CODE.
#include <SDL.h>
#include <csignal>

#include "base/GameStop.h"
#include "mcp/StateMachine.h"
#include "mcp/display/Display.h"

namespace zund::tamsel {
namespace {

bool isCrashSignal(int32_t signal) {
    switch (signal) {
    case SIGINT:
    case SIGQUIT:
    case SIGILL:
    case SIGABRT:
    case SIGFPE:
    case SIGKILL:
    case SIGSEGV:
    case SIGTERM:
        return true;
    default:
        return false;
    }
}

// An end by SIGTERM is the stop that was asked for: it counts as exit status 0.
process::Status asStopped(process::Status status) {
    if (status.signaled && status.termSignal == SIGTERM) {
        status.signaled = false;
        status.termSignal = 0;
        status.exited = true;
        status.exitCode = 0;
    }
    return status;
}

} // namespace

int32_t returnCodeFor(const process::Status& status) {
    if (status.exited) return status.exitCode;
    if (status.signaled && isCrashSignal(status.termSignal)) return -(128 + status.termSignal);
    return -255;
}

int32_t StateMachine::menuDied() {
    mcp_.gameChild.waitOrKill(scaled(kChildStopWait));
    mcp_.menuChild.waitOrKill(scaled(kChildStopWait));
    if (!mcp_.checkSettings()) return 1;
    showErrorImage();
    runHelperProgram(mcp_.settings.menuResetExec, mcp_.settings.menuResetPath);

    for (;;) {
        const SDL_Event event = nextScreenEvent();
        switch (event.type) {
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_VOLUMEUP) return 1;
            break;
        case SDL_KEYUP:
            if (event.key.keysym.sym == SDLK_POWER) return 5;
            break;
        case SDL_QUIT:
            return 5;
        default:
            break;
        }
    }
}

int32_t StateMachine::stopMenu() {
    process::Child& menu = mcp_.menuChild;
    menu.askToStop();
    const process::Status status = asStopped(menu.waitFor(scaled(kChildStopWait)));
    if (status.exited && status.exitCode == 0) return 1;
    if (!status.exited) menu.killGroup();
    mcp_.errorImage = mcp_.settings.errorUnknown;
    return 0;
}

int32_t StateMachine::stopGame(int32_t state) {
    process::Child& game = mcp_.gameChild;
    const bool reset = state == GameReset;
    game.askToStop();
    const process::Status status = asStopped(game.waitFor(scaled(kChildStopWait)));

    if (status.exited) {
        // 0 and 252-255 are the statuses of a game that stopped as asked; so is the quit deadline's, a
        // game that ended by itself within the wait with its battery save written.
        const bool deadline = status.exitCode == int8_t(kQuitDeadlineExitStatus);
        if ((status.exitCode >= -4 && status.exitCode <= 0) || deadline) {
            mcp_.returnCode = reset && mcp_.superPlayInterrupted ? 1 : status.exitCode;
            return 1;
        }
        mcp_.returnCode = status.exitCode;
        mcp_.errorImage = mcp_.settings.errorUnknown;
        return 0;
    }
    if (reset && status.signaled && isCrashSignal(status.termSignal)) {
        mcp_.returnCode = mcp_.superPlayInterrupted ? 1 : -(128 + status.termSignal);
        return 1;
    }
    mcp_.returnCode = returnCodeFor(game.killGroup());
    mcp_.errorImage = mcp_.settings.errorUnknown;
    return 0;
}

} // namespace zund::tamsel
