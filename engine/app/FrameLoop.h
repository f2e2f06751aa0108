#pragma once

#include "engine/app/Application.h"

#include <cstdint>
#include <functional>

namespace dwenplayer {

inline constexpr std::uint64_t kPausedSleep = 500000000;
// The frame sleeps until this long before its deadline and busy-waits the rest.
inline constexpr std::uint64_t kSpinMargin = 200000;
// Remainders up to this are busy-waited instead of slept.
inline constexpr std::uint64_t kLongestSpin = 1999;

// Runs the frame loop until the application exits (its update returns false or it sets its exit flag),
// then draws once more and waits for the GPU.
void RunFrameLoop(dwen::Application& application);

// Waits out the frame that started at frameStart: sleeps to 200,000 ns before the period's end, then
// busy-waits to it. The time waited is added to the application's frame wait time.
void WaitOutFrame(dwen::Application& application, std::uint64_t frameStart);

// Tests only: runs on every drawn frame after draw and before the buffers are swapped.
using FrameHook = std::function<void(dwen::Application&)>;
void SetFrameHook(FrameHook hook);

} // namespace dwenplayer
