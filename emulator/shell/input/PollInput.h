#pragma once
// The per-frame input poll: controller snapshots, the keyboard, the hot keys, SDL events, the input
// log's playback and the non-pad channels.

#include <cstdint>

class velquorian_controller;

extern uint32_t screenshotCounter;  // F8 presses
extern uint32_t saveCounter;        // changed only by a played log

// Runs once per frame before the frame (on the controller object of the process unless given).
void pollInput();
void pollInput(velquorian_controller& controller);
// The emulator's paused flag; audio is muted while paused.
void setPaused(bool paused);
