/*
 * Defines the entry table and the two layouts as lists of row indices into it. The table order
 * matters to counting: PadSlot lets only the first d-pad entry that starts in a frame count, so
 * diagonals come before single directions.
 */
#include "diagnostics/src/controller/Layouts.h"

namespace zund::diag {
namespace {

constexpr SDL_GameControllerButton kUp = SDL_CONTROLLER_BUTTON_DPAD_UP;
constexpr SDL_GameControllerButton kDown = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
constexpr SDL_GameControllerButton kLeft = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
constexpr SDL_GameControllerButton kRight = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;

} // namespace

// With up and left pressed together, up+left is reached before up and left, so it takes the
// frame's single d-pad count.
const LayoutEntry kLayoutEntries[kMaxLayoutEntries] = {
    {{2, {kUp, kLeft}}, "up+left"},
    {{2, {kUp, kRight}}, "up+right"},
    {{2, {kDown, kLeft}}, "down+left"},
    {{2, {kDown, kRight}}, "down+right"},
    {{1, {kUp}}, "up"},
    {{1, {kDown}}, "down"},
    {{1, {kLeft}}, "left"},
    {{1, {kRight}}, "right"},
    {{1, {SDL_CONTROLLER_BUTTON_A}}, "a"},
    {{1, {SDL_CONTROLLER_BUTTON_B}}, "b"},
    {{1, {SDL_CONTROLLER_BUTTON_X}}, "x"},
    {{1, {SDL_CONTROLLER_BUTTON_Y}}, "y"},
    {{1, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER}}, "l"},
    {{1, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER}}, "r"},
    {{1, {SDL_CONTROLLER_BUTTON_BACK}}, "select"},
    {{1, {SDL_CONTROLLER_BUTTON_START}}, "start"},
    {{1, {SDL_CONTROLLER_BUTTON_GUIDE}}, "home"},
};

// Leaves out rows 10 to 13 (x, y, l, r) and 16 (home), which leaves 12 entries.
const Layout kVrqLayout = {"VRQ buttons", 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15}};
const Layout kProClassicLayout = {"Pro/Classic buttons", 17,
                                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};

// k must be below entryCount, since only that many rows are set.
const LayoutEntry& Layout::entry(int k) const { return kLayoutEntries[rows[k]]; }

} // namespace zund::diag
