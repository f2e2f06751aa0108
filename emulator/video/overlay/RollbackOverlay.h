#pragma once
// The replay controls drawn over the picture while a recorded run is replayed: border bars, remaining time,
// seek bar with chapter marks and arrow, the L/R hints, the button legend and the take-over countdown.

#include <cstdint>
#include <mutex>

#include "emulator/apu/AudioOutput.h"
#include "emulator/video/SpriteDraw.h"
#include "emulator/video/overlay/SpriteAtlasLoad.h"

// What the overlay reads of the rollback recorder, and what it keeps between presents. The recorder owns
// one and fills the replay fields between frames; the presenting thread only displays them. The replay
// fields and the timers are shared between the two threads: both touch them only under `guard`.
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
    // Seconds since the last backward / forward / any seek (the left arrow, the right arrow, the seek
    // arrow); every present advances them, the recorder sets one to 0 on a seek step.
    float backRepeatTime = 0.266667f;
    float forwardRepeatTime = 0.266667f;
    float seekTime = 1.0f;
    mutable std::mutex guard;

    SpriteAtlas uiAtlas;
    SoundEffect cancelSound{}, clickSound{}, clickReplaySound{}, countSound{}, cursorSound{};

    RollbackOverlayState() = default;
    RollbackOverlayState(const RollbackOverlayState&) = delete;
    RollbackOverlayState& operator=(const RollbackOverlayState&) = delete;
    // The sounds leave the audio output's list; the atlas's pixels and frames are freed (a GL texture
    // goes with its context: ShutdownGraphics releases it).
    ~RollbackOverlayState();

    uint32_t GetTotalFrames() const;
    uint32_t GetPlaybackFrame() const;
};

// Pushes the overlay's sprites for one present and advances its three timers (under the guard).
void drawRollbackUi(SpriteList& sprites, RollbackOverlayState& state);

// Loads "ui.json"/"ui.png" and the five sounds from folder; missing items stay empty.
void loadRollbackUi(RollbackOverlayState& state, const char* folder, AtlasTexture kind);
void releaseRollbackUiAtlas(RollbackOverlayState& state);
void releaseRollbackUiSounds(RollbackOverlayState& state);
// Restarts a sound of the replay controls from its beginning (silent when it did not load).
void playRollbackUiSound(SoundEffect& sound);
