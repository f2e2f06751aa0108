#pragma once
// The replay controls drawn over the picture while a recorded run is replayed: border bars, remaining time,
// seek bar with chapter marks and arrow, the L/R hints, the button legend and the take-over countdown.

#include <cstdint>

#include "emulator/apu/AudioOutput.h"
#include "emulator/video/SpriteDraw.h"
#include "emulator/video/overlay/SpriteAtlasLoad.h"

// What the overlay reads of the rollback recorder, and what it keeps between presents. The recorder owns
// one and fills the replay fields between frames; the presenting thread only displays them.
struct RollbackOverlayState {
    static constexpr uint32_t kRingSize = 6;
    static constexpr uint32_t kCountdownFrames = 60;

    bool replay = false;
    uint32_t entryCount = 0;
    uint32_t entryLengths[kRingSize] = {};   // snapshot period for an entry whose inputs are invalid
    uint32_t current = 0;
    uint32_t playedInCurrent = 0;
    bool paused = false;            // the recorder's pause flag
    bool mainLoopPaused = false;
    bool countdownActive = false;
    uint32_t countdownFramesLeft = kCountdownFrames;
    // Seconds; the recorder sets an arrow's timer to 0 on each seek step.
    float leftArrowTimer = 0.266667f;
    float rightArrowTimer = 0.266667f;
    float seekArrowTimer = 1.0f;

    SpriteAtlas uiAtlas;
    SoundEffect cancelSound{}, clickSound{}, clickReplaySound{}, countSound{}, cursorSound{};

    uint32_t GetTotalFrames() const;
    uint32_t GetPlaybackFrame() const;
};

// Pushes the overlay's sprites for one present and advances its three timers.
void drawRollbackUi(SpriteList& sprites, RollbackOverlayState& state);

// Loads "ui.json"/"ui.png" and the five sounds from folder; missing items stay empty.
void loadRollbackUi(RollbackOverlayState& state, const char* folder, AtlasTexture kind);
void releaseRollbackUiAtlas(RollbackOverlayState& state);
void releaseRollbackUiSounds(RollbackOverlayState& state);
