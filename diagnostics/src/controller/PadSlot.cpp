/*
 * Counts presses frame by frame. Each entry compares its current state with pressed[], and a
 * per-call flag lets only one d-pad entry count in a frame.
 */
#include "diagnostics/src/controller/PadSlot.h"

namespace zund::diag {
namespace {

bool isDpad(SDL_GameControllerButton button) {
    return button >= SDL_CONTROLLER_BUTTON_DPAD_UP && button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
}

} // namespace

void PadSlot::fill(const Layout& shown, SDL_GameController* pad) {
    // Emptying first clears the counters and the pressed state a previous pad left behind.
    empty();
    layout = &shown;
    controller = pad;
}

void PadSlot::empty() {
    *this = PadSlot{};
}

void PadSlot::updateCounters() {
    // Reset on every call, so the d-pad limit applies within one frame only.
    bool dpadTaken = false;
    for (int k = 0; k < layout->entryCount; ++k) {
        const ButtonCombination& combination = layout->entry(k).combination;
        bool pressedNow = true;
        bool dpad = false;
        for (int b = 0; b < combination.count; ++b) {
            pressedNow = pressedNow && SDL_GameControllerGetButton(controller, combination.buttons[b]) != 0;
            dpad = dpad || isDpad(combination.buttons[b]);
        }
        // pressed[k] is updated even when a d-pad count is blocked. For example, with down and
        // right pressed together, only down+right counts, and down and right never count while
        // they stay held.
        if (pressedNow && !pressed[k]) {
            if (!dpad) {
                ++counters[k];
            } else if (!dpadTaken) {
                ++counters[k];
                dpadTaken = true;
            }
        }
        pressed[k] = pressedNow;
    }
}

} // namespace zund::diag
