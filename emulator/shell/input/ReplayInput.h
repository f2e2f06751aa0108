#pragma once
// The record/playback agent of the controller: the global log, the replay path waiting for the next
// poll, the path of the log being played, the key tables of the last poll and the "Resume" value.

#include <cstdint>
#include <string>

#include "emulator/shell/input/InputLog.h"

class ReplayInput {
public:
    static constexpr int kKeyCount = 256;

    virtual ~ReplayInput() = default;
    // The checkpoint keys, once per frame after the frame ran (also while paused).
    virtual void Update();

    InputLog& Log() const { return g_inputLog; }
    // A channel's value this frame: the played value while the log plays, otherwise the live value
    // (the channel's own value when injected), recorded with WriteChannel.
    float ServeChannel(InputChannel& channel, float live);
    float ServeChannel(const char* name, float live) { return ServeChannel(Log().FindChannel(name), live); }

    std::string pendingReplayPath;
    std::string currentInputsPath;
    uint8_t heldKeys[kKeyCount] = {};     // by SDL scancode; bit 0x10 marks key repeat
    uint8_t pressedKeys[kKeyCount] = {};  // 1 when the key went down since the previous poll
    int32_t resumeValue = 0;
    // "Shot", "Resume" and "Save" as served by the previous poll; a change triggers their action.
    float shotServed = 0.0f;
    float resumeServed = 0.0f;
    float saveServed = 0.0f;
};

// Reads the whole file and plays it in the agent's log with the SHA-1 check; on success the path
// becomes the current inputs path. False (path unchanged) when unreadable, empty or refused; `reason`
// (may be null) then says which.
bool loadInputsFile(ReplayInput& agent, const std::string& path, std::string* reason = nullptr);

// The playback steps of the input poll: the pending replay path, the log's next frame unless
// paused, and the end-of-log rule (next numbered log with replay-all, otherwise the run ends).
void playInputLogFrame(ReplayInput& agent, bool paused);

// The main loop's frame end: unless paused the global log closes the frame; then the agent's
// Update (also while paused).
void endFrameInputs(ReplayInput& agent, bool paused);

// Whether a log text is older than the pad-register fix (no version header or below "1.7.530").
bool predatesPadRegisterRestore(const char* text);
