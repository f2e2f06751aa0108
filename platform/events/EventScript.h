#pragma once
// An event script: what a scripted run of a program sees, one step a line at a virtual time.
//
//   @ms or +ms, then one of:
//     plug N ["name"]        a game controller on port N (1-4), named as the gamepad driver names it
//     unplug N
//     press N button         SDL game-controller button names: a, b, back, start, dpup, leftshoulder...
//     release N button
//     key down|up name       SDL key names: Escape, Return, Power, VolumeUp, a...
//     quit
//     capture file.png       the next presented frame, written as a PNG
//     await file             the run holds (real time, a minute at most) until the file exists: a program
//                            the scripted one started has got that far
//
// @ms is the time from the start of the run, +ms the time after the previous step. Blank lines and lines
// starting with '#' are skipped. Button steps of one pad applied in the same frame reach the program in
// SDL's button order, not the script's; steps a frame apart keep their order.

#include <SDL.h>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zund::platform {

enum class ScriptAction : uint8_t { plug, unplug, press, release, keyDown, keyUp, quit, capture, await };

// Latest time of a step (@ms, or the sum of the +ms steps): a few years of virtual time, so the clock
// of a run plus its start epoch, tail and longest timed wait stays far from overflowing microseconds.
inline constexpr int64_t kScriptMaxMilliseconds = 100'000'000'000;

struct ScriptStep {
    int64_t timeMicroseconds = 0;  // from the start of the run
    ScriptAction action = ScriptAction::quit;
    int pad = 0;                   // 1-4 for the pad actions
    int code = 0;                  // SDL_GameControllerButton or SDL_Keycode
    std::string text;              // the pad's name, the capture file or the awaited file
    int line = 0;
};

struct EventScript {
    std::vector<ScriptStep> steps;
    std::string error;  // empty when the text was read; else "line N: reason: \"the line\""
};

EventScript parseEventScript(std::string_view text);

} // namespace zund::platform
