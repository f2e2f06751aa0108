/*
 * Runs the detect-key test's event loop: it opens the window and its text, draws the counters
 * once, then passes each controller button event's held buttons to the DetectKeyScan and each
 * expiry of DeadlineWait's timer to its timerExpired. The scan calls back through the
 * DetectKeyHost overrides to arm or cancel that timer and, on each entered name, to redraw with
 * the histories shown, so the screen is drawn only at start and when a name is entered. After each
 * event that does not stop the program, the Select+Start gesture is checked.
 */
#include "factory/detect-key-test/DetectKeyProgram.h"

#include <cstdio>

#include "diagnostics/framework/GestureAttempt.h"
#include "factory/detect-key-test/DetectKeyScreen.h"
#include "platform/events/EventSource.h"

namespace zund::factory {
namespace {

// Above this many Select+Start gestures the program stops.
constexpr int32_t kGesturesToExit = 2;
// The status of a window that cannot be made (a result of -1).
constexpr int kSetUpFailedStatus = 255;

} // namespace

DetectKeyProgram::DetectKeyProgram(platform::EventSource& events)
    : events_(events), window_(events), wait_(events), scan_(*this) {}

int DetectKeyProgram::main() {
    const WindowRequest request{"   HALLVEX", 0, 0, stderr, "error:failed initializing SDL - %s\n"};
    // Either failure closes what was opened and ends with 255; a failed wait later in the loop
    // still ends with 0.
    if (!window_.open(request) || !window_.openText()) {
        window_.close();
        return kSetUpFailedStatus;
    }
    draw(HistoryLines::hidden);
    for (;;) {
        SDL_Event event;
        const DeadlineWait::Next next = wait_.next(event);
        if (next == DeadlineWait::Next::failed) {
            std::fprintf(stderr, "error: waiting for events failed - %s\n", SDL_GetError());
            break;
        }
        if (next == DeadlineWait::Next::deadline) {
            scan_.timerExpired();
            continue;
        }
        // A quit or Escape breaks out before earlyExit, so the gesture is checked only for events
        // that keep the program going, including ones unrelated to the pads.
        if (!handle(event) || earlyExit()) break;
    }
    window_.close();
    return 0;
}

void DetectKeyProgram::nameEntered(int) { draw(HistoryLines::shown); }

void DetectKeyProgram::draw(HistoryLines history) {
    window_.beginScreen(0);
    drawDetectKeyScreen(window_.text(), scan_, history);
    window_.present();
}

bool DetectKeyProgram::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        return false;
    case SDL_KEYDOWN:
        return event.key.keysym.sym != SDLK_ESCAPE;
    case SDL_CONTROLLERDEVICEADDED: {
        const AddedController added = slots_.add(event.cdevice.which);
        // A negative instance id from add prints nothing; the program test counts these lines, one
        // per opened pad.
        if (added.instanceId >= 0) std::printf("jid-----%d\n", added.instanceId);
        return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
        slots_.remove(event.cdevice.which);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        // The pad's slot, not its SDL instance id, is passed as the pad, and events from a device
        // without a slot are dropped; releases rescan too, since they clear the scan's edge flags
        // and latches.
        if (const int slot = slots_.slotOf(event.cbutton.which); slot >= 0) scan_.scan(slot, slots_.heldButtons(slot));
        return true;
    default:
        return true;
    }
}

// Select+Start on either pad, three times.
bool DetectKeyProgram::earlyExit() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (slots_.held(slot, SDL_CONTROLLER_BUTTON_BACK) && slots_.held(slot, SDL_CONTROLLER_BUTTON_START)) {
            // This is called on each such event while both buttons are held on a slot, with the
            // current time; whether a repeat counts is left to countGestureAttempt and
            // lastGesture_.
            diag::countGestureAttempt(exitGestures_, lastGesture_, events_.nowMicroseconds());
        }
    }
    // With kGesturesToExit at 2, the third counted gesture ends the program.
    if (exitGestures_ <= kGesturesToExit) return false;
    std::fputs("warning: eventually triggered early exit\n", stderr);
    return true;
}

} // namespace zund::factory
