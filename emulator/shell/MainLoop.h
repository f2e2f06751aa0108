#pragma once
// The frame loop of ravik-kmrd: a state machine on the atomic run mode (0 load, 1 prepare, 2 wait,
// 3 frame, 5 quit), the exit sequence and the teardown.

#include <cstdint>
#include <string>

inline constexpr int32_t kRunModeLoad = 0;
inline constexpr int32_t kRunModePrepare = 1;
inline constexpr int32_t kRunModeWait = 2;
inline constexpr int32_t kRunModeFrame = 3;
inline constexpr int32_t kRunModeQuit = 5;

// Stores a run mode; audio plays only in mode 3, and mode 5 is final.
void setRunMode(int32_t mode);
// The quit request of the input code: sync, then run mode 5.
void requestQuit();

// Visible lines of the picture: 224 or 239, minus the title's top crop.
int32_t getVisibleLineCount();
// The picture of the current frame as an RGBA PNG (alpha 255); ".png" added unless fullPath.
// Failures are silent.
void saveScreenshotPng(const std::string& name, bool fullPath);

// The flash-filter mode -fp 100 resolves to, and whether low latency stays off unless chosen.
int32_t titleFlashFilterMode(uint16_t title);
bool titleKeepsLowLatencyOff(uint16_t title);
// Mode 1's geometry: sourceRect and viewport of the display for this picture.
void computeGeometry(int32_t widthFactor, int32_t visibleLines);

// Runs the loop from mode 0 until the game ends; sets exitStatus.
void runMainLoop();
// Teardown steps 1-9 (after every run, also after a failed start-up).
void teardownEmulator();
